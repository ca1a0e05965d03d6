// The route description table over the current route answer: running distance and time texts, turn and node icons,
// instructions wrapped for the text column, the distance column hidden when the text column is narrow, the keys
// (down on the last row consumed, Enter on the selected row showing the whole route once), the info label's
// summary, and the table on the screen with its icons and the selected row.
#include "peloxmc/MRouteDescriptionTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mawt/Event.h"
#include "mwt/Label.h"
#include "mwt/TablePanel.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutePoints.h"
#include "pelox/RouteSegments.h"
#include "pelox/UnitSystem.h"
#include "peloxmc/RouteMapFixture.h"
#include "peloxmc/RoutePainter.h"
#include "peloxmc/UIRouting.h"
#include "platform/display/InputEvent.h"
#include "platform/ui/WindowSystem.h"
#include "support/ScreenWindow.h"

namespace {

namespace ar = answerrecords;

std::u16string text(const String& s) { return s.c_str(); }

// Records the table's reports: (row, key, activated).
class RowListener : public MWTComponent {
public:
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id != MRouteDescriptionTable::EVENT_ROW)
            return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
        reports.push_back({x, y, flag ? 1 : 0});
        return 1;
    }
    std::vector<std::vector<int>> reports;
};

class FixedPoints : public RoutePoints {
public:
    FixedPoints(std::vector<int> px, std::vector<int> py)
    {
        xs = std::move(px);
        ys = std::move(py);
    }
    void build(VLKPMap*) override { known = true; }
};

ar::RouteStep step(int length, int duration, int turn, const char16_t* node, const char16_t* instruction,
                   std::pair<int, int> at = {1000, 1000})
{
    ar::RouteStep s;
    s.points = {{static_cast<double>(at.first), static_cast<double>(at.second)}};
    s.length = length;
    s.duration = duration;
    s.turn = turn;
    s.instruction = instruction;
    if (node)
        s.properties = {{u"NodeTypeAsInt", node}};
    return s;
}

// The table "RTABLE" (icon column 20, distance column 60, lines of 10) without headers or bars, its cells tiled
// from the panel's strip: green rows, the selected row olive while the table has the focus (else red-brown); icons
// DIR_2 (blue), TYPE_7 and EMPTY; the route painter's line red and 5 pixels wide.
const char* const TABLE_SKIN =
    "RTABLE_ARGS=RTBODY,none,none,none,none,none,none\nC_RTBODY=mwt,TablePanel,#none,5,5,1\nR_RTBODY=0,0,0,0\n"
    "RTABLE_PIXELWIDTH_COL0=20\nRTABLE_PIXELWIDTH_COL2=60\nRTABLE_ROWHEIGHT=10\n"
    "F_LR_REFCELL_FONT=DejaVu Sans,0,9\nF_LR_REFCELL_SEL_FONT=DejaVu Sans,0,9\nF_LR_REFCELL_ACT_FONT=DejaVu Sans,0,9\n"
    "R_LR_REFCELL_TILE0=0,0,8,8\nR_LR_REFCELL_IMG_TILE0=0,0,8,8\n"
    "R_LR_REFCELL_SEL_TILE0=96,0,8,8\nR_LR_REFCELL_SEL_IMG_TILE0=96,0,8,8\n"
    "R_LR_REFCELL_ACT_TILE0=160,0,8,8\nR_LR_REFCELL_ACT_IMG_TILE0=160,0,8,8\n"
    "R_DIR_2_S0=192,0,8,8\nR_TYPE_7_S0=40,0,8,8\nR_EMPTY_S0=160,0,8,8\n"
    "R_ROUTE_PAINTER_RP_COL_ROUTING=0,255,0,0\nROUTE_PAINTER_RP_ADDED_WIDTH=4\nROUTE_PAINTER_RP_DRAW_PHASE=5\n";

