// test-labels: threads
// The bookmark commands on the pen panel with its map: the list or "NO_BM_DEFINED", a bookmark added from the map
// centre or the marker with the name asked in "BMPOSITION", a taken name asked again in "BMDUPLICATED" (case
// counts), the bookmark file written for the user only, the stored extent shown again, a bookmark turned into
// route points or a new bookmark of its place, and a double tap on the list's bookmark button asking once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "mwt/Label.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIBookmark.h"
#include "peloxmc/UIBookmarkAdd.h"
#include "SearchPanelFixture.h"

namespace {

class BookmarkCommandsTest : public SearchPanelFixture {
protected:
    void SetUp() override
    {
        SearchPanelFixture::SetUp();
        start("");
        map = mapPanel->maplet->map;
    }
    UIBookmark* bookmarks() { return dynamic_cast<UIBookmark*>(pen()->getCommand(MMCPanel::COMMAND_BOOKMARK)); }
    // A new bookmark command for the marker or the map centre, its name dialog shown.
    UIBookmarkAdd* add()
    {
        panel->lock();
        UIBookmarkAdd* command = new UIBookmarkAdd(pen(), pen());
        panel->unlock();
        show();
        return command;
    }
    MWTComponent* nameDlg() { return dialogOf(u"BMPOSITION"); }
    std::string topBox()
    {
        MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
        if (!box || !box->message || box->message->lineCount() == 0)
            return "<no box>";
        return narrow(box->message->lineAt(0));
    }
    void answerBox(const char16_t* button) { tap(pen()->getTopDlg()->findChild(String(button))); }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < pen()->store->size(); ++i)
            out.push_back(narrow(pen()->store->elementAt(i)->name));
        return out;
    }
    // A bookmark at a raster point of the map, without a stored view.
    void storePlace(const char16_t* name, int x, int y)
    {
        pen()->store->insertSorted(new MMCBookmarks(String(name), map->xToWorld(x), map->yToWorld(y), 0, 0, 0, 0));
    }
    Rectangle visible()
    {
        MapTransform* view = canvas()->getMapView();
        Rectangle r = view ? view->visibleRect : Rectangle();
        delete view;
        return r;
    }

    VLKPMap* map = nullptr;
};

TEST_F(BookmarkCommandsTest, TheListOpensOnlyWithBookmarks)
{
    locked([&] { bookmarks()->showList(); });
    show();
    EXPECT_EQ("No bookmarks", topBox());
    EXPECT_TRUE(pen()->calls.named("showBookmarks").empty());
    // The box's answer closes it; the command stays.
    answerBox(u"BTN_OK");
    EXPECT_EQ("<no box>", topBox());

    storePlace(u"Home", 10, 10);
    locked([&] { bookmarks()->showList(); });
    show();
    EXPECT_EQ("<no box>", topBox());
    EXPECT_EQ(1u, pen()->calls.named("showBookmarks").size());
}

