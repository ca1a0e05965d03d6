// test-labels: threads
// The keypad's bookmark list headless in the keypad panel: the store's bookmarks in store order with the row chosen
// before shown again (the last one when the store has fewer now), deletion by key and by menu selecting the row that
// takes the place and closing the list with the last bookmark, the menu's choices and greyed entries, and the right
// soft key closing the strip or, without one, the list.
#include "peloxmc/MKeyBookMarkDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/KeyResultListFixture.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/ServiceContext.h"

namespace {

using namespace keydialog;
using namespace keyresults;
using Reports = std::vector<std::pair<int, int>>;
using Names = std::vector<std::u16string>;

// Each test starts with three bookmarks in a store that belongs to the test, so a test can change
// the store behind the open list's back and then check both sides.
class MKeyBookMarkDlgTest : public KeyResultListFixture {
protected:
    void SetUp() override
    {
        KeyResultListFixture::SetUp();
        // The names go in already sorted, so rows 0, 1 and 2 are Anchor, Bridge and Castle. The
        // later tests count on these indexes and on the size of 3.
        for (const char16_t* name : {u"Anchor", u"Bridge", u"Castle"})
            store.insertSorted(new MMCBookmarks(String(name), 10.0, 50.0, 0, 0, 0, 0));
    }
    // Both lists name the bmlist skin, so the one file written by writeListSkins serves both, and
    // they share one rectangle. GC2RESULT is there only for the test that puts another list in the
    // place of the bookmarks.
    std::string listLines() override
    {
        return "C_BMLIST=com.tarnwell.peloxmc,MKeyBookMarkDlg,bmlist,0,0,3\nR_BMLIST=0,12,200,28\n"
               "C_GC2RESULT=com.tarnwell.peloxmc,MKeyGC2ResultPanel,bmlist,0,0,3\nR_GC2RESULT=0,12,200,28\n";
    }
    void writeListSkins() override { root.write("app/skins/test/bmlist.prop", std::string(LIST_SKIN) + "HAS_MENU=1\n"); }
    // Calling it a second time is how the tests open the list again. The result may be null, so
    // each caller checks it before use.
    MKeyBookMarkDlg* openMarks() { return openList<MKeyBookMarkDlg>(u"BMLIST", &store); }
    // The rows' names, without their distances.
    Names names(MKeyBookMarkDlg* dlg)
    {
        Names out;
        for (int i = 0; i < dlg->getList()->getRowCount(); ++i)
            out.emplace_back(dlg->getList()->textAt(i).c_str());
        return out;
    }

    BookmarkManager store;
};

class MKeyBookMarkDlgNoStripTest : public MKeyBookMarkDlgTest {
protected:
    // Takes the strip out of the fixture's panel, which leaves the right soft key only the list
    // itself to close.
    bool withStrip() override { return false; }
};

struct ArmRow {
    const char* name;
    // True puts the bookmark one raster width to the right of the view's centre, false puts it on
    // the centre.
    bool outside;
};

class MKeyBookMarkDlgArmTest : public MKeyBookMarkDlgTest, public ::testing::WithParamInterface<ArmRow> {};

// A bookmark chosen on the served map: one inside the view leaves the list disarmed after it was shown, one outside
// arms it, so that the next Enter shows it again.
TEST_P(MKeyBookMarkDlgArmTest, AChosenBookmarkOutsideTheViewArmsTheList)
{
    // A fatal failure inside a helper only leaves the helper. Without this check the test would
    // run on and use a map panel that may not be there.
    ASSERT_NO_FATAL_FAILURE(showBlankMap());
    VLKPMap* map = mapPanel->maplet->map;
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    // Only x is moved. With a centre at 1000 and a raster 400 wide the place lies at 1400, while a
    // view as wide as the raster ends at 1200.
    const int x = GetParam().outside ? view->centerX + map->rasterWidth : view->centerX;
    const int y = view->centerY;
    // The view object is the caller's to delete; both centre values were copied out above.
    delete view;
    // The three bookmarks of SetUp go first, so the new place is the only one and has row 0.
    store.removeAll();
    // The pixel position is turned back into world coordinates, the units a bookmark is made with.
    store.insertSorted(new MMCBookmarks(String(u"Place"), map->xToWorld(x), map->yToWorld(y), 0, 0, 0, 0));
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    // This is the starting condition for the key press below: the list has to be armed for Enter
    // to show the row again.
    ASSERT_TRUE(dlg->getList()->isArmed()) << "armed on opening";
    // Opening has already shown row 0. With that entry cleared, the 0 expected below can come only
    // from Enter.
    command->shown.clear();
    // Enter on the armed row activates it: the command shows it, and the list arms again only for a far place.
    pressKey(plat::KEY_RETURN);
    EXPECT_EQ(std::vector<int>{0}, command->shown);
    EXPECT_EQ(GetParam().outside, dlg->getList()->isArmed());
}

INSTANTIATE_TEST_SUITE_P(Places, MKeyBookMarkDlgArmTest,
                         ::testing::Values(ArmRow{"InsideTheView", false}, ArmRow{"OutsideTheView", true}),
                         [](const ::testing::TestParamInfo<ArmRow>& info) { return info.param.name; });

TEST_F(MKeyBookMarkDlgTest, TheBookmarksComeInStoreOrderWithTheFirstShown)
{
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ((Names{u"Anchor", u"Bridge", u"Castle"}), names(dlg));
    EXPECT_EQ(0, dlg->getList()->getSelected());
    // Opening shows the first row by itself, with no key pressed.
    EXPECT_EQ(std::vector<int>{0}, command->shown);
    EXPECT_EQ(std::vector<std::string>{"result shown"}, lists()->opened);
    EXPECT_EQ(dlg, strip()->getCurrentList());
    EXPECT_EQ(u"Menu", leftText());
    EXPECT_EQ(u"Close", rightText());
}

TEST_F(MKeyBookMarkDlgTest, OpenedAgainTheRowChosenBeforeIsShownAgain)
{
    ASSERT_NE(nullptr, openMarks());
    pressKey(VK_DOWN);
    pressKey(VK_DOWN);
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(2, dlg->getList()->getSelected());
    // The log reads: 0 from the first opening, 1 and 2 from the two Down presses, and the last 2
    // from opening again.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2}), command->shown);
}

TEST_F(MKeyBookMarkDlgTest, OpenedAgainWithFewerBookmarksTheLastRowIsShown)
{
    ASSERT_NE(nullptr, openMarks());
    pressKey(VK_DOWN);
    pressKey(VK_DOWN);
    // The bookmark is taken from the store directly, not through the list. Row 2 was chosen but
    // only rows 0 and 1 remain, so the second opening has to fall back to 1.
    store.removeAt(2);
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(1, dlg->getList()->getSelected());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 1}), command->shown) << "no row beyond the store is shown";
}

