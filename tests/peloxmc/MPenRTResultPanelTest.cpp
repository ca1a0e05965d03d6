// The route result dialog in the result area, opened by the pen panel with a route answer of the scripted map
// service: its table made by the panel's class factory and filled with the steps (in miles when the settings say
// so), the same route keeping its selection and a new one starting at the first row, a tapped row moving the map to
// its step, the close button and Escape storing the selected row and reporting the close, the arrows switching to
// the neighbouring list, and clearing.
#include "peloxmc/MPenRTResultPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mwt/Label.h"
#include "mwt/MwtClassIds.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutePoints.h"
#include "pelox/RouteSegments.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/MPenResultPanel.h"
#include "peloxmc/MPenRouteDescriptionTable.h"
#include "peloxmc/RTResultSkin.h"
#include "peloxmc/RouteMapFixture.h"
#include "peloxmc/RoutePainter.h"
#include "peloxmc/UIRouting.h"
#include "platform/display/InputEvent.h"
#include "platform/ui/WindowSystem.h"
#include "support/ScreenWindow.h"

namespace {

namespace ar = answerrecords;

std::u16string text(const String& s) { return s.c_str(); }

// The routing command as the panel keeps it, with the codes the dialog reported.
class RecordingRouting : public UIRouting {
public:
    explicit RecordingRouting(MMCPanel* panel) : UIRouting(panel, true) {}
    int handleEvent(int code, MWORD argument, MWTComponent* dialog) override
    {
        reports.push_back({code, static_cast<int>(argument)});
        return UIRouting::handleEvent(code, argument, dialog);
    }
    std::vector<std::pair<int, int>> reports;
};

ar::RouteStep step(int length, int duration, int turn, const char16_t* instruction)
{
    ar::RouteStep s;
    s.length = length;
    s.duration = duration;
    s.turn = turn;
    s.instruction = instruction;
    s.properties = {{u"NodeTypeAsInt", u"0"}};
    return s;
}

bool near(uint32_t colour, uint32_t expected)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(colour >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > 24)
            return false;
    return true;
}

