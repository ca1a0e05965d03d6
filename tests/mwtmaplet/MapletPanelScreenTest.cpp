// test-labels: threads
// The map panel filling the screen with the test service's small map, on the headless screen, saved as PNG and
// checked at named places. OSTREL_MAPPANEL_PNG=<path> keeps the picture; OSTREL_MAPPANEL_SHOW=<seconds> shows the
// panel against the test service in an SDL2 window for that long (drag with the right mouse button, click to centre,
// arrow keys move, + and - zoom), when a display is there. On a virtual X display (xvfb-run), xdotool drags with the
// right button and presses "+" and "-" in the real window.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "mapengine/MapTransform.h"
#include "mawt/Frame.h"
#include "platform/display/Display.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"

namespace {

class MapletPanelScreenTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        seconds = screenwindow::openIfAsked("OSTREL_MAPPANEL_SHOW", "Ostrel map panel");
    }
    void TearDown() override
    {
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }

    // The panel point of a map point in the canvas's current view.
    Point panelPointOf(int mx, int my)
    {
        MapTransform* view = canvas()->getMapView();
        int sx = 0, sy = 0;
        view->mapToScreen(mx, my, 0, sx, sy);
        delete view;
        return Point(sx + mapPanel->canvasRect.x, sy + mapPanel->canvasRect.y);
    }
    // Whether one of the colours lies within `radius` pixels of the panel point.
    bool colourNear(const Point& p, int radius, std::initializer_list<uint32_t> colours)
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const uint32_t c = colourAt(p.x + dx, p.y + dy);
                for (uint32_t wanted : colours)
                    if (c == wanted)
                        return true;
            }
        return false;
    }
    // Repaints and looks again until the check holds (images load in the background), at most 5 s.
    template <class Check>
    bool eventually(Check check)
    {
        for (int i = 0; i < 100; ++i) {
            if (check())
                return true;
            settleCanvas();
            show();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The application frame, its root widget and the map panel fill the screen.
    void fillScreen()
    {
        app->frame->setBounds(0, 0, plat::Display::get().width(), plat::Display::get().height());
        pump();
        panel->lock();
        mapPanel->setBounds(0, 0, top->bounds.width, top->bounds.height);
        panel->unlock();
        show();
    }
    // Pumps until the check holds (input from the window's thread arrives in its own time), at most 5 s.
    template <class Check>
    bool pumpedUntil(Check check)
    {
        return within5s([&] {
            pump();
            return check();
        });
    }

    // The served map on the whole screen in a window of the virtual X display; answers the window's X id ("" when
    // xdotool finds none).
    std::string showInWindow()
    {
        if (!screenwindow::open("Ostrel map panel"))
            return "";
        openPanel();
        fillScreen();
        showServedMap(MapletPanel::MODE_LIVE);
        if (!service.waitAreas(1, 5000))
            return "";
        std::string window;
        if (!screenwindow::xdotool("search --sync --onlyvisible --name 'Ostrel map panel'", &window))
            return "";
        return window.substr(0, window.find('\n'));
    }

    int seconds = 0;
};

// The variable that tells a test it runs on the virtual X display.
const char* const kDriven = "OSTREL_MAPPANEL_XVFB";
const std::string kBinary = std::string(OSTREL_BINARY_DIR) + "/tests/mwtmaplet/mwtmaplet_MapletPanelScreenTest";

TEST_F(MapletPanelScreenTest, ShowsTheServedMapAndIsSavedAsPng)
{
    openPanel();
    fillScreen();
    ASSERT_EQ(480, mapPanel->bounds.width);
    ASSERT_EQ(640, mapPanel->bounds.height);
    showServedMap(MapletPanel::MODE_LIVE);
    ASSERT_TRUE(service.waitAreas(1, 5000));
    fire(mapPanel);

    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    const uint32_t casing = paintertest::layerColour(paintertest::MAIN_ROADS, 0);
    const uint32_t body = paintertest::layerColour(paintertest::MAIN_ROADS, 1);
    // The service's towns carry a name, no symbol number, in their second field: they show their layer's symbol 3.
    const uint32_t sight = paintertest::symbolColour(0, 3);
    const uint32_t ground = canvas()->background.value & 0xFFFFFF;
    const Point lake = panelPointOf(700, 550);
    const Point bay = panelPointOf(3500, 3550);
    const Point northRoad = panelPointOf(2015, 1400);
    const Point eastRoad = panelPointOf(1400, 2014);
    const Point alden = panelPointOf(1000, 1000);
    const Point field = panelPointOf(2600, 1500);
    EXPECT_TRUE(eventually([&] { return colourAt(lake.x, lake.y) == water; })) << "the lake";
    // Each layer's objects come in an answer of their own.
    EXPECT_TRUE(eventually([&] { return colourAt(bay.x, bay.y) == water; })) << "the bay";
    EXPECT_TRUE(eventually([&] { return colourNear(northRoad, 2, {casing, body}); })) << "a north road";
    EXPECT_TRUE(eventually([&] { return colourNear(eastRoad, 2, {casing, body}); })) << "an east road";
    EXPECT_TRUE(eventually([&] { return colourNear(alden, 3, {sight}); })) << "the town's symbol";
    EXPECT_EQ(ground, colourAt(field.x, field.y)) << "open ground shows the canvas's background";
    // The map reaches the screen's far corner, inside the panel's 4-pixel frame.
    EXPECT_EQ(ground, colourAt(470, 630)) << "the bottom right of the screen shows the map";
    // The activity indicator over the map shows a frame of the strip (the session works: not the blue one).
    const uint32_t indicator = colourAt(183, 11);
    EXPECT_NE(0x0000FFu, indicator);
    EXPECT_EQ(0u, indicator & 0x0000FF) << "a frame cell: red and green only";

    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MAPPANEL_PNG", root.file("mappanel.png")));

    if (seconds > 0)
        screenwindow::runFor(toolkit, seconds);
}

// Runs the named test of this binary on a virtual X display of its own, when xvfb-run and xdotool are there.
#define RUN_UNDER_XVFB(name)                                                                                          \
    if (!getenv(kDriven)) {                                                                                            \
        const std::string missing = screenwindow::missingXvfb();                                                     \
        if (!missing.empty())                                                                                          \
            GTEST_SKIP() << missing;                                                                                   \
        std::string output;                                                                                            \
        const int status = screenwindow::runUnderXvfb(kBinary, std::string("MapletPanelScreenTest.") + name, kDriven, \
                                                      output);                                                         \
        EXPECT_EQ(0, status) << output;                                                                                \
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;                                   \
        EXPECT_EQ(std::string::npos, output.find("SKIPPED")) << output;                                                \
        return;                                                                                                        \
    }

// A right drag in the real window pans the map, "+" zooms it in and "-" out, on the main keys and the keypad.
TEST_F(MapletPanelScreenTest, TheRealWindowPansWithTheRightButtonAndZoomsWithPlusAndMinus)
{
    RUN_UNDER_XVFB("TheRealWindowPansWithTheRightButtonAndZoomsWithPlusAndMinus");
    const std::string id = showInWindow();
    ASSERT_FALSE(id.empty());
    int width = 0, height = 0;
    ASSERT_TRUE(screenwindow::windowSize(id, width, height));
    // The window shows the screen scaled to fit the host's; xdotool moves in window pixels.
    auto at = [&](int x, int y) {
        std::ostringstream out;
        out << "mousemove --window " << id << " " << x * width / 480 << " " << y * height / 640;
        return out.str();
    };

    // A right drag from (240, 320) to (140, 250): the map point under the press follows the pointer.
    const Point pressed = mapPointAt(240, 320);
    std::string drag = at(240, 320) + " mousedown 3";
    for (int step = 1; step <= 5; ++step)
        drag += " " + at(240 - 20 * step, 320 - 14 * step) + " sleep 0.05";
    drag += " mouseup 3";
    ASSERT_TRUE(screenwindow::xdotool(drag));
    EXPECT_TRUE(pumpedUntil([&] {
        const Point now = mapPointAt(140, 250);
        return std::abs(now.x - pressed.x) <= 20 && std::abs(now.y - pressed.y) <= 20;
    })) << "the right drag did not pan the map";

    // "+" halves the map's span across the screen, "-" doubles it again (twice in first: the opening view lies near
    // the map's widest).
    const int span = mapPointAt(440, 320).x - mapPointAt(40, 320).x;
    ASSERT_GT(span, 0);
    struct Step {
        const char* key;
        int parts;  // the span afterwards is the first one divided by this
    };
    const Step steps[] = {{"plus", 2}, {"plus", 4}, {"minus", 2}, {"KP_Add", 4}, {"KP_Subtract", 2}};
    for (const Step& step : steps) {
        ASSERT_TRUE(screenwindow::xdotool(at(240, 320) + " key " + step.key));
        EXPECT_TRUE(pumpedUntil([&] {
            const int now = mapPointAt(440, 320).x - mapPointAt(40, 320).x;
            return std::abs(step.parts * now - span) <= span / 20;
        })) << step.key << " did not zoom the map to 1/" << step.parts << " of its span";
    }
}

// The X server drops the client: the window closes as when the user closes it, and the run ends.
TEST_F(MapletPanelScreenTest, ALostDisplayConnectionEndsTheRunAsAClose)
{
    RUN_UNDER_XVFB("ALostDisplayConnectionEndsTheRunAsAClose");
    const std::string id = showInWindow();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(screenwindow::xdotool("windowkill " + id));
    const auto start = std::chrono::steady_clock::now();
    screenwindow::runFor(toolkit, 60);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the run waited for its timer";
}

} // namespace