TEST_F(BookmarkCommandsTest, ABookmarkOfTheMapCentreIsNamedStoredAndWrittenForTheUserOnly)
{
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    const int cx = view->centerX, cy = view->centerY;
    delete view;
    add();
    ASSERT_NE(nullptr, nameDlg());
    EXPECT_EQ(nameDlg(), pen()->getTopDlg());
    EXPECT_EQ("Proposed", narrow(UIBookmarkAdd::nameOf(nameDlg())));
    const std::vector<paneltest::PanelCall> asked = pen()->calls.named("getDefaultName");
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ((std::vector<std::string>{std::to_string(cx), std::to_string(cy)}), asked[0].args);

    press(plat::KEY_RETURN);
    EXPECT_EQ((std::vector<std::string>{"Proposed"}), names());
    EXPECT_FALSE(nameDlg()->isVisible());
    EXPECT_EQ(1, pen()->saves);
    MMCBookmarks* b = pen()->store->elementAt(0);
    EXPECT_EQ(cx, map->worldToX(b->x));
    EXPECT_EQ(cy, map->worldToY(b->y));
    EXPECT_LT(b->viewLeft, b->x);
    EXPECT_GT(b->viewRight, b->x);

    struct stat st{};
    ASSERT_EQ(0, stat((root.path() + "/user/Ostrel_bm.bm3").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    BookmarkManager reread;
    Exception* err = nullptr;
    reread.load(String(u"Ostrel_bm.bm3"), true, err);
    ASSERT_EQ(nullptr, err);
    ASSERT_EQ(1, reread.size());
    EXPECT_EQ("Proposed", narrow(reread.elementAt(0)->name));
    EXPECT_DOUBLE_EQ(b->viewTop, reread.elementAt(0)->viewTop);
}

TEST_F(BookmarkCommandsTest, TheMarkersPlaceWinsOverTheCentre)
{
    pen()->markerSet = true;
    pen()->markerX = map->rasterWidth / 4;
    pen()->markerY = map->rasterHeight / 4;
    add();
    press(plat::KEY_RETURN);
    ASSERT_EQ(1, pen()->store->size());
    // Through world units and back, within a map unit.
    EXPECT_NEAR(pen()->markerX, map->worldToX(pen()->store->elementAt(0)->x), 1);
    EXPECT_NEAR(pen()->markerY, map->worldToY(pen()->store->elementAt(0)->y), 1);
}

TEST_F(BookmarkCommandsTest, CancellingStoresNothing)
{
    add();
    press(plat::KEY_ESCAPE);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(0, pen()->saves);
    EXPECT_FALSE(nameDlg()->isVisible());
}

TEST_F(BookmarkCommandsTest, ATakenNameIsAskedAgainAndCaseMakesNoDuplicate)
{
    storePlace(u"Home", 10, 10);
    // A name differing only in case is stored at once.
    pen()->defaultName = String(u"home");
    add();
    press(plat::KEY_RETURN);
    EXPECT_EQ("<no box>", topBox());
    EXPECT_EQ((std::vector<std::string>{"Home", "home"}), names());

    pen()->defaultName = String(u"Home");
    add();
    press(plat::KEY_RETURN);
    EXPECT_EQ("Name taken", topBox());
    // Declined: the name dialog is back for another name, nothing stored.
    answerBox(u"BTN_NO");
    EXPECT_EQ(nameDlg(), pen()->getTopDlg());
    EXPECT_EQ(2, pen()->store->size());
    // Asked again and confirmed: a second bookmark of that name.
    press(plat::KEY_RETURN);
    EXPECT_EQ("Name taken", topBox());
    answerBox(u"BTN_YES");
    EXPECT_EQ((std::vector<std::string>{"Home", "Home", "home"}), names());
    EXPECT_FALSE(nameDlg()->isVisible());
    EXPECT_EQ(2, pen()->saves);
}

TEST_F(BookmarkCommandsTest, ABookmarkOfTheCentreShowsTheSameExtentAgain)
{
    // A view inside the map, away from its origin.
    MapTransform* start = canvas()->getMapView();
    start->zoomBy(30);
    start->setCenter(map->rasterWidth * 2 / 3, map->rasterHeight / 2);
    showView(start);
    ASSERT_TRUE(within5s([&] {
        pump();
        return std::abs(visible().x + visible().width / 2 - map->rasterWidth * 2 / 3) <= 2;
    }));
    const Rectangle before = visible();
    add();
    press(plat::KEY_RETURN);
    ASSERT_EQ(1, pen()->store->size());

    MapTransform* view = canvas()->getMapView();
    view->zoomBy(25);
    view->setCenter(map->rasterWidth / 5, map->rasterHeight / 5);
    showView(view);
    ASSERT_NE(before.x, visible().x);

    locked([&] { bookmarks()->handleEvent(UIBookmark::CODE_ROW_AGAIN, 0, nullptr); });
    // Within a map unit or two of rounding through world units.
    EXPECT_TRUE(within5s([&] {
        pump();
        const Rectangle now = visible();
        return std::abs(now.x - before.x) <= 2 && std::abs(now.y - before.y) <= 2 &&
               std::abs(now.width - before.width) <= 4 && std::abs(now.height - before.height) <= 4;
    })) << visible().x << "," << visible().y << " " << visible().width << "x" << visible().height << " against "
        << before.x << "," << before.y << " " << before.width << "x" << before.height;
}

TEST_F(BookmarkCommandsTest, ABookmarkOutsideTheMapLeavesTheView)
{
    pen()->store->insertSorted(new MMCBookmarks(String(u"Far"), 1.0e7, 1.0e7, 0, 0, 0, 0));
    const Rectangle before = visible();
    locked([&] { bookmarks()->handleEvent(UIBookmark::CODE_ROW_AGAIN, 0, nullptr); });
    locked([&] { bookmarks()->handleEvent(UIBookmark::CODE_ROW_AGAIN, 5, nullptr); });
    show();
    const Rectangle after = visible();
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.width, after.width);
}

TEST_F(BookmarkCommandsTest, ABookmarkBecomesRoutePointsOrANewBookmarkOfItsPlace)
{
    const int x = map->rasterWidth / 3, y = map->rasterHeight / 3;
    storePlace(u"Home", x, y);
    UIBookmark* c = bookmarks();
    // Rows below 0 do nothing; no route yet: the via point has nothing to join.
    locked([&] { c->handleEvent(UIBookmark::CODE_START, static_cast<MWORD>(-1), nullptr); });
    locked([&] { c->handleEvent(UIBookmark::CODE_VIA, 0, nullptr); });
    EXPECT_EQ(nullptr, pen()->getServiceContext()->getRouteParams());
    for (int code : {UIBookmark::CODE_START, UIBookmark::CODE_DESTINATION, UIBookmark::CODE_VIA})
        locked([&] { c->handleEvent(code, 0, nullptr); });
    RoutePlan* plan = static_cast<RoutePlan*>(pen()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan);
    ASSERT_NE(nullptr, plan->startPosition);
    ASSERT_NE(nullptr, plan->destPosition);
    ASSERT_EQ(1, plan->viaPoints.size());
    EXPECT_EQ("Home", narrow(plan->startPosition->text1));
    EXPECT_NEAR(map->xToWorld(x) / 60.0, plan->startPosition->longitude, 1e-9);
    EXPECT_NEAR(map->yToWorld(y) / 60.0, plan->destPosition->latitude, 1e-9);
    std::vector<std::string> kinds;
    for (const paneltest::PanelCall& call : pen()->calls.named("setRoutePoint"))
        kinds.push_back(call.args[0]);
    EXPECT_EQ((std::vector<std::string>{"12", "10", "11", "12"}), kinds);

    // Code 113 asks for a new bookmark of the bookmark's own place; it marks no route point.
    pen()->calls.clear();
    locked([&] { c->handleEvent(UIBookmark::CODE_BOOKMARK, 0, nullptr); });
    show();
    EXPECT_EQ(nameDlg(), pen()->getTopDlg());
    const std::vector<paneltest::PanelCall> asked = pen()->calls.named("getDefaultName");
    ASSERT_EQ(1u, asked.size());
    ASSERT_EQ(2u, asked[0].args.size());
    EXPECT_NEAR(x, std::stoi(asked[0].args[0]), 1);
    EXPECT_NEAR(y, std::stoi(asked[0].args[1]), 1);
    EXPECT_TRUE(pen()->calls.named("setRoutePoint").empty());
    press(plat::KEY_RETURN);
    EXPECT_EQ((std::vector<std::string>{"Home", "Proposed"}), names());
    EXPECT_NEAR(x, map->worldToX(pen()->store->elementAt(1)->x), 1);
}

TEST_F(BookmarkCommandsTest, ANewBookmarkOfAPlaceAtTheEndsOfTheMapRangeKeepsAnExtentAroundIt)
{
    // Such places come from a damaged bookmark file or an odd service answer: the map puts them at the int limits.
    struct Row {
        const char* name;
        double far;
    };
    for (const Row& row : {Row{"beyond the upper ends", 1.0e300}, Row{"beyond the lower ends", -1.0e300}}) {
        SCOPED_TRACE(row.name);
        pen()->store->removeAll();
        pen()->store->insertSorted(new MMCBookmarks(String(u"Far"), row.far, row.far, 0, 0, 0, 0));
        locked([&] { bookmarks()->handleEvent(UIBookmark::CODE_BOOKMARK, 0, nullptr); });
        show();
        ASSERT_EQ(nameDlg(), pen()->getTopDlg());
        UIBookmarkAdd::setName(nameDlg(), String(u"Copy"));
        press(plat::KEY_RETURN);
        MMCBookmarks* b = pen()->store->findByName(String(u"Copy"));
        ASSERT_NE(nullptr, b);
        EXPECT_LE(std::min(b->viewLeft, b->viewRight), b->x);
        EXPECT_GE(std::max(b->viewLeft, b->viewRight), b->x);
        EXPECT_LE(std::min(b->viewTop, b->viewBottom), b->y);
        EXPECT_GE(std::max(b->viewTop, b->viewBottom), b->y);
    }
}

// A skin without the name dialog: a new bookmark is not asked for, and its command does not stay behind waiting for
// an answer that cannot come.
class BookmarkWithoutNameDialogTest : public BookmarkCommandsTest {
protected:
    void SetUp() override
    {
        leftOutDialog = "BMPOSITION";
        BookmarkCommandsTest::SetUp();
    }
};

TEST_F(BookmarkWithoutNameDialogTest, ANewBookmarkIsNotAskedForAndItsCommandIsGone)
{
    UICommand* command = nullptr;
    locked([&] { command = pen()->createBookmarkCommand(); });
    EXPECT_EQ(nullptr, command);
    storePlace(u"Home", map->rasterWidth / 3, map->rasterHeight / 3);
    locked([&] { bookmarks()->handleEvent(UIBookmark::CODE_BOOKMARK, 0, nullptr); });
    show();
    EXPECT_EQ(nullptr, nameDlg());
    EXPECT_EQ((std::vector<std::string>{"Home"}), names());
}

// Stand-in for the list of my places: its "BTN_ADD", released, asks its command for a new bookmark of the first
// place (113), as the list does for its selected row.
class PlacesListDlg : public MCDialog {
public:
    PlacesListDlg() { cacheable = true; }
    void onShow() override {}
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == Event::MOUSE_UP && flag && ui && source && source->name && source->name->equals(u"BTN_ADD")) {
            ui->handleEvent(UIBookmark::CODE_BOOKMARK, 0, this);
            return 1;
        }
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
};

