// A small scene on the screen (lines, fills, text, an image) saved as PNG; with OSTREL_SCENE_SHOW=<seconds> it is
// also shown in a window for that long, and OSTREL_SCENE_PNG=<path> keeps the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "mawt/GdiGraphics.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "platform/display/Display.h"
#include "platform/display/WindowPresenter.h"
#include "support/LoggedRuntimeTest.h"
#include "support/ScreenWindow.h"

namespace {

Color rgb(int v)
{
    return Color(v >> 16 & 255, v >> 8 & 255, v & 255, 0);
}

// A marker image: a blue disc on white, white being transparent.
Image* makeMarker()
{
    Image* marker = Image::createImage(16, 16, 0);
    std::unique_ptr<Graphics> g(marker->getGraphics(nullptr));
    g->setColor(rgb(0xFFFFFF));
    g->fillRect(0, 0, 16, 16);
    g->setColor(rgb(0x1050E0));
    g->fillOval(1, 1, 15, 15, false);
    g->setColor(rgb(0xFFFFFF));
    g->fillOval(5, 5, 11, 11, false);
    marker->setTransparentColor(rgb(0xFFFFFF));
    return marker;
}

void drawScene(Graphics& g, int width, int height)
{
    g.setColor(rgb(0xF2EFE9)); // map paper
    g.fillRect(0, 0, width, height);
    g.setColor(rgb(0xAAD3DF)); // a lake
    g.fillOval(40, 300, 260, 420, false);
    g.setColor(rgb(0xC8FACC)); // a park
    int px[] = {300, 440, 460, 330}, py[] = {80, 60, 200, 230};
    g.fillPolygon(px, py, 4, false);
    g.setColor(rgb(0xD0D0D0)); // streets
    for (int i = 0; i < 12; i++) {
        g.drawLine(0, 40 + i * 50, width, 20 + i * 55);
        g.drawLine(30 + i * 40, 0, 10 + i * 42, height);
    }
    Color route = rgb(0xE03020);
    g.setStroke(5, &route, 1); // the route
    int rx[] = {60, 140, 220, 300, 380}, ry[] = {560, 470, 480, 350, 140};
    g.drawPolyline(rx, ry, 5);
    g.setStroke(1, nullptr, 1);
    g.setColor(rgb(0xFFFFFF)); // a label box
    g.fillRoundRect(20, 20, 200, 44, 12, 12, true);
    g.setColor(rgb(0x202020));
    g.setFont(Font(u"Helvetica", 1, 24, 0, true));
    g.drawString(String(u"Ostrel"), 34, 52);
    g.setFont(Font(u"Helvetica", 0, 16, 900, true));
    g.drawString(String(u"Lakeside road"), 250, 600);
    std::unique_ptr<Image> marker(makeMarker());
    g.drawImage(marker.get(), 372, 132, 256);
    g.drawImage(marker.get(), 52, 530, 32, 32, 0, 0, 16, 16, 256);
}

// The default screen, shown in a window when OSTREL_SCENE_SHOW asks for it, with the toolkit started.
class SceneTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        const char* show = getenv("OSTREL_SCENE_SHOW");
        seconds = show ? atoi(show) : 0;
        plat::Presenter* presenter =
            seconds > 0 ? plat::WindowPresenter::open(config.width, config.height, "Ostrel scene") : nullptr;
        plat::Display::reset(config, presenter);
        LoggedRuntimeTest::SetUp();
    }
    void TearDown() override
    {
        LoggedRuntimeTest::TearDown();
        plat::Display::reset(config);
    }
    void startPackages() override { Toolkit::init(0); }
    void stopPackages() override { Toolkit::deinit(); }

    plat::DisplayConfig config;
    int seconds = 0;
};

TEST_F(SceneTest, DrawsOnTheScreenAndSavesAPng)
{
    plat::Display& display = plat::Display::get();
    {
        std::unique_ptr<plat::DeviceContext> screen(display.createScreenContext());
        GdiGraphics g(0, 0, display.width(), display.height());
        g.attach(screen.get());
        drawScene(g, display.width(), display.height());
        g.dispose();
    }
    display.present(plat::GdiRect{0, 0, display.width(), display.height()});

    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_SCENE_PNG", root.file("scene.png")));

    // The lake's middle, the park, the marker's ring and the paper, as the 16-bit screen holds them.
    plat::Bitmap& fb = display.framebuffer();
    auto at = [&](int x, int y) { return fb.toColorRef(fb.rawPixel(x, y)); };
    auto as16 = [&](int v) { return fb.toColorRef(fb.toPixel(plat::makeColorRef(v >> 16, v >> 8 & 255, v & 255))); };
    EXPECT_EQ(as16(0xAAD3DF), at(150, 400));
    EXPECT_EQ(as16(0xC8FACC), at(380, 150));
    EXPECT_EQ(as16(0x1050E0), at(374, 140));
    EXPECT_EQ(as16(0xF2EFE9), at(470, 630));

    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

} // namespace
