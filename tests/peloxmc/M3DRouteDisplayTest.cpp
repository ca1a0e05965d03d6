// test-labels: threads
// The 3-D route flight's display on the screen: the no-route text, the generation's percentage, the height graph,
// the marker placed by the view's width and dragged with the stylus, and the position indicator drawn on the map
// at the flight's place; with the tilt a start applies and the 3-D mode button's release.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mapplication/M3DFactory.h"
#include "mwtmaplet/MapWidgetTest.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmc/RouteAnimation.h"
#include "peloxmrc/PELOXRouteObject.h"
#include "platform/display/InputEvent.h"
#include "platform/ui/WindowSystem.h"
#include "support/HeldWidgetAway.h"
#include "support/DeclarationRecord.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

// The control along the bottom of the map panel (y 195), its display at (20, 40) in it, 200 x 50; the marker a
// 24 x 14 label that paints a block of 200, 0, 100 at (2, 2); the indicator symbol 3 of strip 0.
const char* SKIN = "C_M3DROUTE=com.tarnwell.pelox.m3d,M3DRouteControl,#none,0,0,2\nR_M3DROUTE=0,195,240,100\n"
                   "M3DROUTE_PRESHOW=START,STOP,3DMODE,FORWARD,BACK\n"
                   "C_FORWARD=mwt,Button,#none,0,0,3\nR_FORWARD=100,5,20,20\n"
                   "C_BACK=mwt,Button,#none,0,0,3\nR_BACK=130,5,20,20\n"
                   "C_START=mwt,Button,#none,0,0,3\nR_START=10,5,20,20\n"
                   "C_STOP=mwt,Button,#none,0,0,3\nR_STOP=40,5,20,20\n"
                   "C_3DMODE=mwt,Button,#none,0,0,3\nR_3DMODE=70,5,20,20\n"
                   "R_M3DROUTE_DISPLAY=20,40,200,50\n"
                   "R_M3DROUTE_BACKGROUNDCOL=0,250,250,210\nR_M3DROUTE_DISPLAYCOL=0,20,40,200\n"
                   "F_M3DROUTE_FONT=DejaVu Sans,0,11\n"
                   "M3DROUTE_T_NOROUTE=No route\nM3DROUTE_T_CALCULATING=Calculating\nM3DROUTE_T_REMAINING=to go\n"
                   "M3DROUTE_POS_INDICATOR_SYMBOL_ID=3\n"
                   "F_M3DROUTE_POS_INDICATOR=DejaVu Sans,0,11\nF_M3DROUTE_POS_INDICATOR_SMALL=DejaVu Sans,0,9\n"
                   "C_MARKER=default,TestLabel,#none,0,0,3\nR_MARKER=0,0,24,14\nR_MARKER_FGCOL=0,200,0,100\n";

constexpr int DX = 20, DY = 195 + 40, DW = 200, DH = 50;
constexpr uint32_t BACKGROUND = 0xFAFAD2, DISPLAY = 0x1428C8, MARKER = 0xC80064;

class InstantAnimator : public ViewAnimator3D {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override { return 0; }
};

// A segment record of a routing answer: field 0 a name, 4 the street, 5 a further name, 8 a text, 13 instructions.
DeclarationRecord segmentRecord(const char16_t* street, const char16_t* further, const char16_t* text8)
{
    DeclarationRecord r;
    r.str(u"Name", u"route").i32(u"f1", 0).i32(u"f2", 0).i32(u"f3", 0).str(u"Street", street).str(u"Further", further);
    r.str(u"RoadType", u"").str(u"f7", u"").str(u"Text8", text8).i32(u"f9", 0).i32(u"f10", 0).i32(u"f11", 0);
    return r.i32(u"f12", 0).recs(u"Instructions", {DeclarationRecord().str(u"Description", u"go")});
}