class MRouteDescriptionTableTest : public RouteMapFixture {
protected:
    void SetUp() override
    {
        RouteMapFixture::SetUp();
        openClientPanel(TABLE_SKIN);
        showBlankMap();
    }
    void TearDown() override
    {
        if (table) {
            panel->lock();
            mapPanel->removeChild(table);
            delete table;
            panel->unlock();
        }
        RouteMapFixture::TearDown();
    }
    // Segments: the start; a left turn with 59.5 minutes and 350 m run; a node of type 7 at one hour and 400 m; a
    // right turn at a node without an icon.
    RouteAnswer* route()
    {
        const std::pair<int, int> at[] = {{1000, 1000}, {1400, 1200}, {1800, 1200}, {2000, 1600}};
        std::vector<ar::RouteStep> steps{
            step(100, 70, 0, u"0", u"Head north on the long street of the old town centre", at[0]),
            step(250, 3500, -90, u"0", u"Turn left", at[1]), step(50, 30, 0, u"7", u"Pass the roundabout", at[2]),
            step(40, 20, 90, u"3", u"Arrive", at[3])};
        // Each segment starts at its point, given in world units.
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i].longitude = map()->xToWorld(at[i].first);
            steps[i].latitude = map()->yToWorld(at[i].second);
        }
        const MGeneric* response = decodedResponse(ar::routeResponse(u"R-1", steps, false));
        RouteAnswer* answer = new RouteAnswer(nullptr, response, RoutingHandler::routeRecord(response));
        pen()->getServiceContext()->setRouteAnswer(answer);
        return answer;
    }
    void makeTable(int width, int charWidth, int top = 20, int height = 120)
    {
        panel->lock();
        table = new MRouteDescriptionTable;
        table->setName(String(u"RTABLE"));
        table->setLayer(2);
        const String shared(u"#none");
        table->initSkin(mapPanel, &shared);
        table->charWidth = charWidth;
        table->listener = &listener;
        info = new Label;
        table->createdChildren.addElement(info);
        info->initSkin(table, &shared);
        table->infoLabel = info;
        table->prefix = u"Then";
        table->title = u"Route";
        mapPanel->addChild(table, -1);
        table->home.set(0, top, width, height);
        table->setBounds(0, top, width, height);
        table->setVisible(true);
        table->buildRows();
        panel->unlock();
    }
    std::u16string infoText() { return info->lineCount() ? text(info->lineAt(0)) : u""; }
    void key(int virtualKey)
    {
        plat::injectKey(virtualKey, true);
        plat::injectKey(virtualKey, false);
        pump();
    }
    // Puts painter on the pen panel, skinned, drawing route.
    void paintRoute(RoutePainter& painter, RoutePoints* route)
    {
        panel->lock();
        const String shared(u"#none");
        painter.initSkin(mapPanel, &shared);
        painter.setRoute(route);
        panel->unlock();
        pen()->painter = &painter;
    }
    // Takes the painter off the pen panel again.
    void unpaintRoute(RoutePainter& painter)
    {
        panel->lock();
        painter.setRoute(nullptr);
        panel->unlock();
        pen()->painter = nullptr;
    }
    void focusTable()
    {
        panel->lock();
        table->requestFocus();
        panel->unlock();
        pump();
    }

    MRouteDescriptionTable* table = nullptr;
    Label* info = nullptr;
    RowListener listener;
};

struct TimeRow {
    const char* name;
    int metres;
    int seconds;
    bool twoLines;
    const char16_t* expected;
};

class DistanceTimeTest : public ::testing::TestWithParam<TimeRow> {};

TEST_P(DistanceTimeTest, RunningDistanceAndTime)
{
    const TimeRow& row = GetParam();
    EXPECT_EQ(row.expected, text(MRouteDescriptionTable::distanceAndTime(UnitSystem(0), row.metres, row.seconds,
                                                                          row.twoLines)));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DistanceTimeTest,
    ::testing::Values(TimeRow{"FiftyNineMinutes", 350, 59 * 60 + 59, false, u"350m / 59min"},
                      TimeRow{"OneHour", 400, 3600, false, u"400m / 1h 0min"},
                      TimeRow{"SixtyFiveMinutes", 2500, 65 * 60, false, u"2.50km / 1h 5min"},
                      TimeRow{"UnderAMinute", 90, 59, false, u"90m / 0min"},
                      TimeRow{"TwoLines", 350, 600, true, u"350m\n10min"}),
    [](const ::testing::TestParamInfo<TimeRow>& info) { return info.param.name; });