class MPenRTResultPanelTest : public RouteMapFixture {
protected:
    void SetUp() override
    {
        RouteMapFixture::SetUp();
        root.write("app/skins/test/resultarea.prop", rtresultskin::AREA);
        root.write("app/skins/test/rtresult.prop", std::string(rtresultskin::DIALOG) + dialogLines());
        openClientPanel(std::string(rtresultskin::PANEL_LINES) + panelLines());
        showBlankMap();
        routing = new RecordingRouting(pen());
    }
    void TearDown() override
    {
        if (painter) {
            panel->lock();
            painter->setRoute(nullptr);
            panel->unlock();
            pen()->painter = nullptr;
        }
        RouteMapFixture::TearDown();
        delete routing;
    }
    // A route answer of the service, made the current one: four steps along the points (map units), the second a
    // left turn.
    RouteAnswer* route(const char16_t* id, std::vector<std::pair<int, int>> at)
    {
        const MGeneric* response = routeResponse(id, std::move(at));
        RouteAnswer* answer = new RouteAnswer(nullptr, response, RoutingHandler::routeRecord(response));
        pen()->getServiceContext()->setRouteAnswer(answer);
        return answer;
    }
    // A new answer of the route in the place of freed, as the allocator may hand its memory out again; the context
    // still holds that address, now the new answer's.
    RouteAnswer* routeInPlaceOf(RouteAnswer* freed, const char16_t* id, std::vector<std::pair<int, int>> at)
    {
        const MGeneric* response = routeResponse(id, std::move(at));
        freed->~RouteAnswer();
        return new (freed) RouteAnswer(nullptr, response, RoutingHandler::routeRecord(response));
    }
    const MGeneric* routeResponse(const char16_t* id, std::vector<std::pair<int, int>> at)
    {
        std::vector<ar::RouteStep> steps{step(100, 70, 0, u"Head north"), step(250, 3500, -90, u"Turn left"),
                                         step(50, 30, 0, u"Keep on"), step(40, 20, 0, u"Arrive")};
        steps.resize(at.size(), step(10, 10, 0, u"Go on"));
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i].longitude = map()->xToWorld(at[i].first);
            steps[i].latitude = map()->yToWorld(at[i].second);
            steps[i].points = {{static_cast<double>(at[i].first), static_cast<double>(at[i].second)}};
        }
        return decodedResponse(ar::routeResponse(id, steps, false));
    }
    RouteAnswer* route() { return route(u"R-1", {{1000, 1000}, {1400, 1200}, {1800, 1200}, {2000, 1600}}); }
    // The panel's opening of the description with the current route, as the route command asks it.
    MPenRTResultPanel* open()
    {
        panel->lock();
        MWTComponent* made = pen()->createResultPanelDlg(routing, String(u"RTRESULT"));
        dialog = dynamic_cast<MPenRTResultPanel*>(made);
        if (dialog)
            dialog->setContent(pen()->getServiceContext()->getRouteAnswer());
        panel->unlock();
        show();
        return dialog;
    }
    MRouteDescriptionTable* table() { return dialog->getTable(); }
    // Further lines of the panel's and of the dialog's skin.
    virtual std::string panelLines() { return ""; }
    virtual std::string dialogLines() { return ""; }
    std::u16string distanceLine()
    {
        Label* label = dynamic_cast<Label*>(dialog->findChild(String(u"LBL_DIST")));
        return label && label->lineCount() ? text(label->lineAt(0)) : u"";
    }
    void key(int virtualKey)
    {
        plat::injectKey(virtualKey, true);
        plat::injectKey(virtualKey, false);
        pump();
    }
    // A point of the dialog's table, in panel coordinates.
    void tapTable(int x, int y)
    {
        const int tx = dialog->parent->bounds.x + dialog->bounds.x + table()->bounds.x + x;
        const int ty = dialog->parent->bounds.y + dialog->bounds.y + table()->bounds.y + y;
        stylus(plat::InputEvent::STYLUS_DOWN, tx, ty);
        stylus(plat::InputEvent::STYLUS_UP, tx, ty);
    }
    void select(int row)
    {
        panel->lock();
        table()->selectRow(row, MRouteDescriptionTable::SELECT_ONLY, true);
        panel->unlock();
    }

    RecordingRouting* routing = nullptr;
    MPenRTResultPanel* dialog = nullptr;
    // The panel's own route painter, once a test draws the route.
    RoutePainter* painter = nullptr;
};

TEST_F(MPenRTResultPanelTest, TheFactoryMakesTheCacheableDialogAndItsTable)
{
    std::unique_ptr<Object> made(pen()->createInstance(String(u"com.tarnwell.peloxmc.MPenRTResultPanel")));
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->instanceof(OID_MPENRTRESULTPANEL));
    EXPECT_TRUE(made->instanceof(OID_MCDIALOG));
    EXPECT_TRUE(dynamic_cast<MPenRTResultPanel*>(made.get())->cacheable);
    std::unique_ptr<Object> table(pen()->createInstance(String(u"com.tarnwell.peloxmc.MPenRouteDescriptionTable")));
    ASSERT_NE(nullptr, dynamic_cast<MPenRouteDescriptionTable*>(table.get()));
    EXPECT_TRUE(table->instanceof(OID_LISTBASE));
}