// A route of the map commands whose segments (of road type 3) split its points evenly; with the streets given,
// a route record names them.
class CommandRoute : public PELOXRouteObject {
public:
    CommandRoute(const std::vector<int>& xs, const std::vector<int>& ys,
                 const std::vector<std::pair<const char16_t*, const char16_t*>>& streets = {})
        : PELOXRouteObject(nullptr, nullptr, String(u"r"))
    {
        placePoints(xs.data(), ys.data(), static_cast<int>(xs.size()));
        const int n = streets.empty() ? 1 : static_cast<int>(streets.size());
        const int each = static_cast<int>(xs.size()) / n;
        segmentCount = n;
        segmentTexts = new String[n];
        segmentRanges = new int[2 * n];
        for (int k = 0; k < n; ++k) {
            segmentTexts[k] = String(u"RT3");
            segmentRanges[2 * k] = k * each;
            segmentRanges[2 * k + 1] = k == n - 1 ? static_cast<int>(xs.size()) : (k + 1) * each;
        }
        if (streets.empty()) return;
        std::vector<DeclarationRecord> segments;
        for (const auto& s : streets)
            segments.push_back(segmentRecord(s.first, u"", s.second));
        route = DeclarationRecord().i32(u"Start", 0).i32(u"f1", 0).i32(u"End", 0).recs(u"Segments", segments).build();
    }
    ~CommandRoute() override
    {
        delete route;
        route = nullptr;
    }
};

// The user's route as bare points: the simple flight, whose heights span 1000 m.
class PointsRoute : public MyRouteObject {
public:
    PointsRoute(const std::vector<int>& xs, const std::vector<int>& ys)
    {
        placePoints(xs.data(), ys.data(), static_cast<int>(xs.size()));
    }
};

class M3DRouteDisplayTest : public MapWidgetTest {
protected:
    void SetUp() override
    {
        MapWidgetTest::SetUp();
        M3DRouteControl::installMaker();
        const std::string strip = root.path() + "/strip.gif";
        ASSERT_TRUE(paintertest::writeSymbolStrip(strip, 0, 10));
        std::ifstream in(strip, std::ios::binary);
        root.write("app/res/symPelox_0.gif", std::string(std::istreambuf_iterator<char>(in), {}));
        openPanel(skin());
        delete maplet->animator;
        maplet->animator = new InstantAnimator;
        factory3D = std::make_unique<M3DFactory>(app);
        control = make<M3DRouteControl>(u"M3DROUTE");
        ASSERT_NE(nullptr, control);
        show();
    }
    void TearDown() override
    {
        if (control) destroy(control);
        control = nullptr;
        factory3D.reset();
        MapWidgetTest::TearDown();
    }
    // A straight route southwards, 40 raster units between points, all at one view height.
    void generateStraight(int points, int height)
    {
        std::vector<int> xs, ys;
        for (int i = 0; i < points; ++i) {
            xs.push_back(2000);
            ys.push_back(1000 + 40 * i);
        }
        control->generateFromPoints(xs, ys, {{0, 20.0}}, {{0, height}});
    }
    void waitReady()
    {
        ASSERT_TRUE(within5s([&] {
            pump();
            return control->isReady();
        }));
        show();
    }
    // Whether a pixel of the colour lies in the rectangle of the root panel.
    bool anyIn(int x, int y, int w, int h, uint32_t colour)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (colourAt(i, j) == colour) return true;
        return false;
    }
    // Whether a pixel close to the colour (smoothed text edges) lies in the rectangle.
    bool nearIn(int x, int y, int w, int h, uint32_t colour)
    {
        auto channel = [](uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); };
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const uint32_t c = colourAt(i, j);
                int distance = 0;
                for (int shift : {0, 8, 16})
                    distance += std::abs(channel(c, shift) - channel(colour, shift));
                if (distance < 60) return true;
            }
        return false;
    }
    void stylus(plat::InputEvent::Type type, int x, int y)
    {
        plat::GdiRect r;
        ASSERT_TRUE(plat::getWindowRect(panel->getWindowHandle(), r));
        plat::injectStylus(type, r.left + x, r.top + y);
        pump();
    }
    // A straight flight generated and ready, the map zoomed out all the way and taken in as the drawn view.
    void showStraightFlightZoomedOut()
    {
        generateStraight(200, 2000);
        waitReady();
        MapTransform* view = canvas->getMapView();
        view->setZoomPercent(0);
        ASSERT_NO_FATAL_FAILURE(showAndTake(view));
    }
    // The straight test route's flight, made and shown with the view metres wide (0: the whole map); its marker in
    // *marker.
    void showRouteMarker(double metres, MWTComponent** marker)
    {
        control->generate(new PointsRoute({2000, 2000}, {1000, 3000}), 0, {}, {}, {});
        ASSERT_NO_FATAL_FAILURE(waitReady());
        *marker = control->getMarker();
        ASSERT_NE(nullptr, *marker);
        MapTransform* view = canvas->getMapView();
        if (metres > 0)
            view->zoomToDistance(metres);
        else
            view->setZoomPercent(0);
        ASSERT_NO_FATAL_FAILURE(showAndTake(view));
    }
    // Shows view and lets the maplet take it in as the drawn view.
    void showAndTake(MapTransform* view)
    {
        const int64_t draws = canvas->getDrawCount();
        showView(view);
        ASSERT_TRUE(within5s([&] {
            pump();
            return canvas->getDrawCount() > draws;
        }));
        pump();
        show();
    }

    virtual std::string skin() const { return SKIN; }

    // Sends the control (or its held child out of it) away, or brings it back.
    void setAway(Away how, bool away, MWTComponent* held = nullptr)
    {
        panel->lock();
        ::setAway(how, away, mapPanel, control, held);
        panel->unlock();
    }

    std::unique_ptr<M3DFactory> factory3D;
    M3DRouteControl* control = nullptr;
};