TEST_F(MRouteDescriptionTableTest, RowsCarryRunningTextsIconsAndWrappedInstructions)
{
    route();
    // Text column 200 - 20 - 60 = 120 pixels at 6 pixels a character: 21 characters a line.
    makeTable(200, 60);
    ASSERT_EQ(4, table->getRowCount());
    EXPECT_EQ(u"", text(table->distanceAt(0))) << "the first row has no distance";
    EXPECT_EQ(u"350m / 59min", text(table->distanceAt(1)));
    EXPECT_EQ(u"400m / 1h 0min", text(table->distanceAt(2)));

    EXPECT_EQ(u"DIR_2", text(table->iconAt(1))) << "a turn at a plain node";
    EXPECT_EQ(u"TYPE_7", text(table->iconAt(2)));
    EXPECT_EQ(u"EMPTY", text(table->iconAt(3))) << "no image for the node type";

    const std::u16string wrapped = text(table->instructionAt(0));
    std::u16string joined;
    int lines = 0;
    for (size_t start = 0; start <= wrapped.size(); ++lines) {
        const size_t end = std::min(wrapped.find(u'\n', start), wrapped.size());
        const std::u16string line = wrapped.substr(start, end - start);
        EXPECT_LE(line.size(), 21u) << std::string(line.begin(), line.end());
        joined += (joined.empty() ? u"" : u" ") + line;
        start = end + 1;
    }
    EXPECT_EQ(u"Head north on the long street of the old town centre", joined);
    EXPECT_GE(lines, 3);
    EXPECT_EQ(lines, table->getLinesPerRow());
    EXPECT_EQ(u"Turn left", text(table->instructionAt(1)));
}

TEST_F(MRouteDescriptionTableTest, TheDistanceColumnHidesWhenTheTextColumnHoldsFewerThan20Characters)
{
    route();
    // (width - 20 - 60) x 10 / 60 < 20 below a width of 200.
    makeTable(199, 60);
    EXPECT_EQ(0, table->getColumnsWidth(0, 2, 1));
    panel->lock();
    table->home.set(0, 20, 200, 120);
    table->setBounds(0, 20, 200, 120);
    panel->unlock();
    EXPECT_EQ(60, table->getColumnsWidth(0, 2, 1));
}

// The table on a skin with one line replaced by a hostile value.
class HostileSkinLineTest : public MRouteDescriptionTableTest {
protected:
    HostileSkinLineTest(std::string line, std::string replacement)
        : line(std::move(line)), replacement(std::move(replacement))
    {
    }
    void SetUp() override
    {
        RouteMapFixture::SetUp();
        std::string skin = TABLE_SKIN;
        skin.replace(skin.find(line), line.size(), replacement);
        openClientPanel(skin);
        showBlankMap();
    }
    const std::string line, replacement;
};

// A skin whose distance column is as wide as an int goes: it leaves the text no room and is hidden.
class WidestDistanceColumnTest : public HostileSkinLineTest {
protected:
    WidestDistanceColumnTest() : HostileSkinLineTest("RTABLE_PIXELWIDTH_COL2=60", "RTABLE_PIXELWIDTH_COL2=2147483647")
    {
    }
};

TEST_F(WidestDistanceColumnTest, TheDistanceColumnHides)
{
    route();
    makeTable(199, 60);
    EXPECT_EQ(0, table->getColumnsWidth(0, 2, 1));
}

// A skin whose rows are as high as an int goes: the rows' heights stop at the int range, and the first row fills
// the table.
class TallestRowsTest : public HostileSkinLineTest {
protected:
    TallestRowsTest() : HostileSkinLineTest("RTABLE_ROWHEIGHT=10", "RTABLE_ROWHEIGHT=2147483647")
    {
    }
};

