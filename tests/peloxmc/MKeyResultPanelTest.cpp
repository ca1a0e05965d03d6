// test-labels: threads
// The keypad's result strip headless in the keypad panel: its tabs from the skin, the lists attached to it by the
// panel as the tab's button is enabled and selected, a list attached inactive, the tabs switched by step past a
// disabled one with the target's content opened through the panel, and closing the strip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peloxmc/MKeyResultPanel.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// A result list that shows nothing of its own.
class StandInList : public MCDialog {
public:
    StandInList() { cacheable = true; }
    void onShow() override {}
};

class ListClasses : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.keypad.StandInList") ? new StandInList : nullptr;
    }
};

// The keypad panel, recording what the strip's tabs open (the found places' tab opens nothing of the keypad
// panel's own: only the panel's new layout shows that it was reached).
class TabPanel : public keytest::TestKeyPanel {
public:
    void layout(int w, int h) override
    {
        if (recording)
            opened.push_back("layout");
        keytest::TestKeyPanel::layout(w, h);
    }
    void showMyLocations(bool) override { opened.push_back("bookmarks"); }
    void showRouteDescription() override { opened.push_back("route"); }
    std::vector<std::string> opened;
    bool recording = false;
};

// The strip over the bottom with three tabs (a "," standing for "|"), and the three lists.
const char* const PANEL_LINES =
    "C_RESULTPANEL=com.tarnwell.peloxmc,MKeyResultPanel,keyresults,0,2,2\nR_RESULTPANEL=0,58,200,40\n"
    "PRELOAD=STATUS_MB,RESULTPANEL\n"
    "C_BMLIST=test.keypad,StandInList,#none,0,0,3\nR_BMLIST=0,12,200,28\n"
    "C_GC2RESULT=test.keypad,StandInList,#none,0,0,3\nR_GC2RESULT=0,12,200,28\n"
    "C_RTRESULT=test.keypad,StandInList,#none,0,0,3\nR_RTRESULT=0,12,200,28\n"
    "C_STATUS_MB=mwt,MWTComponent,#none,0,0,1\nR_STATUS_MB=0,0,1,1\n";
const char* const STRIP_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "T_NAMELIST=BMLIST,GC2RESULT,RTRESULT\nT_BUTTONLIST=TAB_BM,TAB_GC,TAB_RT\n"
    "C_TAB_BM=mwt,Button,#none,0,0,1\nR_TAB_BM=0,0,60,12\n"
    "C_TAB_GC=mwt,Button,#none,0,0,1\nR_TAB_GC=60,0,60,12\n"
    "C_TAB_RT=mwt,Button,#none,0,0,1\nR_TAB_RT=120,0,60,12\n";

class MKeyResultPanelTest : public KeyDialogFixture {
protected:
    void SetUp() override
    {
        KeyDialogFixture::SetUp();
        app->registerFactory(&classes, true);
        strip = dynamic_cast<MKeyResultPanel*>(key()->getResultPanel());
        ASSERT_NE(nullptr, strip);
    }
    void TearDown() override
    {
        KeyDialogFixture::TearDown();
        if (app)
            app->registerFactory(&classes, false);
    }
    MapletPanel* makePanel() override { return new TabPanel; }
    TabPanel* tabs() { return static_cast<TabPanel*>(mapPanel); }
    std::string dialogSkin() override { return PANEL_LINES; }
    void writeDialogSkins() override { root.write("app/skins/test/keyresults.prop", STRIP_SKIN); }
    MWTComponent* showList(const char16_t* id)
    {
        panel->lock();
        MWTComponent* list = key()->openResultDlg(nullptr, String(id));
        panel->unlock();
        show();
        return list;
    }
    MWTComponent* tab(int i) { return static_cast<MWTComponent*>(strip->getButtons().elementAt(i)); }
    // The enabled state of the three tabs' buttons, as "+" and "-".
    std::string enabled()
    {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += tab(i)->isDisabled() ? '-' : '+';
        return s;
    }
    void switchTab(const char16_t* name, int step)
    {
        panel->lock();
        strip->switchTab(String(name), step);
        panel->unlock();
    }

    ListClasses classes;
    MKeyResultPanel* strip = nullptr;
};

