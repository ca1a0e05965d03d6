// Tests of the client's toolbar on the real main panel: switching between the two toolbars and what the first switch
// copies, the navigation button, the result lists' button, the route's buttons over the map and over my places'
// list, the calculation during a flight, and the buttons following the panel's state, each pressed with the stylus.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MainPanelFixture.h"
#include "app/PeloxMCToolbar.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "pelox/NamedPosition.h"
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
        // The main menu with the flight's pause and the search's results.
        std::string menu(mainpanel::MAIN_MENU);
        menu.insert(menu.size() - 1, "|Pause,!RT_SUSPEND_FLIGHT|Results,!GC_SHOW_RESULTS");
        extendSkin(std::string(mainpanel::PANEL_SKIN) + menu +
                   "R_TBAR=0,0,160,16\nC_TBAR2=com.tarnwell.peloxmc,PeloxMCToolbar2,tbar2,0,0,3\nR_TBAR2=0,0,160,16\n"
                   "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\nR_MSGBOX=20,20,160,80\n"
                   "C_BMPOSITION=test.app,CancelDlg,#none,0,0,3\nR_BMPOSITION=10,10,180,100\n"
                   "C_GC2INPUT=test.app,CancelDlg,#none,0,0,3\nR_GC2INPUT=10,10,180,100\n" + extraSkin());
        root.write("app/skins/test/tbar.prop", FIRST_BAR);
        root.write("app/skins/test/tbar2.prop", SECOND_BAR);
        start(true);
        showBlankMap();
        // The question whether to connect, answered.
        ASSERT_EQ("MSGBOX", topName());
        tap(main()->getTopDlg());
        ASSERT_EQ(nullptr, main()->getTopDlg());
    }
    // One place of mine, "Bay", at 3' east and 4' north.
    void keepAPlace()
    {
        panel->lock();
        main()->addBookmark(new MMCBookmarks(String(u"Bay"), 3.0, 4.0, 0, 0, 0, 0));
        panel->unlock();
    }
    // Lines of the panel's skin a suite adds.
    virtual std::string extraSkin() { return ""; }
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

// The panel with its key handler, which its toolbar gets.
class PeloxMCToolbarKeysTest : public PeloxMCToolbarTest {
protected:
    std::string extraSkin() override
    {
        return "C_KEYHANDLER=com.tarnwell.peloxmc,MMCKeyHandler,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n";
    }
};

// The first "NEXTTOOL" gives the second toolbar the first one's key handler (it zooms the same map); later presses
// copy nothing again, so a handler the first toolbar gets afterwards stays its own.
TEST_F(PeloxMCToolbarKeysTest, NextToolCopiesTheKeyHandlerOnceAtItsFirstUse)
{
    PeloxMCToolbar* first = bar("TBAR");
    PeloxMCToolbar* second = bar("TBAR2");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    MMCKeyHandler* handler = first->getKeyHandler();
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(nullptr, second->getKeyHandler());
    tap(button(first, "NEXTTOOL"));
    pump();
    EXPECT_EQ(handler, second->getKeyHandler());

    panel->lock();
    first->setKeyHandler(nullptr);
    panel->unlock();
    for (PeloxMCToolbar* pressedOn : {second, first}) {
        tap(button(pressedOn, "NEXTTOOL"));
        pump();
    }
    EXPECT_EQ(handler, second->getKeyHandler());
    EXPECT_FALSE(shown(first));
    EXPECT_TRUE(shown(second));
    panel->lock();
    first->setKeyHandler(handler);
    panel->unlock();
}