// My places shown in the result area below the map, with the stand-in list.
class PlacesListTest : public BookmarkCommandsTest {
protected:
    void SetUp() override
    {
        moreSkin = "C_BMLIST=test.bm,PlacesListDlg,bmlist,0,0,3\nR_BMLIST=0,0,200,40\n";
        root.write("app/skins/test/bmlist.prop", "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nF_FONT=DejaVu Sans,0,10\n"
                                                 "C_BTN_ADD=mwt,Button,#none,0,0,1\nR_BTN_ADD=120,12,60,16\n"
                                                 "PRESHOW=BTN_ADD\n");
        factory.first = [](const String& className) -> Object* {
            return className.endsWith(u".PlacesListDlg") ? new PlacesListDlg : nullptr;
        };
        BookmarkCommandsTest::SetUp();
    }
    // The list of my places opened from the command, its result area shown.
    MWTComponent* openList()
    {
        storePlace(u"Home", map->rasterWidth / 3, map->rasterHeight / 3);
        locked([&] {
            bookmarks()->showList();
            if (MWTComponent* area = pen()->findChild(String(u"RESULTPANEL")))
                area->setVisible(true);
        });
        show();
        return pen()->findChild(String(u"BMLIST"));
    }
};

// Two taps on the list's bookmark button that both arrive before the first one's name dialog is up: the first asks
// for the name, the second finds it asking and starts nothing. One name confirmed keeps one bookmark and closes the
// dialog for good: a further Enter reaches no command.
TEST_F(PlacesListTest, ADoubleTapOnTheBookmarkButtonAsksForOneName)
{
    MWTComponent* list = openList();
    ASSERT_NE(nullptr, list);
    MWTComponent* button = list->findChild(String(u"BTN_ADD"));
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(button->isVisible());
    int x = button->bounds.width / 2, y = button->bounds.height / 2;
    for (MWTComponent* p = button; p && p != mapPanel; p = p->parent) {
        x += p->bounds.x;
        y += p->bounds.y;
    }
    // Both taps are queued before the loop runs: the second comes while the first one's action is under way.
    for (int tap = 0; tap < 2; ++tap) {
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, screenX(x), screenY(y));
        plat::injectStylus(plat::InputEvent::STYLUS_UP, screenX(x), screenY(y));
    }
    show();
    ASSERT_NE(nullptr, nameDlg());
    EXPECT_EQ(nameDlg(), pen()->getTopDlg());
    EXPECT_EQ(1u, pen()->calls.named("getDefaultName").size()) << "one name asked for";
    press(plat::KEY_RETURN);
    EXPECT_EQ((std::vector<std::string>{"Home", "Proposed"}), names());
    EXPECT_FALSE(nameDlg()->isVisible());
    EXPECT_NE(nameDlg(), pen()->getTopDlg()) << "the name dialog is closed, not left under itself";
    press(plat::KEY_RETURN);
    EXPECT_EQ((std::vector<std::string>{"Home", "Proposed"}), names());
    EXPECT_EQ(1, pen()->saves);
}

// A single tap asks for the name as before; cancelled, the next tap asks again.
TEST_F(PlacesListTest, EachSingleTapOnTheBookmarkButtonAsksForAName)
{
    MWTComponent* list = openList();
    ASSERT_NE(nullptr, list);
    MWTComponent* button = list->findChild(String(u"BTN_ADD"));
    ASSERT_NE(nullptr, button);
    for (int round = 1; round <= 2; ++round) {
        tap(button);
        ASSERT_NE(nullptr, nameDlg());
        EXPECT_EQ(nameDlg(), pen()->getTopDlg());
        EXPECT_EQ(static_cast<size_t>(round), pen()->calls.named("getDefaultName").size());
        press(plat::KEY_ESCAPE);
        EXPECT_FALSE(nameDlg()->isVisible());
    }
    EXPECT_EQ((std::vector<std::string>{"Home"}), names());
}

} // namespace
