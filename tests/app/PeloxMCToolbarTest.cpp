// Tests of the client's toolbar on the real main panel: switching between the two toolbars, the navigation button,
// the result lists' button and the route's buttons, each pressed with the stylus.
#include <gtest/gtest.h>

#include "MainPanelFixture.h"
#include "app/PeloxMCToolbar.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/ServiceContext.h"

namespace {

// The first toolbar with the switch, the route's start and the result lists; the second with the switch and
// navigation, in the same place.
const char* const FIRST_BAR = "IMAGE=mappanel\nPRESHOW=NEXTTOOL,BTN_START,RESULTLIST\n"
                              "C_NEXTTOOL=mwt,Button,#none,0,0,1\nR_NEXTTOOL=0,0,16,16\n"
                              "C_BTN_START=mwt,Button,#none,0,0,1\nR_BTN_START=16,0,16,16\n"
                              "C_RESULTLIST=mwt,Button,#none,0,0,1\nR_RESULTLIST=32,0,16,16\nRESULTLIST_DS=1\n";
const char* const SECOND_BAR = "IMAGE=mappanel\nPRESHOW=NEXTTOOL,GPSNAV\n"
                               "C_NEXTTOOL=mwt,Button,#none,0,0,1\nR_NEXTTOOL=0,0,16,16\n"
                               "C_GPSNAV=mwt,Button,#none,0,0,1\nR_GPSNAV=16,0,16,16\nGPSNAV_DS=1\n";

class PeloxMCToolbarTest : public MainPanelFixture {
protected:
    void SetUp() override
    {
        MainPanelFixture::SetUp();
        extendSkin(std::string(mainpanel::PANEL_SKIN) + mainpanel::MAIN_MENU +
                   "C_TBAR2=com.tarnwell.peloxmc,PeloxMCToolbar2,tbar2,0,0,3\nR_TBAR2=0,0,80,16\n");
        root.write("app/skins/test/tbar.prop", FIRST_BAR);
        root.write("app/skins/test/tbar2.prop", SECOND_BAR);
        start(true);
        showBlankMap();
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
// shows; "BTN_START" without a list makes the map's position the route's start.
TEST_F(PeloxMCToolbarTest, ResultListAndStartButtons)
{
    PeloxMCToolbar* first = bar("TBAR");
    ASSERT_NE(nullptr, first);
    MWTComponent* results = main()->getResultPanel();
    ASSERT_NE(nullptr, results);
    ASSERT_FALSE(shown(results));
    MWTComponent* list = button(first, "RESULTLIST");
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "shown" : "hidden");
        tap(list);
        pump();
        EXPECT_EQ(expected, shown(results));
        EXPECT_EQ(expected, flagged(list, MWTComponent::SELECTED));
    }

    main()->getServiceContext()->setRouteParams(nullptr);
    tap(button(first, "BTN_START"));
    pump();
    auto* plan = dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan);
    EXPECT_NE(nullptr, plan->startPosition);
    EXPECT_EQ(nullptr, plan->destPosition);
}

} // namespace