// The control's skin with the display's area x, y, width, height.
std::string skinWithDisplay(const std::string& area)
{
    std::string lines = SKIN;
    const std::string usual = "R_M3DROUTE_DISPLAY=20,40,200,50\n";
    return lines.replace(lines.find(usual), usual.size(), "R_M3DROUTE_DISPLAY=" + area + "\n");
}

// The same control with a display taller than the int range holds a flight's height in pixels above it.
class M3DRouteTallDisplayTest : public M3DRouteDisplayTest {
protected:
    std::string skin() const override { return skinWithDisplay("20,40,200,2000000000"); }
};

// The same control with a display as tall as the int range: its bottom edge lies past it.
class M3DRouteTallestDisplayTest : public M3DRouteDisplayTest {
protected:
    std::string skin() const override { return skinWithDisplay("20,40,200,2147483647"); }
};

// The same control with a display taller than a 16-bit place holds.
class M3DRouteHighDisplayTest : public M3DRouteDisplayTest {
protected:
    std::string skin() const override { return skinWithDisplay("20,40,200,40000"); }
};

// A display area of the skin, named.
struct DisplayArea {
    const char* name;
    const char* area;
};

// The same control with its display at an end of the int range, far off the control.
class M3DRouteFarDisplayTest : public M3DRouteDisplayTest, public ::testing::WithParamInterface<DisplayArea> {
protected:
    std::string skin() const override { return skinWithDisplay(GetParam().area); }
};

TEST_F(M3DRouteDisplayTest, NoRouteBeforeAnyFlightThenTheGenerationsPercentage)
{
    EXPECT_EQ(std::u16string(u"No route"), std::u16string(control->getDisplayText().c_str()));
    EXPECT_EQ(BACKGROUND, colourAt(DX + 1, DY + 1)) << "the display's corner";
    EXPECT_TRUE(anyIn(DX + 60, DY + 15, 80, 25, DISPLAY)) << "the text in the middle";

    generateStraight(4000, 2000);
    // Each change of the percentage is shown while the flight is generated.
    for (int percent : {0, 37, 90}) {
        SCOPED_TRACE(percent);
        control->setProgress(percent);
        EXPECT_EQ(u"Calculating (" + std::u16string(String(String() + percent).c_str()) + u" %)",
                  std::u16string(control->getDisplayText().c_str()));
    }
    show();
    if (!control->isReady()) {
        EXPECT_TRUE(anyIn(DX + 30, DY + 15, 140, 25, DISPLAY)) << "the percentage";
    }
    waitReady();
    EXPECT_EQ(std::u16string(), std::u16string(control->getDisplayText().c_str()));
}

TEST_F(M3DRouteDisplayTest, ARouteObjectsGenerationReportsItsProgress)
{
    std::vector<int> xs, ys;
    for (int i = 0; i < 300; ++i) {
        xs.push_back(2000);
        ys.push_back(1000 + 10 * i);
    }
    CommandRoute route(xs, ys);
    control->handleSkinEvent(-2, mapPanel, 0, 0, false, &route, nullptr);
    ASSERT_TRUE(control->isGenerating());
    waitReady();
    // The last pass reports 70 % and more, on the UI thread before the flight became ready.
    EXPECT_GE(control->getProgress(), 70);
    EXPECT_LE(control->getProgress(), 100);
}

