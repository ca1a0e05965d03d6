// test-labels: threads
// The map panel showing the test service's small map on the headless screen, saved as PNG and checked at named
// places. OSTREL_MAPPANEL_PNG=<path> keeps the picture; OSTREL_MAPPANEL_SHOW=<seconds> shows the panel against
// the test service in an SDL2 window for that long (drag with the right mouse button, click to centre, arrow keys
// move, + and - zoom), when a display is there.
#include <chrono>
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

    int seconds = 0;
};

TEST_F(MapletPanelScreenTest, ShowsTheServedMapAndIsSavedAsPng)
{
    openPanel();
    // The panel fills the application frame.
    panel->lock();
    mapPanel->setBounds(0, 0, top->bounds.width, top->bounds.height);
    panel->unlock();
    showServedMap(MapletPanel::MODE_LIVE);
    ASSERT_TRUE(service.waitAreas(1, 5000));
    mapPanel->onTrigger();

    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    const uint32_t casing = paintertest::layerColour(paintertest::MAIN_ROADS, 0);
    const uint32_t body = paintertest::layerColour(paintertest::MAIN_ROADS, 1);
    // The service's towns carry no symbol number of their own: they show symbol 0 of strip 0.
    const uint32_t sight = paintertest::symbolColour(0, 0);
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
    // The activity indicator over the map shows a frame of the strip (the session works: not the blue one).
    const uint32_t indicator = colourAt(183, 11);
    EXPECT_NE(0x0000FFu, indicator);
    EXPECT_EQ(0u, indicator & 0x0000FF) << "a frame cell: red and green only";

    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MAPPANEL_PNG", root.file("mappanel.png")));

    if (seconds > 0)
        screenwindow::runFor(toolkit, seconds);
}

} // namespace