TEST_F(TallestRowsTest, RowHeightsStopAtTheIntRange)
{
    route();
    makeTable(200, 60);
    ASSERT_GT(table->getRowCount(), 1);
    EXPECT_EQ(INT_MAX, table->getRowsHeight(0, 0, 1));
    EXPECT_EQ(INT_MAX, table->getRowsHeight(0, 0, table->getRowCount()));
    panel->lock();
    TablePanel* body = table->body;
    const int first = body->firstRow, end = body->endRow;
    panel->unlock();
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, end);
}

// A skin whose icon column is as wide as an int goes below 0: it has no width, and the text column takes the
// table's width but the distance column's.
class NegativeIconColumnTest : public HostileSkinLineTest {
protected:
    NegativeIconColumnTest() : HostileSkinLineTest("RTABLE_PIXELWIDTH_COL0=20", "RTABLE_PIXELWIDTH_COL0=-2147483647")
    {
    }
};

TEST_F(NegativeIconColumnTest, TheIconColumnHasNoWidth)
{
    route();
    makeTable(200, 60);
    EXPECT_EQ(0, table->getColumnsWidth(0, 0, 1));
    EXPECT_EQ(140, table->getColumnsWidth(0, 1, 1));
    EXPECT_EQ(200, table->getColumnsWidth(0, 0, 3));
}

TEST_F(MRouteDescriptionTableTest, WithoutARouteTheTableStaysEmpty)
{
    makeTable(200, 60);
    EXPECT_EQ(0, table->getRowCount());
}

TEST_F(MRouteDescriptionTableTest, KeysMoveTheSelectionAndDownOnTheLastRowIsConsumed)
{
    route();
    makeTable(200, 60);
    focusTable();
    key(plat::KEY_DOWN);
    EXPECT_EQ(1, table->getSelectedRow());
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_EQ((std::vector<int>{1, MRouteDescriptionTable::KEY_DOWN, 0}), listener.reports[0]);
    EXPECT_EQ(u"Then 350m / 59min", infoText());

    key(plat::KEY_END);
    EXPECT_EQ(3, table->getSelectedRow());
    const size_t reports = listener.reports.size();
    key(plat::KEY_DOWN);
    EXPECT_EQ(3, table->getSelectedRow()) << "no row below the last";
    EXPECT_EQ(reports, listener.reports.size()) << "consumed without a report";

    key(plat::KEY_HOME);
    EXPECT_EQ(0, table->getSelectedRow());
    EXPECT_EQ(u"Route 440m / 1h 0min", infoText()) << "the title and the whole route's distance and time";
}

TEST_F(MRouteDescriptionTableTest, EnterOnTheSelectedRowShowsTheWholeRouteOnce)
{
    route();
    RoutePainter painter;
    FixedPoints points({1000, 1600}, {1200, 1500});
    paintRoute(painter, &points);
    makeTable(200, 60);
    focusTable();

    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    key(plat::KEY_RETURN);
    std::unique_ptr<MapTransform> fitted = viewAfterChange(*before);
    EXPECT_NEAR(1300, fitted->centerX, 4);
    EXPECT_NEAR(1350, fitted->centerY, 4);
    EXPECT_TRUE(fitted->getVisibleRect()->contains(1000, 1200));
    EXPECT_TRUE(fitted->getVisibleRect()->contains(1600, 1500));
    EXPECT_EQ(u"Route 440m / 1h 0min", infoText());

    // Once: a second Enter leaves the view.
    centreOn(2500, 2500);
    key(plat::KEY_RETURN);
    std::unique_ptr<MapTransform> after(canvas()->getMapView());
    EXPECT_EQ(2500, after->centerX);
    EXPECT_EQ(2500, after->centerY);

    unpaintRoute(painter);
}

