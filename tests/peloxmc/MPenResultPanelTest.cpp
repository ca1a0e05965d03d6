// test-labels: threads
// The result area at the bottom of the map: the lists it switches between by its buttons and by the left and right
// keys of the search results, disabled buttons stepped over, a dialog of another name keeping the current list,
// and closing hiding the list with the area.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/WindowSystem.h"
#include "GeoPanelFixture.h"

namespace {

// The area with its three list buttons and its close button.
const char* const AREA_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_BTN_BOOKMARKS=mwt,LIButton,#none,0,0,1\nR_BTN_BOOKMARKS=0,0,40,16\nBTN_BOOKMARKS_ARGS=none,none,x\n"
    "C_BTN_GCRESULTS=mwt,LIButton,#none,0,0,1\nR_BTN_GCRESULTS=40,0,40,16\nBTN_GCRESULTS_ARGS=none,none,x\n"
    "C_BTN_RTRESULTS=mwt,LIButton,#none,0,0,1\nR_BTN_RTRESULTS=80,0,40,16\nBTN_RTRESULTS_ARGS=none,none,x\n"
    "C_BTN_CLOSE=mwt,Button,#none,0,0,1\nR_BTN_CLOSE=160,0,40,16\n"
    "PRESHOW=BTN_BOOKMARKS,BTN_GCRESULTS,BTN_RTRESULTS,BTN_CLOSE\n";

// The area under the map and the stand-in lists of bookmarks and route results.
const char* const PANEL_LINES = "C_RESULTPANEL=test.geo,MPenResultPanel,resultarea,0,0,2\nR_RESULTPANEL=0,140,200,20\n"
                                "C_BMLIST=test.geo,MPenBookMarkDlg,#none,0,0,3\nR_BMLIST=0,100,200,40\n"
                                "C_RTRESULT=test.geo,MPenRTResultPanel,#none,0,0,3\nR_RTRESULT=0,100,200,40\n"
                                "C_POILIST=test.geo,MPenBookMarkDlg,#none,0,0,3\nR_POILIST=0,100,200,40\n";

// Each test gets a freshly opened search panel whose result area comes from the skin text above.
// Buttons are addressed by index throughout: 0 is bookmarks, 1 is search results and 2 is the
// route.
class MPenResultPanelTest : public GeoPanelFixture {
protected:
    void SetUp() override
    {
        GeoPanelFixture::SetUp();
        // The skin has to be on disk before the panel opens, because C_RESULTPANEL names
        // resultarea as its skin.
        root.write("app/skins/test/resultarea.prop", AREA_SKIN);
        openSearchPanel(PANEL_LINES);
        // The cast checks that the skin line really produced this class; a null area fails SetUp,
        // so no test body runs with it.
        area = dynamic_cast<MPenResultPanel*>(geo()->getResultPanel());
        ASSERT_NE(nullptr, area);
    }
    // The list dialog of id opened and handed to the area.
    MWTComponent* showList(const char16_t* id)
    {
        // The dialog is created and handed over under the panel's lock, which is released before
        // show(). An id that yields no dialog leaves the area untouched and returns null, so
        // callers assert on the result.
        panel->lock();
        MWTComponent* dlg = geo()->createDlg(nullptr, String(id));
        if (dlg)
            area->setList(dlg, 0);
        panel->unlock();
        show();
        return dlg;
    }
    // What the area asked of the panel, as the names of the calls.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        // The fixture's log holds other calls too, so only the three that bring up a list are
        // kept, in the order they were made.
        for (const std::string& name : geo()->calls.names())
            if (name == "showMyLocations" || name == "showGeocodingResults" || name == "showRouteDescription")
                out.push_back(name);
        return out;
    }

    // Borrowed from the panel and set in SetUp; the fixture doesn't delete it.
    MPenResultPanel* area = nullptr;
};

TEST_F(MPenResultPanelTest, AtStartOnlyTheBookmarksButtonIsEnabledAndNoneTakesTheFocus)
{
    for (int i = 0; i < MPenResultPanel::LISTS; ++i) {
        ASSERT_NE(nullptr, area->getButton(i));
        // No list has been handed over yet, so i > 0 expects buttons 1 and 2 to be disabled and
        // button 0 enabled.
        EXPECT_EQ(i > 0, area->getButton(i)->isDisabled()) << i;
        EXPECT_FALSE(area->getButton(i)->isFocusable()) << i;
    }
}

struct SwitchRow {
    const char* name;
    // Lists opened first, in this order; opening one enables its button.
    std::vector<const char16_t*> shownBefore;
    const char16_t* from;
    // -1 steps left, 1 steps right, and 0 asks for the named list itself.
    int direction;
    // Index of the list reached, or -1 when nothing moves; call is then null.
    int movedTo;
    const char* call;
};

class ResultSwitchTest : public MPenResultPanelTest, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(ResultSwitchTest, MovesToTheNextEnabledList)
{
    const SwitchRow& row = GetParam();
    for (const char16_t* id : row.shownBefore)
        ASSERT_NE(nullptr, showList(id));
    // Dropping what opening the lists may have logged leaves only the calls made by the switch.
    geo()->calls.clear();
    panel->lock();
    const int moved = area->switchList(String(row.from), row.direction);
    panel->unlock();
    EXPECT_EQ(row.movedTo, moved);
    // A null call stands for an empty log and must be tested first, since a std::string can't be
    // built from a null pointer.
    EXPECT_EQ(row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{}, shown());
}