TEST_F(M3DRouteDisplayTest, FlightSpeedOfTheSkinScalesTheRoadTypesSpeeds)
{
    std::vector<int> xs, ys;
    for (int i = 0; i < 300; ++i) {
        xs.push_back(2000);
        ys.push_back(1000 + 10 * i);
    }
    CommandRoute route(xs, ys);
    // Road type 3 flies at most 20 units a step; "50" halves that, a value without digits leaves it.
    struct Row {
        const char* name;
        const char16_t* speed;
        int longest;
    } rows[] = {{"none", nullptr, 20}, {"half", u"50", 10}, {"no digits", u"fast", 20}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.speed) control->setSkinString(String(u"M3DROUTE_FLIGHT_SPEED"), String(r.speed));
        control->handleSkinEvent(-2, mapPanel, 0, 0, false, &route, nullptr);
        waitReady();
        const RouteAnimation* a = control->getAnimation();
        int longest = 0;
        for (int k = 1; k + 1 < a->getStepCount(); ++k)
            longest = std::max(longest, a->cameraY[k] - a->cameraY[k - 1]);
        EXPECT_LE(longest, r.longest + 1);
        EXPECT_GE(longest, r.longest - 1);
    }
}

TEST_F(M3DRouteDisplayTest, HeightGraphAtTheFlightsHeight)
{
    // 2000 m of the 3500 m span above the graph's 250 m floor: half way up the 50 pixel display.
    generateStraight(60, 2000);
    waitReady();
    ASSERT_NE(nullptr, control->getGraphImage());
    for (int x : {40, 100, 190}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(anyIn(DX + x, DY + 24, 1, 3, DISPLAY)) << "the graph's line";
        EXPECT_EQ(BACKGROUND, colourAt(DX + x, DY + 10));
        EXPECT_EQ(BACKGROUND, colourAt(DX + x, DY + 40));
    }
}

