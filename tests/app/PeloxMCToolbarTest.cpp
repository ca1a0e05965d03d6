// Tests of the client's toolbar on the real main panel: switching between the two toolbars, the navigation button,
// the result lists' button and the route's buttons, each pressed with the stylus.
#include <gtest/gtest.h>

#include <functional>

#include "MainPanelFixture.h"
#include "app/PeloxMCToolbar.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/ServiceContext.h"

namespace {

// The first toolbar with the switch, the route's buttons, the result lists, keeping and deleting a place and the
// address search; the second with the switch and navigation, in the same place.
const char* const FIRST_BAR =
    "IMAGE=mappanel\nPRESHOW=NEXTTOOL,BTN_START,BTN_VIA,BTN_DEST,BTN_CALC,RESULTLIST,BTN_ADD,BTN_DEL,BTN_SEARCH\n"
    "C_NEXTTOOL=mwt,Button,#none,0,0,1\nR_NEXTTOOL=0,0,16,16\n"
    "C_BTN_START=mwt,Button,#none,0,0,1\nR_BTN_START=16,0,16,16\n"
    "C_BTN_VIA=mwt,Button,#none,0,0,1\nR_BTN_VIA=32,0,16,16\n"
    "C_BTN_DEST=mwt,Button,#none,0,0,1\nR_BTN_DEST=48,0,16,16\n"
    "C_BTN_CALC=mwt,Button,#none,0,0,1\nR_BTN_CALC=64,0,16,16\n"
    "C_RESULTLIST=mwt,Button,#none,0,0,1\nR_RESULTLIST=80,0,16,16\nRESULTLIST_DS=1\n"
    "C_BTN_ADD=mwt,Button,#none,0,0,1\nR_BTN_ADD=96,0,16,16\n"
    "C_BTN_DEL=mwt,Button,#none,0,0,1\nR_BTN_DEL=112,0,16,16\n"
    "C_BTN_SEARCH=mwt,Button,#none,0,0,1\nR_BTN_SEARCH=128,0,16,16\n";
const char* const SECOND_BAR = "IMAGE=mappanel\nPRESHOW=NEXTTOOL,GPSNAV\n"
                               "C_NEXTTOOL=mwt,Button,#none,0,0,1\nR_NEXTTOOL=0,0,16,16\n"
                               "C_GPSNAV=mwt,Button,#none,0,0,1\nR_GPSNAV=16,0,16,16\nGPSNAV_DS=1\n";

class PeloxMCToolbarTest : public MainPanelFixture {
protected:
    void SetUp() override
    {
        MainPanelFixture::SetUp();
        extendSkin(std::string(mainpanel::PANEL_SKIN) + mainpanel::MAIN_MENU +
                   "R_TBAR=0,0,160,16\nC_TBAR2=com.tarnwell.peloxmc,PeloxMCToolbar2,tbar2,0,0,3\nR_TBAR2=0,0,160,16\n"
                   "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\nR_MSGBOX=20,20,160,80\n"
                   "C_BMPOSITION=test.app,CancelDlg,#none,0,0,3\nR_BMPOSITION=10,10,180,100\n"
                   "C_GC2INPUT=test.app,CancelDlg,#none,0,0,3\nR_GC2INPUT=10,10,180,100\n");
        root.write("app/skins/test/tbar.prop", FIRST_BAR);
        root.write("app/skins/test/tbar2.prop", SECOND_BAR);
        start(true);
        showBlankMap();
        // The question whether to connect, answered.
        ASSERT_EQ("MSGBOX", topName());
        tap(main()->getTopDlg());
        ASSERT_EQ(nullptr, main()->getTopDlg());
    }
    PeloxMCToolbar* bar(const char* name)
    {
        panel->lock();
        auto* found = dynamic_cast<PeloxMCToolbar*>(mapPanel->findCreatedChild(String(name), true));
        panel->unlock();
        return found;
    }
    MWTComponent* button(PeloxMCToolbar* on, const char* name) { return on->findChild(String(name)); }
    bool shown(MWTComponent* w)
    {
        panel->lock();
        const bool on = w->isVisible();
        panel->unlock();
        return on;
    }
    std::string topName()
    {
        MWTComponent* top = main()->getTopDlg();
        std::string out;
        for (const MCHAR* p = top && top->getName() ? top->getName()->c_str() : u""; *p; ++p)
            out.push_back(static_cast<char>(*p));
        return out;
    }
    RoutePlan* plan() { return dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams()); }
    bool flagged(MWTComponent* w, int flag)
    {
        panel->lock();
        const bool on = (w->flags & flag) != 0;
        panel->unlock();
        return on;
    }
};