// Steps run round the indices 0 to 2. From BMLIST, left goes from 0 to 2; right tries 1, finds it
// disabled and lands on 2. With 1 and 2 both disabled the answer is -1, not a return to 0. POILIST
// can be opened but is not one of the three lists, so it gives -1 even with every button enabled.
INSTANTIATE_TEST_SUITE_P(
    Lists, ResultSwitchTest,
    ::testing::Values(
        SwitchRow{"LeftOnBookmarksWrapsToTheRoute", {u"RTRESULT", u"GC2RESULT"}, u"BMLIST", -1, 2,
                  "showRouteDescription"},
        SwitchRow{"RightOnTheRouteWrapsToBookmarks", {u"RTRESULT"}, u"RTRESULT", 1, 0, "showMyLocations"},
        SwitchRow{"RightStepsOverDisabledSearchResults", {u"RTRESULT"}, u"BMLIST", 1, 2, "showRouteDescription"},
        SwitchRow{"TwoDisabledInARowMoveNothing", {}, u"BMLIST", 1, -1, nullptr},
        SwitchRow{"TheNamedListItself", {u"GC2RESULT"}, u"GC2RESULT", 0, 1, "showGeocodingResults"},
        SwitchRow{"TheNamedListDisabled", {}, u"RTRESULT", 0, -1, nullptr},
        SwitchRow{"AnUnknownNameMovesNothing", {u"RTRESULT", u"GC2RESULT"}, u"POILIST", 1, -1, nullptr}),
    [](const ::testing::TestParamInfo<SwitchRow>& info) { return info.param.name; });

TEST_F(MPenResultPanelTest, TheButtonsShowTheirLists)
{
    ASSERT_NE(nullptr, showList(u"RTRESULT"));
    geo()->calls.clear();
    // Only the route was opened, so button 1 is still disabled: three taps leave two calls.
    tap(area->getButton(2));
    tap(area->getButton(1));
    tap(area->getButton(0));
    EXPECT_EQ((std::vector<std::string>{"showRouteDescription", "showMyLocations"}), shown())
        << "the disabled search-results button shows nothing";
}

TEST_F(MPenResultPanelTest, TheSearchResultsSwitchByTheLeftAndRightKeys)
{
    // The route is opened first to enable button 2; otherwise the right key would step over it.
    ASSERT_NE(nullptr, showList(u"RTRESULT"));
    MPenGC2ResultPanel* results = dynamic_cast<MPenGC2ResultPanel*>(showList(u"GC2RESULT"));
    ASSERT_NE(nullptr, results);
    geo()->calls.clear();
    for (int key : {plat::KEY_LEFT, plat::KEY_RIGHT}) {
        panel->lock();
        // Focus is put back on the table before each key, so both presses start from the search
        // results: left goes from 1 to 0, right from 1 to 2.
        results->getTable()->requestFocus();
        panel->unlock();
        pressKey(key);
    }
    EXPECT_EQ((std::vector<std::string>{"showMyLocations", "showRouteDescription"}), shown());
}

TEST_F(MPenResultPanelTest, ADialogOfAnotherNameKeepsTheCurrentList)
{
    MWTComponent* route = showList(u"RTRESULT");
    ASSERT_NE(nullptr, route);
    EXPECT_TRUE(area->getButton(2)->flags & MWTComponent::SELECTED);
    // POILIST has the same dialog class as BMLIST in the skin, so it is the name, not the class,
    // that keeps it from becoming the current list.
    MWTComponent* other = showList(u"POILIST");
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(route, area->getCurrentList());
    EXPECT_TRUE(route->isVisible()) << "shown again with the area";
    EXPECT_FALSE(area->getButton(2)->flags & MWTComponent::SELECTED) << "only its button lost the selection";
    EXPECT_TRUE(area->isVisible());
}

TEST_F(MPenResultPanelTest, AFixedListDisablesItsButton)
{
    MWTComponent* route = nullptr;
    panel->lock();
    route = geo()->createDlg(nullptr, String(u"RTRESULT"));
    // Unlike setList, which leaves the list's button enabled, this makes the list current and
    // disables button 2.
    area->setListFixed(route, 0);
    panel->unlock();
    EXPECT_EQ(route, area->getCurrentList());
    EXPECT_TRUE(area->getButton(2)->isDisabled());
}

TEST_F(MPenResultPanelTest, ClosingHidesTheListWithTheArea)
{
    MWTComponent* route = showList(u"RTRESULT");
    ASSERT_NE(nullptr, route);
    tap(area->findChild(String(u"BTN_CLOSE")));
    EXPECT_FALSE(area->isVisible());
    EXPECT_FALSE(route->isVisible());
    // With the area hidden, the map reaches down to the menu button, or to the panel's bottom edge
    // when there is none.
    EXPECT_EQ(geo()->bounds.height - (geo()->getMenuButton() ? geo()->getMenuButton()->bounds.height : 0),
              geo()->getMapHeight())
        << "the map takes the area's height back";
}

} // namespace