TEST_F(MKeyResultPanelTest, TheTabsComeFromTheSkinWithOnlyTheFirstEnabled)
{
    ASSERT_EQ(3, strip->getButtons().size());
    EXPECT_EQ("+--", enabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tab(i)->isFocusable()) << "tab " << i;
    EXPECT_EQ(nullptr, strip->getCurrentList());
}

TEST_F(MKeyResultPanelTest, AListHandedToTheStripEnablesAndSelectsItsTab)
{
    MWTComponent* found = showList(u"GC2RESULT");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(found, strip->getCurrentList());
    EXPECT_EQ(tab(1), strip->getCurrentButton());
    EXPECT_EQ("++-", enabled());
    EXPECT_TRUE(tab(1)->flags & MWTComponent::SELECTED);
    EXPECT_TRUE(strip->isVisible());

    MWTComponent* marks = showList(u"BMLIST");
    EXPECT_EQ(marks, strip->getCurrentList());
    EXPECT_FALSE(found->isVisible()) << "one list shows at a time";
    EXPECT_FALSE(tab(1)->flags & MWTComponent::SELECTED);
    EXPECT_TRUE(tab(0)->flags & MWTComponent::SELECTED);
}

TEST_F(MKeyResultPanelTest, AListAttachedInactiveDisablesItsTabAndLosesItsSelectedStateUntilAttachedAgain)
{
    MWTComponent* route = showList(u"RTRESULT");
    ASSERT_NE(nullptr, route);
    route->flags |= MWTComponent::SELECTED;
    panel->lock();
    strip->attachInactive(route);
    panel->unlock();
    EXPECT_EQ(route, strip->getCurrentList());
    EXPECT_EQ(tab(2), strip->getCurrentButton());
    EXPECT_EQ("+--", enabled());
    EXPECT_TRUE(tab(2)->flags & MWTComponent::SELECTED) << "still the current tab";
    EXPECT_FALSE(route->flags & MWTComponent::SELECTED);
    EXPECT_TRUE(strip->isVisible());

    // Attached again as an active list, its tab is enabled once more.
    panel->lock();
    strip->attach(route);
    panel->unlock();
    EXPECT_EQ("+-+", enabled());
}

struct StepRow {
    const char* name;
    bool routeShown;
    const char16_t* from;
    int step;
    std::vector<std::string> opened;
};

class MKeyResultPanelStepTest : public MKeyResultPanelTest, public ::testing::WithParamInterface<StepRow> {};

// The bookmarks and the found places have been shown; the route only in some rows.
TEST_P(MKeyResultPanelStepTest, AStepPassesOverOneDisabledTab)
{
    const StepRow& row = GetParam();
    showList(u"BMLIST");
    if (row.routeShown)
        showList(u"RTRESULT");
    showList(u"GC2RESULT");
    tabs()->opened.clear();
    tabs()->recording = true;
    switchTab(row.from, row.step);
    tabs()->recording = false;
    EXPECT_EQ(row.opened, tabs()->opened);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MKeyResultPanelStepTest,
    ::testing::Values(StepRow{"RightPastADisabledRouteToTheBookmarks", false, u"GC2RESULT", 1, {"layout", "bookmarks"}},
                      StepRow{"LeftFromTheBookmarksToTheRoute", true, u"BMLIST", -1, {"layout", "route"}},
                      StepRow{"LeftFromTheBookmarksPastADisabledRoute", false, u"BMLIST", -1, {"layout"}},
                      StepRow{"TheSameTab", true, u"RTRESULT", 0, {"layout", "route"}},
                      StepRow{"AnUnknownName", true, u"NOSUCH", 1, {}}),
    [](const ::testing::TestParamInfo<StepRow>& info) { return info.param.name; });

TEST_F(MKeyResultPanelTest, ClosingHidesTheStripAndItsListAndForgetsTheList)
{
    MWTComponent* found = showList(u"GC2RESULT");
    ASSERT_NE(nullptr, found);
    panel->lock();
    strip->close();
    panel->unlock();
    show();
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(found->isVisible());
    EXPECT_EQ(nullptr, strip->getCurrentList());
}

} // namespace
