// test-labels: threads
// The location table on the pen panel with its map: rows of an icon, a text and a distance, each with its map object
// through the panel's object handler. Taps and keys as a user's select and activate rows as the table's rules say,
// the owner told of each; the selected row's object and the selection marker show on the map; texts are joined,
// capped and wrapped; rows without icon show the empty image; the text column narrows by the scroll bar; no map
// object outlives its row; a refill while icons load leaves nothing behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "maplet/Maplet.h"
#include "mwt/ClassFactory.h"
#include "mwt/Scrollbar.h"
#include "peloxmc/MKeyLocationTable.h"
#include "peloxmc/MMCImageObject.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MPenLocationTable.h"
#include "peloxmc/PeloxMCObjectHandler.h"
#include "platform/os/Clock.h"
#include "support/PainterFixture.h"
#include "PenDialogFixture.h"

namespace {

// The strip "places": ten cells 16 wide, one colour each.
constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF00, CYAN = 0x00FFFF, GREY = 0x808080, GREEN = 0x00C000,
                   RED = 0xFF0000, BLUE = 0x0000FF, BLACK = 0x000000, ORANGE = 0xFF8000, PURPLE = 0x800080;
// Rows 18 high (three lines of 6); the icon column 16 wide, the distance column 20 + 20, the scroll bar 8; the table
// 200 wide.
constexpr int ROW = 18, ICONS = 16, DISTANCES = 40, BAR = 8, TABLE_W = 200;

// The owner of the table: records every selection the table reports.
class PlacesOwner : public MWTComponent {
public:
    struct Report {
        int row;
        int key;
        bool activated;
        bool operator==(const Report& o) const { return row == o.row && key == o.key && activated == o.activated; }
    };
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == MLocationTable::SELECTED_EVENT) {
            reports.push_back({x, y, flag});
            return 1;
        }
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    std::vector<Report> reports;
};

class OwnerFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.lists.PlacesOwner"))
            return new PlacesOwner;
        // The keypad's class, which the pen panel's factory does not make.
        return className.endsWith(u".MKeyLocationTable") ? new MKeyLocationTable : nullptr;
    }
};

void PrintTo(const PlacesOwner::Report& r, std::ostream* os)
{
    *os << "{row " << r.row << ", key " << r.key << (r.activated ? ", activated}" : "}");
}

// The table's skin; tableClass names its class.
std::string placesSkin(const std::string& tableClass)
{
    std::string s = "IMAGE=places\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,9\n"
                    "C_LIST_RESULTS=com.tarnwell.peloxmc," + tableClass + ",#none,0,0,1\nR_LIST_RESULTS=0,0,200,60\n"
                    "LIST_RESULTS_ARGS=LBODY,none,none,none,none,none,LVBAR\nLIST_RESULTS_ROWHEIGHT=6\n"
                    "LIST_RESULTS_COLWIDTH0=16\nLIST_RESULTS_COLWIDTH2=20\nLIST_RESULTS_AVERAGECHARWIDTH=40\n"
                    "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
                    "C_LVBAR=mwt,Scrollbar,#none,0,0,2\nR_LVBAR=8,0,8,0\nLVBAR_ARGS=none,none,LTHUMB,8,V\n"
                    "R_LVBAR_TILE0=128,0,8,8\nR_LTHUMB_TILE0=112,0,8,8\n"
                    "R_EMPTY_S0=48,0,8,8\nR_STAR_S0=64,0,8,8\nPRESHOW=LIST_RESULTS\n";
    // Plain rows white, the selected one yellow with the focus and cyan without.
    const char* looks[][2] = {{"", "0"}, {"_SEL", "16"}, {"_ACT", "32"}};
    for (const auto& look : looks) {
        const std::string text = std::string("LR_REFCELL") + look[0], icon = text + "_IMG";
        s += "C_" + text + "=mwt,LIButton,#none,0,0,2\nR_" + text + "=0,0,0,0\n" + text + "_ARGS=none,none,row\n" +
             text + "_LIPOS=0,0,0,0,0,0,1,0,0,0\nR_" + text + "_TILE0=" + look[1] + ",0,8,8\n";
        s += "C_" + icon + "=mwt,MWTComponent,#none,0,0,2\nR_" + icon + "=0,0,0,0\nR_" + icon + "_TILE0=" + look[1] +
             ",0,8,8\n";
    }
    return s;
}

class MLocationTableTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        ASSERT_TRUE(paintertest::writeLogo(root.file("app/skins/test/places.gif"), 160, 16,
                                           {WHITE, YELLOW, CYAN, GREY, GREEN, RED, BLUE, BLACK, ORANGE, PURPLE}));
        // The panel draws from the same strip: its map objects' images are two of its cells.
        extendSkin("IMAGE=places\nC_OBJECTHANDLER=com.tarnwell.peloxmc,PeloxMCObjectHandler,#none,0,0,1\n"
                   "R_OBJECTHANDLER=0,0,1,1\n"
                   "R_LOC_IMG=80,0,8,8\nR_LOC_IMG_SEL=96,0,12,12\n"
                   "C_PLACES=test.lists,PlacesOwner,places,0,0,3\nR_PLACES=0,100,200,60\n");
        for (const char* strip : {"symNT0.gif", "symNT1.gif"}) {
            std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/peloxmc/resUnified/" + strip, std::ios::binary);
            root.write(std::string("app/resUnified/") + strip,
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    }
    void TearDown() override
    {
        if (app)
            app->registerFactory(&owners, false);
        PenDialogFixture::TearDown();
    }
    // The panel with its map, and the owner with its table of class tableClass, the table holding the focus.
    void open(const std::string& tableClass = "MPenLocationTable")
    {
        root.write("app/skins/test/places.prop", placesSkin(tableClass));
        openApp();
        app->registerFactory(&owners, true);
        openPanel();
        panel->lock();
        panel->root = mapPanel;
        panel->unlock();
        ASSERT_NO_FATAL_FAILURE(showBlankMap());
        panel->lock();
        owner = dynamic_cast<PlacesOwner*>(mapPanel->findCreatedChild(String(u"PLACES"), true));
        table = owner ? dynamic_cast<MLocationTable*>(owner->findCreatedChild(String(u"LIST_RESULTS"), true)) : nullptr;
        if (owner)
            owner->setVisible(true);
        if (table) {
            table->removeAllRows();
            table->requestFocus();
        }
        panel->unlock();
        ASSERT_NE(nullptr, table);
        show();
    }
    // Rows of the names, each at a map point of the visible map (panel points along y = 30), icons as given.
    void fill(const std::vector<const char16_t*>& names)
    {
        panel->lock();
        table->removeAllRows();
        for (size_t i = 0; i < names.size(); ++i) {
            const Point at = mapPointAt(30 + 40 * static_cast<int>(i % 4), 30);
            table->addRow(String(names[i]), String(u"5"), at.x, at.y, nullptr, nullptr);
        }
        table->select(0, MLocationTable::MODE_SILENT, true);
        panel->unlock();
        owner->reports.clear();
        show();
    }
    // A tap on row's text cell.
    void tapRow(int row) { tap(table, ICONS + 20, row * ROW + ROW / 2); }
    PeloxMCObjectHandler* handler() { return table->getObjectHandler(); }
    // The pixels of an area of the table that are neither white nor yellow: the rows' words.
    int ink(int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += inTable(i, j) != WHITE && inTable(i, j) != YELLOW ? 1 : 0;
        return n;
    }
    // The colour at a point of the table.
    uint32_t inTable(int x, int y) { return colourAt(panelX(table, x), panelY(table, y)); }
    // The colour at the panel point of a row's map place.
    uint32_t onMap(int row)
    {
        int x = 0, y = 0;
        table->mapPoint(row, x, y);
        MapTransform* view = canvas()->getMapView();
        int sx = 0, sy = 0;
        view->mapToScreen(x, y, 0, sx, sy);
        delete view;
        return colourAt(mapPanel->canvasRect.x + sx, mapPanel->canvasRect.y + sy);
    }
    // The map drawn again, its objects over it, on the screen.
    void showMap()
    {
        canvas()->repaint(nullptr);
        settleCanvas();
        show();
    }

    OwnerFactory owners;
    PlacesOwner* owner = nullptr;
    MLocationTable* table = nullptr;
};

// One user step on the table.
struct Step {
    enum Kind { TAP, KEY } kind;
    int value;
};