TEST_F(MPenRTResultPanelTest, TheRoutesStepsFillTheTableWithTheSkinsTextsAndTheFirstRowSelected)
{
    route();
    ASSERT_NE(nullptr, open());
    ASSERT_NE(nullptr, dynamic_cast<MPenRouteDescriptionTable*>(table()));
    EXPECT_EQ(routing, dialog->ui);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(4, table()->getRowCount());
    EXPECT_EQ(u"Head north", text(table()->instructionAt(0)));
    EXPECT_EQ(u"350m / 59min", text(table()->distanceAt(1)));
    EXPECT_EQ(0, table()->getSelectedRow());
    EXPECT_EQ(u"Route 440m / 1h 0min", distanceLine()) << "the intro text and the whole route in the label";
    EXPECT_EQ(table(), mapPanel->skinRP->focusOwner) << "the table has the focus";
    // Text column 200 - 20 - 60 = 120 pixels at the skin's 6 pixels a character: the distance column shows.
    EXPECT_EQ(60, table()->getColumnsWidth(0, 2, 1));

    key(plat::KEY_DOWN);
    EXPECT_EQ(u"Then 350m / 59min", distanceLine()) << "the step's text before its distance";
    // The map keeps the panel's height less the result area.
    EXPECT_EQ(160 - 90, pen()->getMapHeight() + (pen()->getMenuButton() ? pen()->getMenuButton()->bounds.height : 0));
}

TEST_F(MPenRTResultPanelTest, InMilesTheDistancesAreWrittenInMilesAndYards)
{
    ClientConfig config;
    config.setScaleUnit(MPenRTResultPanel::UNIT_MILES);
    route();
    panel->lock();
    auto* made = dynamic_cast<MPenRTResultPanel*>(pen()->createResultPanelDlg(routing, String(u"RTRESULT")));
    if (made) {
        made->config = &config;
        made->setContent(pen()->getServiceContext()->getRouteAnswer());
    }
    panel->unlock();
    ASSERT_NE(nullptr, made);
    dialog = made;
    EXPECT_FALSE(table()->metric);
    EXPECT_EQ(u"383yd / 59min", text(table()->distanceAt(1)));
    EXPECT_EQ(u"Route 481yd / 1h 0min", distanceLine());
}

struct AgainRow {
    const char* name;
    enum { SAME, NEW, NEW_IN_OLD_PLACE } again;
    int rowsAfter;
    int selectedAfter;
};

class RouteAgainTest : public MPenRTResultPanelTest, public ::testing::WithParamInterface<AgainRow> {};

TEST_P(RouteAgainTest, TheSameRouteKeepsItsSelectionANewOneStartsAtTheFirstRow)
{
    const AgainRow& row = GetParam();
    RouteAnswer* first = route();
    ASSERT_NE(nullptr, open());
    select(2);
    const std::vector<std::pair<int, int>> second{{1000, 1000}, {1500, 1500}, {1700, 1500}};
    RouteAnswer* again = row.again == AgainRow::SAME ? first
                         : row.again == AgainRow::NEW ? route(u"R-2", second)
                                                      : routeInPlaceOf(first, u"R-2", second);
    panel->lock();
    dialog->setRoute(again);
    panel->unlock();
    EXPECT_EQ(again, dialog->getShownRoute());
    EXPECT_EQ(row.rowsAfter, table()->getRowCount());
    EXPECT_EQ(row.selectedAfter, table()->getSelectedRow());
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteAgainTest,
                         ::testing::Values(AgainRow{"SameRoute", AgainRow::SAME, 4, 2},
                                           AgainRow{"NewRoute", AgainRow::NEW, 3, 0},
                                           AgainRow{"NewRouteInTheOldOnesPlace", AgainRow::NEW_IN_OLD_PLACE, 3, 0}),
                         [](const ::testing::TestParamInfo<AgainRow>& info) { return info.param.name; });