// A route drawn at the low end of the int range (the service's map coordinates are taken as they are): the
// whole route is shown without its margin reaching past the int range.
TEST_F(MRouteDescriptionTableTest, TheWholeRouteAtTheIntEndIsShown)
{
    route();
    RoutePainter painter;
    FixedPoints points({INT_MIN, INT_MIN + 600}, {INT_MIN, INT_MIN + 300});
    paintRoute(painter, &points);
    makeTable(200, 60);
    focusTable();

    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    key(plat::KEY_RETURN);
    std::unique_ptr<MapTransform> fitted = viewAfterChange(*before);
    // Towards the route, as far as the map reaches.
    EXPECT_LT(fitted->centerX, before->centerX);
    EXPECT_LT(fitted->centerY, before->centerY);
    EXPECT_EQ(u"Route 440m / 1h 0min", infoText());

    unpaintRoute(painter);
}

// The description's events as the route dialog hands them on: a chosen row moves the map to its segment.
class SegmentListener : public MWTComponent {
public:
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        MRouteDescriptionTable* table = dynamic_cast<MRouteDescriptionTable*>(source);
        if (id != MRouteDescriptionTable::EVENT_ROW || !table || !routing)
            return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
        routing->handleEvent(UIRouting::EVENT_SEGMENT, table->getSegmentIndex(x), nullptr);
        return 1;
    }
    UICommand* routing = nullptr;
};

bool near(uint32_t colour, uint32_t expected)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(colour >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > 24)
            return false;
    return true;
}

// The route drawn, the table over the lower part of the map; a tap on the second row selects it and moves the map
// to its segment.
TEST_F(MRouteDescriptionTableTest, ScreenShowsTheIconsTheSelectedRowAndTheChosenSegment)
{
    RouteAnswer* answer = route();
    RoutePainter painter;
    SegmentListener segments;
    panel->lock();
    painter.setName(String(u"ROUTE_PAINTER"));
    const String shared(u"#none");
    painter.initSkin(mapPanel, &shared);
    painter.setRoute(answer->getCoordinates());
    segments.routing = pen()->getCommand(MMCPanel::COMMAND_ROUTING);
    panel->unlock();
    pen()->painter = &painter;
    makeTable(200, 60, 100, 60);
    table->listener = &segments;
    focusTable();
    const int rowHeight = table->getRowsHeight(0, 0, 1);
    ASSERT_EQ(30, rowHeight) << "three lines of 10";

    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    stylus(plat::InputEvent::STYLUS_DOWN, 100, 100 + rowHeight + 5);
    stylus(plat::InputEvent::STYLUS_UP, 100, 100 + rowHeight + 5);
    EXPECT_EQ(1, table->getSelectedRow());
    std::unique_ptr<MapTransform> after = viewAfterChange(*before);
    // The stretch from the second segment's point to the third's, (1400, 1200) to (1800, 1200), fills the view.
    EXPECT_NEAR(1600, after->centerX, 4);
    EXPECT_NEAR(1200, after->centerY, 4);
    settleCanvas();
    show();

    const Rectangle& c = mapPanel->canvasRect;
    int centreX = 0, centreY = 0;
    after->mapToScreen(1500, 1200, 0, centreX, centreY);
    EXPECT_TRUE(near(colourAt(c.x + centreX, c.y + centreY), 0xFF0000)) << "the route line through the segment";
    EXPECT_FALSE(near(colourAt(c.x + centreX, c.y + centreY - 12), 0xFF0000)) << "beside the line";
    EXPECT_TRUE(near(colourAt(10, 100 + rowHeight + 15), 0x0000FF)) << "the second row's turn icon, in its cell's middle";
    EXPECT_TRUE(near(colourAt(135, 100 + rowHeight + 25), 0x787800)) << "the selected row (the table has the focus)";
    EXPECT_TRUE(near(colourAt(135, 100 + 25), 0x00F000)) << "an unselected row";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_ROUTETABLE_PNG", root.file("routetable.png")));

    unpaintRoute(painter);
}

} // namespace