struct SelectRow {
    const char* name;
    // Armed before the steps.
    bool armed;
    std::vector<Step> steps;
    std::vector<PlacesOwner::Report> reports;
    int selected;
    bool armedAfter;
};

class MLocationTableSelectTest : public MLocationTableTest, public ::testing::WithParamInterface<SelectRow> {};

TEST_P(MLocationTableSelectTest, TapsAndKeysSelectAndActivateAsTheTableSays)
{
    const SelectRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    fill({u"Alder", u"Birch", u"Cedar"});
    if (row.armed) {
        panel->lock();
        table->arm();
        panel->unlock();
    }
    for (const Step& s : row.steps) {
        if (s.kind == Step::TAP)
            tapRow(s.value);
        else
            pressKey(s.value);
    }
    EXPECT_EQ(row.reports, owner->reports);
    EXPECT_EQ(row.selected, table->getSelected());
    EXPECT_EQ(row.armedAfter, table->isArmed());
}

constexpr int VK_UP = plat::KEY_UP, VK_DOWN = plat::KEY_DOWN, VK_RETURN = plat::KEY_RETURN;
constexpr int UP = 1004, DOWN = 1005, ENTER = 13;

INSTANTIATE_TEST_SUITE_P(
    Rows, MLocationTableSelectTest,
    ::testing::Values(
        SelectRow{"ATapOnAnotherRowActivatesIt", false, {{Step::TAP, 2}}, {{2, 0, true}}, 2, false},
        SelectRow{"ATapOnTheSelectedRowArmsWithoutTelling", false, {{Step::TAP, 0}}, {}, 0, true},
        SelectRow{"ASecondTapOnTheSelectedRowActivatesIt", false, {{Step::TAP, 0}, {Step::TAP, 0}}, {{0, 0, true}},
                  0, false},
        SelectRow{"TheArrowsMoveAndArmThenEnterActivates", false, {{Step::KEY, VK_DOWN}, {Step::KEY, VK_RETURN}},
                  {{1, DOWN, false}, {1, ENTER, true}}, 1, false},
        SelectRow{"EnterOnAnUnarmedTableArmsFirst", false, {{Step::KEY, VK_RETURN}, {Step::KEY, VK_RETURN}},
                  {{0, ENTER, true}}, 0, false},
        SelectRow{"UpOnTheFirstRowChangesNothing", true, {{Step::KEY, VK_UP}}, {}, 0, true},
        SelectRow{"DownOnTheLastRowChangesNothing", false,
                  {{Step::KEY, VK_DOWN}, {Step::KEY, VK_DOWN}, {Step::KEY, VK_DOWN}},
                  {{1, DOWN, false}, {2, DOWN, false}}, 2, true}),
    [](const ::testing::TestParamInfo<SelectRow>& info) { return info.param.name; });

struct ModeRow {
    const char* name;
    bool armed;
    // The row selected, from row 0.
    int row;
    int mode;
    bool told;
    bool activated;
    bool armedAfter;
};

class MLocationTableModeTest : public MLocationTableTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(MLocationTableModeTest, TheModesTellTheOwnerAndArmAsTheySay)
{
    const ModeRow& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    fill({u"Alder", u"Birch"});
    panel->lock();
    if (r.armed)
        table->arm();
    table->select(r.row, r.mode, true);
    panel->unlock();
    EXPECT_EQ(r.told ? 1u : 0u, owner->reports.size());
    if (r.told && !owner->reports.empty())
        EXPECT_EQ(r.activated, owner->reports[0].activated);
    EXPECT_EQ(r.row, table->getSelected());
    EXPECT_EQ(r.armedAfter, table->isArmed());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MLocationTableModeTest,
    ::testing::Values(ModeRow{"SilentTellsNothing", false, 1, MLocationTable::MODE_SILENT, false, false, false},
                      ModeRow{"MovedTellsAndArms", false, 1, MLocationTable::MODE_MOVED, true, false, true},
                      ModeRow{"ActivatedOnAnotherRowTells", false, 1, MLocationTable::MODE_ACTIVATED, true, true,
                              false},
                      ModeRow{"ActivatedAgainUnarmedOnlyArms", false, 0, MLocationTable::MODE_ACTIVATED, false,
                              false, true},
                      ModeRow{"ActivatedAgainArmedTellsAndDisarms", true, 0, MLocationTable::MODE_ACTIVATED, true,
                              true, false}),
    [](const ::testing::TestParamInfo<ModeRow>& info) { return info.param.name; });