struct DeleteRow {
    const char* name;
    // Down presses before the delete key.
    int downs;
    // A key code, or a plain character such as '7' for the key hint of the menu entry.
    int vk;
    Names left;
    // The smaller of the old row and the new last row: after two Down presses with two names left
    // it is 1, after one press it is 1, after none it is 0.
    int selected;
};

class MKeyBookMarkDlgDeleteTest : public MKeyBookMarkDlgTest, public ::testing::WithParamInterface<DeleteRow> {};

TEST_P(MKeyBookMarkDlgDeleteTest, ADeletedBookmarksRowIsTakenByTheNextOrTheNewLast)
{
    const DeleteRow& row = GetParam();
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    for (int i = 0; i < row.downs; ++i)
        pressKey(VK_DOWN);
    // Opening and the Down presses have filled both logs. They are cleared so that the checks
    // below see the deletion alone.
    lists()->opened.clear();
    command->shown.clear();
    pressKey(row.vk);
    EXPECT_EQ(row.left, names(dlg));
    // The rows and the store are compared separately, because a list could drop its row and leave
    // the bookmark stored.
    EXPECT_EQ(static_cast<int>(row.left.size()), store.size());
    EXPECT_EQ(row.selected, dlg->getList()->getSelected());
    EXPECT_EQ(std::vector<std::string>{"bookmarks changed"}, lists()->opened);
    EXPECT_TRUE(command->shown.empty()) << "the row is selected silently";
    EXPECT_TRUE(command->reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MKeyBookMarkDlgDeleteTest,
    ::testing::Values(DeleteRow{"TheLastOfThreeByDelete", 2, VK_DELETE, {u"Anchor", u"Bridge"}, 1},
                      DeleteRow{"TheMiddleByBackspace", 1, VK_BACKSPACE, {u"Anchor", u"Castle"}, 1},
                      DeleteRow{"TheFirstByDelete", 0, VK_DELETE, {u"Bridge", u"Castle"}, 0},
                      DeleteRow{"TheMiddleByTheMenusKeyHint", 1, '7', {u"Anchor", u"Castle"}, 1}),
    [](const ::testing::TestParamInfo<DeleteRow>& info) { return info.param.name; });

TEST_F(MKeyBookMarkDlgTest, DeletingTheLastBookmarkClosesTheList)
{
    // The higher index goes first. Removing index 1 first would move Castle down to 1 and leave no
    // index 2.
    store.removeAt(2);
    store.removeAt(1);
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    pressKey(VK_DELETE);
    EXPECT_EQ(0, store.size());
    EXPECT_EQ((Reports{{MKeyBookMarkDlg::CODE_CLOSE, 0}}), command->reports);
    // The reports are not cleared in between, so a count of one means that the only close came
    // from the first deletion.
    pressKey(VK_DELETE);
    EXPECT_EQ(1u, command->reports.size()) << "deleting in an empty list does nothing";
}

struct MenuRow {
    const char* name;
    // The menu's name followed by the entry's number.
    const char16_t* entry;
    // Pairs of a code and a value. For start and destination the value is the selected row, here
    // 1; a close carries 0.
    Reports reports;
    std::vector<std::string> opened;
    // The store's size afterwards: 3, or 2 when the entry deletes.
    int bookmarks;
};

class MKeyBookMarkDlgMenuTest : public MKeyBookMarkDlgTest, public ::testing::WithParamInterface<MenuRow> {};

// The second row is selected when the entry is chosen.
TEST_P(MKeyBookMarkDlgMenuTest, AMenuEntryActsOnTheSelectedBookmark)
{
    const MenuRow& row = GetParam();
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    pressKey(VK_DOWN);
    // Only the opened log is cleared. The reports are left alone, so opening the list and pressing
    // Down must not have reported anything either.
    lists()->opened.clear();
    chooseFromMenu(row.entry);
    EXPECT_EQ(row.reports, command->reports);
    EXPECT_EQ(row.opened, lists()->opened);
    EXPECT_EQ(row.bookmarks, store.size());
    // This holds for an entry the list has no action for as well: BOOKMARKS9 changes nothing, yet
    // the menu closes and the soft keys get their texts back.
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(u"Menu", leftText());
    EXPECT_EQ(u"Close", rightText());
    EXPECT_TRUE(key()->chosen.empty()) << "the choice was the list's";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MKeyBookMarkDlgMenuTest,
    ::testing::Values(MenuRow{"Delete", u"BOOKMARKS0", {}, {"bookmarks changed"}, 2},
                      MenuRow{"Start", u"BOOKMARKS1", {{MKeyBookMarkDlg::CODE_START, 1}}, {}, 3},
                      MenuRow{"Destination", u"BOOKMARKS2", {{MKeyBookMarkDlg::CODE_DESTINATION, 1}}, {}, 3},
                      MenuRow{"Route", u"BOOKMARKS3", {{MKeyBookMarkDlg::CODE_CLOSE, 0}}, {"route computed"}, 3},
                      MenuRow{"AnotherNumber", u"BOOKMARKS9", {}, {}, 3}),
    [](const ::testing::TestParamInfo<MenuRow>& info) { return info.param.name; });

struct GreyRow {
    const char* name;
    // Whether a route plan with both a start and a destination is set before the list opens.
    bool routeEnds;
    bool routeGreyed;
};

class MKeyBookMarkDlgGreyTest : public MKeyBookMarkDlgTest, public ::testing::WithParamInterface<GreyRow> {};

// There is no map session: its entries are greyed in every row.
TEST_P(MKeyBookMarkDlgGreyTest, TheLeftSoftKeyGreysWhatCannotBeDoneAndOpensTheMenu)
{
    const GreyRow& row = GetParam();
    // Without this block the service context gets no plan from the test, which is the case where
    // the route entry must be grey.
    if (row.routeEnds) {
        RoutePlan* plan = new RoutePlan;
        plan->setStartPosition(new NamedPosition(10.0, 50.0));
        plan->setDestPosition(new NamedPosition(11.0, 51.0));
        key()->getServiceContext()->setRouteParams(plan);
    }
    ASSERT_NE(nullptr, openMarks());
    pressKey(VK_LEFT_SOFT);
    ASSERT_TRUE(menu()->isVisible());
    for (const char* entry : {"BOOKMARKS4", "BOOKMARKS5", "BOOKMARKS6"})
        EXPECT_TRUE(menu()->findItem(String(entry))->isDisabled()) << entry;
    EXPECT_EQ(row.routeGreyed, menu()->findItem(String(u"BOOKMARKS3"))->isDisabled());
    // Deleting needs only a selected bookmark, so its entry stays usable with or without a route.
    EXPECT_FALSE(menu()->findItem(String(u"BOOKMARKS0"))->isDisabled());
}

INSTANTIATE_TEST_SUITE_P(Rows, MKeyBookMarkDlgGreyTest,
                         ::testing::Values(GreyRow{"WithoutRouteEnds", false, true},
                                           GreyRow{"WithStartAndDestination", true, false}),
                         [](const ::testing::TestParamInfo<GreyRow>& info) { return info.param.name; });

// The found places' list keeps the menu's entries: hidden, the bookmark list no longer takes their choices.
TEST_F(MKeyBookMarkDlgTest, AnotherListShownInTheStripGivesTheMenuBackToThePanel)
{
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    // Checked first, so that the change of listener at the end is known to come from the second
    // list.
    ASSERT_EQ(dlg, menu()->listener);
    FoundPlaces places({u"Oak"});
    // Opened as a plain component, since the test needs only to know that it was made.
    ASSERT_NE(nullptr, openList<MWTComponent>(u"GC2RESULT", &places));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(key(), menu()->listener);
}

TEST_F(MKeyBookMarkDlgTest, TheRightSoftKeyClosesTheWholeStrip)
{
    MKeyBookMarkDlg* dlg = openMarks();
    ASSERT_NE(nullptr, dlg);
    pressKey(VK_RIGHT_SOFT);
    // With a strip the key hides the strip and the list with it, and the command hears nothing.
    // Without one, the next test expects a close report instead.
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(command->reports.empty());
}

TEST_F(MKeyBookMarkDlgNoStripTest, WithoutAStripTheRightSoftKeyReportsTheClose)
{
    ASSERT_NE(nullptr, openMarks());
    pressKey(VK_RIGHT_SOFT);
    EXPECT_EQ((Reports{{MKeyBookMarkDlg::CODE_CLOSE, 0}}), command->reports);
}

} // namespace