TEST_F(M3DRouteDisplayTest, MarkerFollowsTheViewsWidthAtTheEdges)
{
    control->generate(new PointsRoute({2000, 2000}, {1000, 3000}), 0, {}, {}, {});
    waitReady();
    ASSERT_EQ(1000.0, control->getAnimation()->getMaxViewHeight());
    MWTComponent* marker = control->getMarker();
    ASSERT_NE(nullptr, marker);
    struct Row {
        const char* name;
        // The view's width in metres, 0 for the whole map (some 2400 m, above 1000 m over the 250 m floor).
        double metres;
        int top;
        bool selected;
    } rows[] = {{"above the graph", 0, 0, true}, {"below the floor", 200, DH - 14, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MapTransform* view = canvas->getMapView();
        if (r.metres > 0)
            view->zoomToDistance(r.metres);
        else
            view->setZoomPercent(0);
        ASSERT_NO_FATAL_FAILURE(showAndTake(view));
        EXPECT_EQ(r.top, marker->bounds.y);
        // Frame 0: held at the left edge.
        EXPECT_EQ(0, marker->bounds.x);
        EXPECT_EQ(r.selected, (marker->flags & MWTComponent::SELECTED) != 0);
        EXPECT_EQ(MARKER, colourAt(DX + 2 + 5, DY + r.top + 2 + 5)) << "the marker's block";
    }
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_M3DROUTE_PNG", root.file("m3droute.png")));
}

// Zoomed out the view is some 2400 m wide, more than twice the 1000 m span above the display's top: the marker's
// height would lie past the int range, and stops at the display's top edge instead.
TEST_F(M3DRouteTallDisplayTest, MarkerBeyondTheIntRangeStopsAtTheTop)
{
    MWTComponent* marker = nullptr;
    ASSERT_NO_FATAL_FAILURE(showRouteMarker(0, &marker));
    EXPECT_EQ(0, marker->bounds.y);
    EXPECT_EQ(0, marker->bounds.x);
    EXPECT_TRUE((marker->flags & MWTComponent::SELECTED) != 0) << "above the graph";
}

// Mended: zoomed in below the 250 m floor the marker stands at the display's bottom, further down than a 16-bit
// place reaches; its place wrapped round to some 25000 pixels above the display, where it was neither drawn nor
// touched. It now stops at the furthest place that holds, on the display.
TEST_F(M3DRouteHighDisplayTest, MarkerBelowTheFloorStaysOnTheDisplay)
{
    MWTComponent* marker = nullptr;
    ASSERT_NO_FATAL_FAILURE(showRouteMarker(200, &marker));
    EXPECT_EQ(32767, marker->bounds.y);
    EXPECT_EQ(0, marker->bounds.x);
    EXPECT_FALSE((marker->flags & MWTComponent::SELECTED) != 0) << "below the floor";
}

// Zoomed out the marker stands at the display's top; pressed and dragged 30 pixels above the display, the flight
// takes the frame under the pointer and the whole 1000 m span of heights: the pointer lies 30 pixels above a display
// more than two billion pixels tall, one and a hair of its height from the bottom.
TEST_F(M3DRouteTallestDisplayTest, MarkerDraggedAboveTheDisplayTakesTheWholeSpan)
{
    MWTComponent* marker = nullptr;
    ASSERT_NO_FATAL_FAILURE(showRouteMarker(0, &marker));
    ASSERT_EQ(0, marker->bounds.y);
    const int count = control->getAnimation()->getStepCount();
    stylus(plat::InputEvent::STYLUS_MOVE, DX + marker->bounds.x + 12, DY + 7);
    EXPECT_TRUE(control->markerTouched);
    stylus(plat::InputEvent::STYLUS_DOWN, DX + marker->bounds.x + 12, DY + 7);
    EXPECT_TRUE(control->markerDragging);
    stylus(plat::InputEvent::STYLUS_MOVE, DX + DW / 2, DY - 30);
    EXPECT_EQ(count / 2, control->getFrame());
    EXPECT_EQ(1000, control->smoothedHeight);
    stylus(plat::InputEvent::STYLUS_UP, DX + DW / 2, DY - 30);
    EXPECT_FALSE(control->markerDragging);
}

// The pointer over the control lies more than the int range away from a display at the range's far end: no marker
// is touched there, and a press starts no drag.
TEST_P(M3DRouteFarDisplayTest, PointerOverTheControlTouchesNoMarker)
{
    generateStraight(200, 2000);
    waitReady();
    for (int x : {DX, DX + DW / 2}) {
        SCOPED_TRACE(x);
        stylus(plat::InputEvent::STYLUS_MOVE, x, DY + 5);
        EXPECT_FALSE(control->markerTouched);
        stylus(plat::InputEvent::STYLUS_DOWN, x, DY + 5);
        EXPECT_FALSE(control->markerDragging);
        stylus(plat::InputEvent::STYLUS_UP, x, DY + 5);
    }
}

INSTANTIATE_TEST_SUITE_P(DisplayAreas, M3DRouteFarDisplayTest,
                         ::testing::Values(DisplayArea{"AtTheLowestIntX", "-2147483648,40,200,50"},
                                           DisplayArea{"AtTheLowestIntY", "20,-2147483648,200,50"}),
                         [](const ::testing::TestParamInfo<DisplayArea>& info) { return info.param.name; });

TEST_F(M3DRouteDisplayTest, MarkerDraggedByTheStylusPicksFrameAndHeight)
{
    ASSERT_NO_FATAL_FAILURE(showStraightFlightZoomedOut());
    MWTComponent* marker = control->getMarker();
    const int count = control->getAnimation()->getStepCount();
    // Over the marker, pressed, dragged to the display's middle at a quarter of its height, released.
    stylus(plat::InputEvent::STYLUS_MOVE, DX + marker->bounds.x + 12, DY + marker->bounds.y + 7);
    EXPECT_TRUE(control->markerTouched);
    stylus(plat::InputEvent::STYLUS_DOWN, DX + marker->bounds.x + 12, DY + marker->bounds.y + 7);
    EXPECT_TRUE(control->markerDragging);
    stylus(plat::InputEvent::STYLUS_MOVE, DX + DW / 2, DY + DH / 4);
    EXPECT_EQ(count / 2, control->getFrame());
    // Three quarters of the display's height up: three quarters of the span.
    EXPECT_NEAR(0.75 * control->getAnimation()->getMaxViewHeight(), control->smoothedHeight, 3500.0 / DH);
    EXPECT_FALSE(control->followHeight);
    stylus(plat::InputEvent::STYLUS_UP, DX + DW / 2, DY + DH / 4);
    EXPECT_FALSE(control->markerDragging);
    EXPECT_EQ(0, control->captureState);
    show();
    // The marker shows the new frame: its middle at the display's middle.
    EXPECT_EQ(DW / 2 - 12, marker->bounds.x);
    EXPECT_EQ(MARKER, colourAt(DX + DW / 2 - 12 + 2 + 5, DY + marker->bounds.y + 2 + 5));
}

// The control goes away while its marker is dragged: it never hears the release, so the drag ends, else the canvas
// the drag froze would stay frozen and the control, back on show, would keep the pointer.
TEST_F(M3DRouteDisplayTest, AControlHiddenOrTakenOutWhileItsMarkerIsDraggedEndsTheDrag)
{
    ASSERT_NO_FATAL_FAILURE(showStraightFlightZoomedOut());
    MWTComponent* marker = control->getMarker();
    for (Away how : {HIDDEN, TAKEN_OUT}) {
        SCOPED_TRACE(nameOf(how));
        const size_t unfrozen = canvasEvents.count(8);
        stylus(plat::InputEvent::STYLUS_MOVE, DX + marker->bounds.x + 12, DY + marker->bounds.y + 7);
        stylus(plat::InputEvent::STYLUS_DOWN, DX + marker->bounds.x + 12, DY + marker->bounds.y + 7);
        stylus(plat::InputEvent::STYLUS_MOVE, DX + DW / 2, DY + DH / 4);
        ASSERT_NE(0, control->captureState);
        setAway(how, true);
        // The release goes to what lies below the control; the trigger step notices a lost press.
        stylus(plat::InputEvent::STYLUS_UP, DX + DW / 2, DY + DH / 4);
        fireTrigger();
        setAway(how, false);
        EXPECT_FALSE(control->markerDragging);
        EXPECT_EQ(0, control->captureState);
        EXPECT_EQ(unfrozen + 1, canvasEvents.count(8));
    }
}

TEST_F(M3DRouteDisplayTest, PressOnTheDisplayMovesTheFlight)
{
    generateStraight(200, 2000);
    waitReady();
    const int count = control->getAnimation()->getStepCount();
    stylus(plat::InputEvent::STYLUS_DOWN, DX + DW * 3 / 4, DY + DH - 5);
    stylus(plat::InputEvent::STYLUS_UP, DX + DW * 3 / 4, DY + DH - 5);
    EXPECT_EQ(count * 3 / 4, control->getFrame());
    EXPECT_FALSE(control->followHeight);
}

TEST_F(M3DRouteDisplayTest, ForwardAndBackStepThroughTheFramesUnlessPlaying)
{
    generateStraight(200, 2000);
    waitReady();
    const int count = control->getAnimation()->getStepCount();
    auto press = [&](int x) {
        stylus(plat::InputEvent::STYLUS_DOWN, x + 10, 195 + 5 + 10);
        stylus(plat::InputEvent::STYLUS_UP, x + 10, 195 + 5 + 10);
    };
    struct Row {
        const char* name;
        int from;
        int button;
        int expected;
    } rows[] = {{"forward", 10, 100, 11}, {"back", 10, 130, 9}, {"back at the start", 0, 130, 0},
                {"forward at the end", count - 1, 100, count - 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        control->setFrame(r.from);
        press(r.button);
        EXPECT_EQ(r.expected, control->getFrame());
        EXPECT_EQ(0, control->direction);
    }
    // Playing, a held button speeds the flight up forwards or backwards until it is released.
    control->start(true);
    control->setFrame(50);
    MWTComponent* forward = control->findChild(String(u"FORWARD"));
    control->handleSkinEvent(501, forward, 0, 0, false, nullptr, nullptr);
    EXPECT_EQ(1, control->direction);
    EXPECT_EQ(50, control->getFrame());
    control->handleSkinEvent(502, forward, 0, 0, false, nullptr, nullptr);
    EXPECT_EQ(0, control->direction);
    control->stop(true);
}

// The control goes away while a button held during the flight speeds it up, or the button is taken out of the
// control: the button never reports the release, so the speed-up ends, else the flight would run fast until stopped.
TEST_F(M3DRouteDisplayTest, AHeldForwardButtonWhoseControlGoesOrThatIsTakenOutEndsTheSpeedUp)
{
    generateStraight(200, 2000);
    waitReady();
    MWTComponent* forward = control->findChild(String(u"FORWARD"));
    ASSERT_NE(nullptr, forward);
    for (Away how : {HIDDEN, TAKEN_OUT, CHILD_TAKEN_OUT}) {
        SCOPED_TRACE(nameOf(how));
        control->start(true);
        stylus(plat::InputEvent::STYLUS_DOWN, 100 + 10, 195 + 5 + 10);
        ASSERT_EQ(1, control->direction);
        setAway(how, true, forward);
        // The release goes to what lies below; the trigger step notices a lost press.
        stylus(plat::InputEvent::STYLUS_UP, 100 + 10, 195 + 5 + 10);
        fireTrigger();
        setAway(how, false, forward);
        EXPECT_EQ(0, control->direction);
        EXPECT_EQ(nullptr, control->directionButton);
        control->stop(true);
    }
}

TEST_F(M3DRouteDisplayTest, PositionIndicatorOnTheMapWhilePlaying)
{
    generateStraight(200, 2000);
    waitReady();
    // The flight centres the view on its place: the indicator's symbol is drawn in the canvas's middle.
    const uint32_t symbol = paintertest::symbolColour(0, 3);
    EXPECT_NE(symbol, colourAt(W / 2, H / 2));
    control->start(true);
    EXPECT_TRUE(within5s([&] {
        pump();
        redraw();
        show();
        return colourAt(W / 2, H / 2) == symbol;
    }));
    // Beside it (below and to the left) the remaining distance and its text.
    EXPECT_TRUE(nearIn(W / 2 - 85 + 8, H / 2 + 8 + 10, 90, 30, DISPLAY)) << "the remaining distance";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_M3DINDICATOR_PNG", root.file("indicator.png")));
    // Stopped, it is gone.
    control->stop(true);
    EXPECT_TRUE(within5s([&] {
        pump();
        redraw();
        show();
        return colourAt(W / 2, H / 2) != symbol;
    }));
}

TEST_F(M3DRouteDisplayTest, IndicatorTextsNameTheStreetFlown)
{
    std::vector<int> xs, ys;
    for (int i = 0; i < 100; ++i) {
        xs.push_back(2000);
        ys.push_back(1000 + 10 * i);
    }
    CommandRoute route(xs, ys, {{u"Main St", u"to the centre"}, {u"Quay", u"harbour"}});
    control->handleSkinEvent(-2, mapPanel, 0, 0, false, &route, nullptr);
    waitReady();
    control->start(true);
    EXPECT_EQ(std::u16string(u"Main St"), std::u16string(control->getIndicatorText(0).c_str()));
    EXPECT_EQ(std::u16string(u"to the centre"), std::u16string(control->getIndicatorText(1).c_str()));
    // At the end of the flight the second segment is described.
    control->setPosition(-1, 0.99);
    control->applyFrame(false);
    EXPECT_EQ(std::u16string(u"Quay"), std::u16string(control->getIndicatorText(0).c_str()));
    EXPECT_EQ(std::u16string(u"harbour"), std::u16string(control->getIndicatorText(1).c_str()));
    control->stop(true);
}

TEST_F(M3DRouteDisplayTest, StartTiltsATiltedViewAndTheModeButtonFlattensIt)
{
    generateStraight(200, 2000);
    waitReady();
    ASSERT_NO_FATAL_FAILURE(showView(tiltedView(0.5, 0)));
    control->start(true);
    ASSERT_TRUE(within5s([&] {
        pump();
        return !control->busy;
    }));
    std::unique_ptr<MapTransform> tilted(canvas->getMapView());
    ASSERT_TRUE(tilted->instanceof(OID_MAPVIEW3D));
    EXPECT_DOUBLE_EQ(0.7, static_cast<MapView*>(tilted.get())->getRotationX());
    EXPECT_FALSE(control->tiltPending);
    // 3DMODE released unselected: flat and north up while the flight goes on.
    MWTComponent* mode = control->findChild(String(u"3DMODE"));
    ASSERT_NE(nullptr, mode);
    mode->flags &= ~MWTComponent::SELECTED;
    control->handleSkinEvent(502, mode, 0, 0, false, nullptr, nullptr);
    EXPECT_FALSE(control->mode3D);
    ASSERT_TRUE(within5s([&] {
        pump();
        std::unique_ptr<MapTransform> v(canvas->getMapView());
        return v->instanceof(OID_MAPVIEW3D) && static_cast<MapView*>(v.get())->getRotationX() == 0.0;
    }));
    std::unique_ptr<MapTransform> flat(canvas->getMapView());
    EXPECT_EQ(0.0, static_cast<MapView*>(flat.get())->getRotationZ());
    control->stop(true);
}

}  // namespace