// The route drawn above the result area; a tap on the third row hands its step to the command, which shows the
// stretch to the next step's point.
TEST_F(MPenRTResultPanelTest, ATappedRowMovesTheMapToItsStep)
{
    RouteAnswer* answer = route();
    painter = dynamic_cast<RoutePainter*>(mapPanel->findChild(String(u"ROUTE_PAINTER")));
    ASSERT_NE(nullptr, painter);
    panel->lock();
    painter->setRoute(answer->getCoordinates());
    panel->unlock();
    pen()->painter = painter;
    ASSERT_NE(nullptr, open());
    const int rowHeight = table()->getRowsHeight(0, 0, 1);
    ASSERT_EQ(30, rowHeight);

    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    tapTable(100, 5);
    EXPECT_EQ(0, table()->getSelectedRow()) << "a tap on the selected row shows the whole route, no step";
    tapTable(100, rowHeight + 5);
    EXPECT_EQ(1, table()->getSelectedRow());
    ASSERT_FALSE(routing->reports.empty());
    EXPECT_EQ(std::make_pair(UIRouting::EVENT_SEGMENT, 1), routing->reports.back());
    std::unique_ptr<MapTransform> after = viewAfterChange(*before);
    // The second step's point (1400, 1200) to the third's (1800, 1200) fills the view.
    EXPECT_NEAR(1600, after->centerX, 4);
    EXPECT_NEAR(1200, after->centerY, 4);
    settleCanvas();
    show();

    const Rectangle& c = mapPanel->canvasRect;
    int x = 0, y = 0;
    after->mapToScreen(1500, 1200, 0, x, y);
    EXPECT_TRUE(near(colourAt(c.x + x, c.y + y), 0xFF0000)) << "the route line through the step";
    const int tableTop = 70 + 16 + 14;
    EXPECT_TRUE(near(colourAt(10, tableTop + rowHeight + 15), 0x0000FF)) << "the left turn's icon";
    EXPECT_TRUE(near(colourAt(150, tableTop + rowHeight + 25), 0x787800)) << "the selected row";
    EXPECT_TRUE(near(colourAt(150, tableTop + 25), 0x00F000)) << "the first row";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_RTRESULT_PNG", root.file("rtresult.png")));
}

// The description's look at the screen's resolution and with the appended column: on a skin for the normal screen
// shown at 192 dots per inch the rows, the words and the turn icons are twice as large; the appended column holds
// each step's number at the rows' right.
struct LookRow {
    const char* name;
    int dpi;
    bool appended;
};

class RouteLookTest : public MPenRTResultPanelTest, public ::testing::WithParamInterface<LookRow> {
protected:
    // The result area over the whole panel, the table 130 high: two rows even at twice the size.
    std::string panelLines() override
    {
        return "SCREEN_DPI=" + std::to_string(GetParam().dpi) + "\nR_RESULTPANEL=0,0,200,160\nR_RTRESULT=0,16,200,144\n";
    }
    std::string dialogLines() override
    {
        return std::string("R_LIST_RESULTS=0,14,200,130\n") +
               (GetParam().appended ? "APPEND_COLUMN=1\nLIST_RESULTS_PIXELWIDTH_COL3=16\n" : "");
    }
    // The rows of the area (panel coordinates) that hold a pixel darker than the rows' backgrounds.
    int inkRows(int x, int y, int w, int h)
    {
        int rows = 0;
        for (int j = y; j < y + h; ++j) {
            bool ink = false;
            for (int i = x; i < x + w && !ink; ++i) {
                const uint32_t c = colourAt(i, j);
                ink = ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 200;
            }
            rows += ink ? 1 : 0;
        }
        return rows;
    }
};