struct TextRow {
    const char* name;
    const char16_t* given;
    const char16_t* shown;
};

class MLocationTableTextTest : public ::testing::TestWithParam<TextRow> {};

// Texts as rows show them: lines and parts joined by ", ", a separator with nothing after it gone.
TEST_P(MLocationTableTextTest, TheTextIsShownJoined)
{
    EXPECT_EQ(std::u16string(GetParam().shown),
              std::u16string(MLocationTable::shownText(String(GetParam().given)).c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MLocationTableTextTest,
    ::testing::Values(TextRow{"TwoLinesEndingInALineFeed", u"Oak Lane 4\nSpringfield\n", u"Oak Lane 4, Springfield"},
                      TextRow{"ANameWithoutCity", u"Market Street 12, ", u"Market Street 12"},
                      TextRow{"AnEmptyPartBetween", u"Mill, , Bay", u"Mill, Bay"},
                      TextRow{"AnEmptyFirstLine", u"\nHarbour ", u"Harbour"},
                      TextRow{"ACommaInsideAWord", u"12,5 km, Bay", u"12,5 km, Bay"},
                      TextRow{"BlanksAroundParts", u"  Opera ,  Springs  ", u"Opera, Springs"},
                      TextRow{"Nothing", u" ,\n ", u""}),
    [](const ::testing::TestParamInfo<TextRow>& info) { return info.param.name; });

// Two lines ending in a line feed become one line when they fit the column; a long text is capped and wrapped to
// the text column, and drawn inside its cell only.
TEST_F(MLocationTableTest, TextsAreJoinedCappedAndWrappedToTheTextColumn)
{
    ASSERT_NO_FATAL_FAILURE(open());
    std::u16string longWord(400, u'W');
    panel->lock();
    table->addRow(String(u"Oak\nBay\n"), String(u"12 km"), 0, 0, nullptr, nullptr);
    table->addRow(String(longWord.c_str()), String(), 0, 0, nullptr, nullptr);
    table->addRow(String(u"Harbour Avenue 3, Old Town, Springfield West"), String(), 0, 0, nullptr, nullptr);
    panel->unlock();
    show();
    EXPECT_EQ(u"Oak, Bay", std::u16string(table->linesAt(0).c_str()));
    EXPECT_EQ(MLocationTable::MAX_TEXT, table->textAt(1).length()) << "capped";
    // The text column holds (200 - 16 - 40) / (40 / 7.8) = 28 characters a line: broken after blanks.
    EXPECT_EQ(u"Harbour Avenue 3, Old Town,\nSpringfield West", std::u16string(table->linesAt(2).c_str()));
    EXPECT_EQ(3, table->getLinesPerRow()) << "two lines fit the three of a row";
    // The word has no break: one line, cut at its cell's edge; the distance column of its row stays empty.
    EXPECT_GT(ink(ICONS, ROW, TABLE_W - ICONS - DISTANCES, ROW), 20) << "its letters in the text column";
    EXPECT_EQ(0, ink(TABLE_W - DISTANCES, ROW, DISTANCES, ROW)) << "nothing of it in the distance column";
    EXPECT_GT(ink(TABLE_W - DISTANCES, 0, DISTANCES, ROW), 10) << "the first row's distance";
}

// Icons: rows without one show the empty image, rows with a key their image, a key the skin lacks the empty image
// too, in any mix; a symbol icon with no symbol shows the empty image and is waited for by nobody.
TEST_F(MLocationTableTest, RowsWithoutIconShowTheEmptyImageBesideRowsWithTheirImage)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const String star(u"STAR"), missing(u"MISSING");
    struct Mix {
        const char* name;
        // Per row: a key, or none; a symbol icon without symbol where noSymbol is set.
        std::vector<const String*> keys;
        int noSymbol;
        std::vector<uint32_t> icons;
    } mixes[] = {{"none, key, no symbol", {nullptr, &star, nullptr}, 2, {GREY, GREEN, GREY}},
                 {"missing key, key, none", {&missing, &star, nullptr}, -1, {GREY, GREEN, GREY}},
                 {"key, none, key", {&star, nullptr, &star}, -1, {GREEN, GREY, GREEN}}};
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.name);
        panel->lock();
        table->removeAllRows();
        for (size_t i = 0; i < mix.keys.size(); ++i) {
            MMCLocation* icon = nullptr;
            if (static_cast<int>(i) == mix.noSymbol) {
                icon = new MMCLocation;
                icon->symbol = -1;
            }
            table->addRow(String(u"Place"), String(), 0, 0, mix.keys[i], icon);
        }
        table->select(1, MLocationTable::MODE_SILENT, false);
        panel->unlock();
        show();
        EXPECT_FALSE(table->isWaitingForIcons());
        for (size_t i = 0; i < mix.icons.size(); ++i)
            EXPECT_EQ(mix.icons[i], inTable(ICONS / 2, static_cast<int>(i) * ROW + ROW / 2)) << "row " << i;
        // Around the icons, the rows' own looks: white, the selected row yellow.
        EXPECT_EQ(WHITE, inTable(1, ROW / 2));
        EXPECT_EQ(YELLOW, inTable(1, ROW + ROW / 2));
    }
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_LOCATION_ICONS_PNG", root.file("location-icons.png")));
}