// "NEXTTOOL" shows the second toolbar in the first one's place and back again; on the second, navigation stays
// greyed, pressed or not, while the panel cannot navigate.
TEST_F(PeloxMCToolbarTest, NextToolSwitchesBetweenTheToolbars)
{
    PeloxMCToolbar* first = bar("TBAR");
    PeloxMCToolbar* second = bar("TBAR2");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(shown(first));
    struct Step {
        const char* name;
        PeloxMCToolbar* pressedOn;
        bool firstShown;
    };
    const Step steps[] = {{"ToTheSecond", first, false}, {"BackToTheFirst", second, true}, {"AgainToTheSecond", first, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tap(button(step.pressedOn, "NEXTTOOL"));
        pump();
        EXPECT_EQ(step.firstShown, shown(first));
        EXPECT_EQ(!step.firstShown, shown(second));
    }
    MWTComponent* navigation = button(second, "GPSNAV");
    ASSERT_NE(nullptr, navigation);
    for (int press = 0; press < 2; ++press) {
        EXPECT_TRUE(flagged(navigation, MWTComponent::DISABLED)) << "no route, no receiver";
        tap(navigation);
        pump();
    }
    EXPECT_TRUE(flagged(navigation, MWTComponent::DISABLED));
    EXPECT_FALSE(flagged(navigation, MWTComponent::SELECTED));
}

// "RESULTLIST" shows the result area when it is hidden and hides it when it shows, the button selected while it
// shows.
TEST_F(PeloxMCToolbarTest, ResultListShowsAndHidesTheResultArea)
{
    PeloxMCToolbar* first = bar("TBAR");
    ASSERT_NE(nullptr, first);
    MWTComponent* results = main()->getResultPanel();
    ASSERT_NE(nullptr, results);
    ASSERT_FALSE(shown(results));
    // A place of mine, so that its list has something to show.
    panel->lock();
    main()->addBookmark(new MMCBookmarks(String(u"Bay"), 3.0, 4.0, 0, 0, 0, 0));
    panel->unlock();
    MWTComponent* list = button(first, "RESULTLIST");
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "shown" : "hidden");
        tap(list);
        pump();
        EXPECT_EQ(expected, shown(results)) << topName();
        EXPECT_EQ(expected, flagged(list, MWTComponent::SELECTED));
    }
}

// Each of the first toolbar's buttons, pressed in turn with no list shown, acts on the map or opens its dialog (a
// tap cancels it).
TEST_F(PeloxMCToolbarTest, EachButtonHasItsEffect)
{
    PeloxMCToolbar* first = bar("TBAR");
    ASSERT_NE(nullptr, first);
    panel->lock();
    main()->addBookmark(new MMCBookmarks(String(u"Bay"), 3.0, 4.0, 0, 0, 0, 0));
    panel->unlock();
    struct Row {
        const char* button;
        std::function<void()> expect;
    };
    auto closesWithATap = [&](const char* name) {
        ASSERT_EQ(name, topName());
        tap(main()->getTopDlg());
        EXPECT_EQ(nullptr, main()->getTopDlg());
    };
    const Row rows[] = {
        {"BTN_START",
         [&] {
             ASSERT_NE(nullptr, plan());
             EXPECT_NE(nullptr, plan()->startPosition);
             EXPECT_EQ(nullptr, plan()->destPosition);
         }},
        {"BTN_VIA",
         [&] {
             ASSERT_NE(nullptr, plan());
             EXPECT_EQ(1, plan()->viaPoints.size());
         }},
        {"BTN_DEST",
         [&] {
             ASSERT_NE(nullptr, plan());
             EXPECT_EQ(nullptr, plan()->startPosition);
             EXPECT_NE(nullptr, plan()->destPosition);
         }},
        {"BTN_ADD", [&] { closesWithATap("BMPOSITION"); }},
        {"BTN_SEARCH", [&] { closesWithATap("GC2INPUT"); }},
        // No list of my places shows: nothing to delete.
        {"BTN_DEL", [&] { EXPECT_EQ(1, main()->getBookmarks()->size()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        main()->getServiceContext()->setRouteParams(nullptr);
        tap(button(first, row.button));
        pump();
        row.expect();
    }
}

} // namespace