TEST_P(RouteLookTest, TheTableScalesWithTheScreenAndShowsTheAppendedColumn)
{
    const LookRow& look = GetParam();
    const int scale = look.dpi > 190 ? 2 : 1;
    route();
    ASSERT_NE(nullptr, open());
    EXPECT_EQ(scale, table()->getScale());
    EXPECT_EQ(look.appended, table()->hasAppendColumn());
    EXPECT_EQ(look.appended ? 4 : 3, table()->getColumnCount());
    EXPECT_EQ(30 * scale, table()->getRowsHeight(0, 0, 1)) << "three lines of 10, at the scale";
    EXPECT_EQ(20 * scale, table()->getColumnWidth(0));
    show();
    const int left = dialog->parent->bounds.x + dialog->bounds.x + table()->bounds.x;
    const int top = dialog->parent->bounds.y + dialog->bounds.y + table()->bounds.y;
    // The left turn's icon (8 square in the skin) in the middle of the second row's icon cell: 6 pixels off its
    // middle lies inside it only at twice its size.
    const int iconX = left + 10 * scale, iconY = top + 30 * scale + 15 * scale;
    EXPECT_TRUE(near(colourAt(iconX, iconY), 0x0000FF)) << "the icon's middle";
    EXPECT_EQ(scale == 2, near(colourAt(iconX + 6, iconY + 6), 0x0000FF)) << "the icon's size";
    // The first row's words: their letters twice as high.
    const int letters = inkRows(left + 20 * scale + 2, top, 60, 30 * scale);
    EXPECT_GE(letters, scale == 2 ? 12 : 6);
    EXPECT_LE(letters, scale == 2 ? 24 : 11);
    // The step numbers at the rows' right.
    if (look.appended) {
        const int right = left + table()->bounds.width - 16 * scale;
        EXPECT_GT(inkRows(right, top + 30 * scale, 16 * scale, 30 * scale), 4) << "the second row's number";
        EXPECT_EQ(u"2", text(table()->numberAt(1)));
    }
    const std::string shot = std::string("rtresult-") + look.name + ".png";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_RTRESULT_LOOK_PNG", root.file(shot)));
}

INSTANTIATE_TEST_SUITE_P(Looks, RouteLookTest,
                         ::testing::Values(LookRow{"Normal", 96, false}, LookRow{"High", 192, false},
                                           LookRow{"NormalAppended", 96, true}, LookRow{"HighAppended", 192, true}),
                         [](const ::testing::TestParamInfo<LookRow>& info) { return info.param.name; });

struct CloseRow {
    const char* name;
    bool byButton;
};

class CloseTest : public MPenRTResultPanelTest, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(CloseTest, ClosingStoresTheSelectedRowAndReportsTheClose)
{
    route();
    ASSERT_NE(nullptr, open());
    key(plat::KEY_DOWN);
    key(plat::KEY_DOWN);
    ASSERT_EQ(2, table()->getSelectedRow());
    pen()->routeDescriptionRow = -1;
    routing->reports.clear();
    if (GetParam().byButton) {
        MWTComponent* close = dialog->findChild(String(u"BTN_CLOSE"));
        ASSERT_NE(nullptr, close);
        const int x = dialog->parent->bounds.x + dialog->bounds.x + close->bounds.x + 5;
        const int y = dialog->parent->bounds.y + dialog->bounds.y + close->bounds.y + 5;
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
    } else {
        key(plat::KEY_ESCAPE);
    }
    EXPECT_EQ(2, pen()->routeDescriptionRow);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{MPenRTResultPanel::CODE_CLOSE, 0}}), routing->reports);
    EXPECT_FALSE(dialog->isVisible()) << "the command closed it";
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest, ::testing::Values(CloseRow{"CloseButton", true}, CloseRow{"Escape", false}),
                         [](const ::testing::TestParamInfo<CloseRow>& info) { return info.param.name; });

TEST_F(MPenRTResultPanelTest, TheArrowsSwitchToTheNeighbouringList)
{
    route();
    ASSERT_NE(nullptr, open());
    pen()->calls.clear();
    key(plat::KEY_RIGHT);
    const std::vector<std::string> names = pen()->calls.names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ("showMyLocations", names.front()) << "right wraps to my places";
}

TEST_F(MPenRTResultPanelTest, ClearingEmptiesTheTableAndTheSameRouteFillsItAgain)
{
    RouteAnswer* answer = route();
    ASSERT_NE(nullptr, open());
    panel->lock();
    dialog->clearRoute();
    panel->unlock();
    EXPECT_EQ(0, table()->getRowCount());
    panel->lock();
    dialog->setRoute(answer);
    panel->unlock();
    EXPECT_EQ(4, table()->getRowCount());
}

} // namespace