// The text column is the table less the icon and distance columns, and less the scroll bar exactly while it shows.
TEST_F(MLocationTableTest, TheTextColumnNarrowsByTheScrollBarWhileItShows)
{
    ASSERT_NO_FATAL_FAILURE(open());
    fill({u"Alder", u"Birch", u"Cedar"});
    ASSERT_NE(nullptr, table->verticalScrollbar);
    EXPECT_FALSE(table->verticalScrollbar->isVisible()) << "three rows fit";
    const int wide = table->getColumnWidth(1);
    EXPECT_EQ(TABLE_W - ICONS - DISTANCES, wide);
    fill({u"Alder", u"Birch", u"Cedar", u"Dogwood", u"Elm"});
    EXPECT_TRUE(table->verticalScrollbar->isVisible());
    EXPECT_EQ(wide - BAR, table->getColumnWidth(1));
    EXPECT_EQ(ICONS, table->getColumnWidth(0));
    EXPECT_EQ(DISTANCES, table->getColumnWidth(2));
    fill({u"Alder"});
    EXPECT_EQ(wide, table->getColumnWidth(1)) << "the bar gone, the column whole again";
}

// The rows' map objects on the map: the selected row's in the selected image with the selection marker on it, the
// others in the plain image; the marker moves with the selection.
TEST_F(MLocationTableTest, EachRowsMapObjectFollowsTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(open());
    fill({u"Alder", u"Birch", u"Cedar"});
    ASSERT_NE(nullptr, handler());
    EXPECT_EQ(4, handler()->count()) << "three rows and the marker";
    showMap();
    EXPECT_EQ(BLUE, onMap(0)) << "the selected place";
    EXPECT_EQ(RED, onMap(1));
    EXPECT_EQ(RED, onMap(2));
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_LOCATION_MAP_PNG", root.file("location-map.png")));
    pressKey(VK_DOWN);
    pressKey(VK_DOWN);
    showMap();
    EXPECT_EQ(RED, onMap(0));
    EXPECT_EQ(BLUE, onMap(2)) << "the selection moved there";
    MMCImageObject* chosen = table->getSelectedObject();
    ASSERT_NE(nullptr, chosen);
    EXPECT_EQ(table->objectIdAt(2), chosen->number);
    MMCImageObject* marker = handler()->get(table->selectionMarkerId());
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ(chosen->x, marker->x);
    EXPECT_EQ(chosen->y, marker->y);
    EXPECT_EQ(chosen->image, marker->image);
}