// "BTN_CALC" with a route's start and destination starts the calculation (offline, its first step asks to connect),
// but not while a flight over the route plays, paused or not: the flight keeps the route it shows. Stopped, it
// calculates again.
TEST_F(PeloxMCToolbarTest, CalculateDoesNothingWhileAFlightPlays)
{
    PeloxMCToolbar* first = bar("TBAR");
    ASSERT_NE(nullptr, first);
    main()->getServiceContext()->setRouteAnswer(routeAnswer(u"R-9"));
    for (const char* end : {"BTN_START", "BTN_DEST"}) {
        tap(button(first, end));
        pump();
    }
    panel->lock();
    main()->updateToolbarState();
    auto* flight = dynamic_cast<M3DRouteControl*>(mapPanel->findCreatedChild(String(u"M3DROUTE"), true));
    panel->unlock();
    ASSERT_NE(nullptr, flight);
    MWTComponent* calculate = button(first, "BTN_CALC");
    ASSERT_FALSE(flagged(calculate, MWTComponent::DISABLED));
    struct Row {
        const char* name;
        std::function<void()> before;
        bool calculates;
    };
    const Row rows[] = {
        {"NoFlight", [] {}, true},
        {"FlightPlaying",
         [&] {
             ASSERT_NO_FATAL_FAILURE(choose("RT_START_FLIGHT"));
             ASSERT_TRUE(within5s([&] {
                 pump();
                 return flight->isReady() && flight->isPlaying();
             }));
         },
         false},
        {"FlightPaused", [&] { ASSERT_NO_FATAL_FAILURE(choose("RT_SUSPEND_FLIGHT")); }, false},
        {"FlightStopped",
         [&] {
             flight->stop(true);
             pump();
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.before());
        const int boxes = dialogs.made["MSGBOX"];
        tap(calculate);
        pump();
        EXPECT_EQ(row.calculates ? boxes + 1 : boxes, dialogs.made["MSGBOX"]);
        if (row.calculates) {
            ASSERT_EQ("MSGBOX", topName());
            tap(main()->getTopDlg());
            pump();
        }
        EXPECT_EQ(nullptr, main()->getTopDlg());
    }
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
    keepAPlace();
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
    keepAPlace();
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

// The client's result area with my places' real list in it, below the toolbar.
class PeloxMCToolbarListTest : public PeloxMCToolbarTest {
protected:
    std::string extraSkin() override
    {
        root.write("app/skins/test/resultarea.prop", "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\n");
        root.write("app/skins/test/bmlist.prop", mainpanel::RESULT_LIST_SKIN);
        root.write("app/skins/test/gc2result.prop", mainpanel::RESULT_LIST_SKIN);
        return "C_RESULTPANEL=com.tarnwell.peloxmc,MPenResultPanel,resultarea,0,0,2\nR_RESULTPANEL=0,90,200,70\n"
               "C_BMLIST=com.tarnwell.peloxmc,MPenBookMarkDlg,bmlist,0,0,3\nR_BMLIST=0,0,200,70\n"
               "C_GC2RESULT=com.tarnwell.peloxmc,MPenGC2ResultPanel,gc2result,0,0,3\nR_GC2RESULT=0,0,200,70\n";
    }
};

// A list of places shown in the result area and the name its place has.
struct PlaceListCase {
    const char* name;
    const char16_t* placeName;
};

class PeloxMCToolbarPlaceListTest : public PeloxMCToolbarListTest, public ::testing::WithParamInterface<PlaceListCase> {
protected:
    // The list of the row shown with one place at 3' east and 4' north.
    void showTheList()
    {
        if (std::string(GetParam().name) == "MyPlaces") {
            keepAPlace();
            tap(button(bar("TBAR"), "RESULTLIST"));
            pump();
            return;
        }
        main()->getServiceContext()->setResultList(places({{3.0, 4.0}}));
        ASSERT_NO_FATAL_FAILURE(choose("GC_SHOW_RESULTS"));
    }
};

// With my places' list or the search's results shown, the route's buttons hand its chosen place (kept in minutes of
// arc) to the route as its start, a via point or its destination, named after it, instead of the map's middle; the
// list stays. A via point
// joins only a route begun: without one it goes.
TEST_P(PeloxMCToolbarPlaceListTest, TheRoutesButtonsTakeTheChosenPlaceOfTheListShown)
{
    PeloxMCToolbar* first = bar("TBAR");
    ASSERT_NE(nullptr, first);
    ASSERT_NO_FATAL_FAILURE(showTheList());
    ASSERT_TRUE(shown(main()->getResultPanel())) << topName();
    auto via = [](RoutePlan* p) {
        return p->viaPoints.size() == 1 ? static_cast<NamedPosition*>(p->viaPoints.elementAt(0)) : nullptr;
    };
    struct Row {
        const char* name;
        const char* button;
        // The route begun from scratch before the press.
        bool fresh;
        // The place the press took, null for none.
        std::function<NamedPosition*(RoutePlan*)> taken;
    };
    const Row rows[] = {
        {"ViaWithoutARoute", "BTN_VIA", true, nullptr},
        {"Start", "BTN_START", true, [](RoutePlan* p) { return p->startPosition; }},
        {"ViaOfTheRouteBegun", "BTN_VIA", false, via},
        {"Destination", "BTN_DEST", true, [](RoutePlan* p) { return p->destPosition; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.fresh)
            main()->getServiceContext()->setRouteParams(nullptr);
        tap(button(first, row.button));
        pump();
        EXPECT_TRUE(shown(main()->getResultPanel())) << "the list stays";
        if (!row.taken) {
            EXPECT_EQ(nullptr, plan());
            continue;
        }
        ASSERT_NE(nullptr, plan());
        const NamedPosition* place = row.taken(plan());
        ASSERT_NE(nullptr, place);
        EXPECT_DOUBLE_EQ(3.0 / 60.0, place->longitude);
        EXPECT_DOUBLE_EQ(4.0 / 60.0, place->latitude);
        EXPECT_EQ(std::u16string(GetParam().placeName), std::u16string(place->text1.c_str()));
    }
}

// A found place is named by its address text: its name, then its city (none here).
INSTANTIATE_TEST_SUITE_P(, PeloxMCToolbarPlaceListTest,
                         ::testing::Values(PlaceListCase{"MyPlaces", u"Bay"}, PlaceListCase{"SearchResults", u"Place, "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The toolbar's buttons follow the panel's state, step by step: the calculation needs a start and a destination and
// no flight playing; the result lists' button is always offered and selected while the result area shows; deleting
// needs my places' list shown with a place chosen; navigation needs a receiver, which this panel never opens.
TEST_F(PeloxMCToolbarListTest, TheButtonsFollowThePanelsState)
{
    PeloxMCToolbar* first = bar("TBAR");
    PeloxMCToolbar* second = bar("TBAR2");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    keepAPlace();
    panel->lock();
    auto* flight = dynamic_cast<M3DRouteControl*>(mapPanel->findCreatedChild(String(u"M3DROUTE"), true));
    panel->unlock();
    ASSERT_NE(nullptr, flight);
    main()->getServiceContext()->setRouteAnswer(routeAnswer(u"R-10"));
    auto press = [&](const char* name) {
        tap(button(first, name));
        pump();
    };
    struct Row {
        const char* name;
        std::function<void()> act;
        bool calculate, deletePlace, listSelected;
    };
    const Row rows[] = {
        {"NoRouteNoList", [] {}, false, false, false},
        {"OnlyAStart", [&] { press("BTN_START"); }, false, false, false},
        {"StartAndDestination", [&] { press("BTN_DEST"); }, true, false, false},
        {"MyPlacesShownWithAPlaceChosen", [&] { press("RESULTLIST"); }, true, true, true},
        {"ResultAreaHidden", [&] { press("RESULTLIST"); }, true, false, false},
        {"FlightPlaying",
         [&] {
             ASSERT_NO_FATAL_FAILURE(choose("RT_START_FLIGHT"));
             ASSERT_TRUE(within5s([&] {
                 pump();
                 return flight->isReady() && flight->isPlaying();
             }));
         },
         false, false, false},
        {"FlightStopped",
         [&] {
             flight->stop(true);
             pump();
         },
         true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.act());
        panel->lock();
        main()->updateToolbarState();
        panel->unlock();
        EXPECT_EQ(!row.calculate, flagged(button(first, "BTN_CALC"), MWTComponent::DISABLED));
        EXPECT_FALSE(flagged(button(first, "RESULTLIST"), MWTComponent::DISABLED));
        EXPECT_EQ(row.listSelected, flagged(button(first, "RESULTLIST"), MWTComponent::SELECTED));
        EXPECT_EQ(!row.deletePlace, flagged(button(first, "BTN_DEL"), MWTComponent::DISABLED));
        EXPECT_TRUE(flagged(button(second, "GPSNAV"), MWTComponent::DISABLED));
    }
}

} // namespace