// No map object outlives its row: a refill, the rows removed, and the table gone each leave the map with the objects
// of the rows that are there, and none else.
TEST_F(MLocationTableTest, NoMapObjectOutlivesItsRow)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const int before = canvasObjects();
    fill({u"Alder", u"Birch", u"Cedar"});
    EXPECT_EQ(before + 4, canvasObjects()) << "three rows and the marker";
    fill({u"Dogwood"});
    EXPECT_EQ(before + 2, canvasObjects()) << "refilled";
    panel->lock();
    table->removeAllRows();
    panel->unlock();
    EXPECT_EQ(before, canvasObjects()) << "emptied";
    EXPECT_EQ(0, handler()->count());
    fill({u"Elm", u"Fir"});
    EXPECT_EQ(before + 3, canvasObjects());
    PeloxMCObjectHandler* objects = handler();
    panel->lock();
    mapPanel->deleteChild(owner);
    panel->unlock();
    owner = nullptr;
    table = nullptr;
    pump();
    EXPECT_EQ(before, canvasObjects()) << "the table gone";
    EXPECT_EQ(0, objects->count());
}

TEST_F(MLocationTableTest, SortingByNameMovesWholeRows)
{
    ASSERT_NO_FATAL_FAILURE(open());
    fill({u"elm", u"Oak", u"Birch", u"Oak"});
    const int oakFirst = table->objectIdAt(1), oakSecond = table->objectIdAt(3);
    panel->lock();
    table->sortByName();
    panel->unlock();
    std::vector<std::u16string> texts;
    for (int i = 0; i < table->getRowCount(); ++i)
        texts.emplace_back(table->textAt(i).c_str());
    EXPECT_EQ((std::vector<std::u16string>{u"Birch", u"Oak", u"Oak", u"elm"}), texts) << "code units: capitals first";
    EXPECT_EQ(oakFirst, table->objectIdAt(1)) << "equal texts keep their order, each with its map object";
    EXPECT_EQ(oakSecond, table->objectIdAt(2));
}

// The keypad's table: a row before the first is no selection; the selection, its marker and the owner stay.
TEST_F(MLocationTableTest, TheKeypadTableIgnoresARowBeforeTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(open("MKeyLocationTable"));
    ASSERT_NE(nullptr, dynamic_cast<MKeyLocationTable*>(table));
    fill({u"Alder", u"Birch"});
    panel->lock();
    table->select(1, MLocationTable::MODE_SILENT, true);
    panel->unlock();
    MMCImageObject* marker = handler()->get(table->selectionMarkerId());
    ASSERT_NE(nullptr, marker);
    const int markerX = marker->x;
    owner->reports.clear();
    panel->lock();
    table->select(-1, MLocationTable::MODE_ACTIVATED, true);
    panel->unlock();
    EXPECT_EQ(1, table->getSelected());
    EXPECT_EQ(markerX, handler()->get(table->selectionMarkerId())->x);
    EXPECT_TRUE(owner->reports.empty());
}

// Refilled over and over while the icons of the rows load on the trigger's thread: the wait lets go of every row
// that goes, and the rows that stay get their icons.
TEST_F(MLocationTableTest, ARefillWhileIconsLoadLeavesNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(open());
    for (int round = 0; round < 20; ++round) {
        panel->lock();
        table->removeAllRows();
        // Strips 0 and 1 are among the resources, strip 5 is not.
        for (int symbol : {3, 12, 57, round % 20}) {
            MMCLocation* item = new MMCLocation;
            item->symbol = static_cast<int16_t>(symbol);
            table->addRow(String(u"Place"), String(), 0, 0, nullptr, item);
        }
        panel->unlock();
        pump();
    }
    EXPECT_TRUE(table->isWaitingForIcons()) << "strip 5 never comes";
    // Strips 0 and 1 are in the map's cache before the wait gives up.
    ASSERT_TRUE(within5s([&] {
        pump();
        Maplet* maplet = mapPanel->maplet;
        return maplet->getResourceImage(String(u"resUnified\\symNT0"), nullptr, false, 0, 10) &&
               maplet->getResourceImage(String(u"resUnified\\symNT1"), nullptr, false, 0, 10);
    }));
    plat::TestClock::advance(MMCSymbolLoader::LIMIT + 1);
    ASSERT_TRUE(within5s([&] {
        pump();
        panel->lock();
        const bool over = !table->isWaitingForIcons();
        panel->unlock();
        return over;
    }));
    EXPECT_NE(nullptr, table->iconAt(0)->image);
    EXPECT_EQ(nullptr, table->iconAt(2)->image);
}

} // namespace
