// test-labels: threads
// The main map panel on the screen: connected to the scripted map service through its connect event, the tiles
// of the tile server under the map, the data counter at the bottom right and the imagery credit beside the loaded
// share's box, checked at their places in the screenshot.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mtiles/30/TilesCreditItem.h"
#include "mtiles/30/TilesPanelFixture.h"
#include "peloxmc/MMCTestPanel.h"
#include "peloxmc/ServedPanelFixture.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "pelox/PeloxClient.h"
#include "platform/os/Clock.h"
#include "support/ScreenWindow.h"

using mmcpaneltest::TestPanel;

namespace {

// The fixture tiles' red (tests/data/mtiles/make_tiles.sh), within JPEG's error and the 16-bit screen's rounding.
constexpr uint32_t RED = 0xC81E1E;
constexpr int TOLERANCE = 24;

bool near(uint32_t colour, uint32_t wanted)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int(colour >> shift & 0xFF) - int(wanted >> shift & 0xFF)) > TOLERANCE)
            return false;
    return true;
}

// The client's own widget names: the panel's factory makes them.
const char* const CLIENT_WIDGETS = "C_STATUS=com.tarnwell.pelox,StatusPainter,#none,0,0,1\nR_STATUS=8,8,100,20\n"
                                   "C_TILES=com.tarnwell.peloxmc,TilesComponent,#none,0,0,1\nR_TILES=0,0,1,1\n"
                                   "PRESHOW=TPIO,STATUS,TILES\nTRAFFICVOLUME_ENABLED=1\n";

} // namespace

class MMCPanelScreenTest : public ServedPanelFixture<TestPanel, TilesPanelFixture> {
protected:
    void SetUp() override
    {
        ServedPanelFixture::SetUp();
        extendSkin(CLIENT_WIDGETS);
    }
    void TearDown() override
    {
        ServedPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }

    void fillScreen()
    {
        app->frame->setBounds(0, 0, plat::Display::get().width(), plat::Display::get().height());
        pump();
        panel->lock();
        mapPanel->setBounds(0, 0, top->bounds.width, top->bounds.height);
        panel->unlock();
        show();
    }
    // The panel's connect event against the scripted service, its question answered.
    void connectPanel()
    {
        servePeer();
        mapPanel->handleSkinEvent(MMCPanel::EVENT_CONNECT, nullptr, 0, 0, false, nullptr, nullptr);
        if (panel_()->isOpen(u"CONNECT")) {
            ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_YES"));
        }
        ASSERT_TRUE(pumpUntil([&] {
            PeloxClient* client = panel_()->getClient();
            return client && client->getState() == PeloxClient::STATE_CONNECTED && !panel_()->isBusy();
        }));
    }
    // Panel points of strong red text (brighter than the red tiles) in the rectangle.
    int redTextIn(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                const uint32_t c = colourAt(x, y);
                n += (c >> 16 & 0xFF) >= 0xE0 && (c >> 8 & 0xFF) <= 0x60 && (c & 0xFF) <= 0x60;
            }
        return n;
    }
    // Panel points of yellow text in the rectangle: the small font is smoothed into the black box, so its strokes
    // are yellow of any brightness.
    int yellowTextIn(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                const uint32_t c = colourAt(x, y);
                const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                n += r >= 0x60 && std::abs(r - g) <= 8 && b <= 0x20;
            }
        return n;
    }
};

TEST_F(MMCPanelScreenTest, MapTilesDataCounterAndCreditAtTheirPlaces)
{
    writePainterFiles();
    openWithServer();
    stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
    fillScreen();
    ASSERT_NE(nullptr, panel_()->getTrafficVolumeItem()) << "the data counter made from the skin";
    startTiles();
    scriptProvider();
    tileServer.setFallback([](int, int, int) {
        TileServerPeer::Answer a;
        a.kind = TileServerPeer::Answer::Data;
        a.bytes = TileServerPeer::fixture("red.jpg");
        a.credit = "Red Sky Imaging";
        return a;
    });
    connectPanel();
    ASSERT_TRUE(service.waitAreas(1, 5000));
    fire(mapPanel);
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));
    tilespanel::TilingPanel shell(tiles());
    shell.dispatch("TILES_UNDER");
    for (int i = 0; i < 100 && (layer()->currentTileCount() == 0 || layer()->getCreditItem()->getLines().empty());
         ++i) {
        tiles()->updateTiles(true);
        settleCanvas();
        show();
    }
    ASSERT_GT(layer()->currentTileCount(), 0);
    // The clock stands still from here, so the counter stays within its display time; the application switches the
    // counter on, and its tick after the connection's traffic shows the figure.
    plat::TestClock::set(plat::wallClockMillis(), plat::tickMillis());
    panel_()->getTrafficVolumeItem()->setActivated(true);
    panel_()->getTrafficVolumeItem()->onTrigger();
    ASSERT_NE(0, panel_()->getTrafficVolumeItem()->getText().length());
    settleCanvas();
    show();

    const Rectangle& canvasRect = mapPanel->canvasRect;
    // Map area: the tiles show through the map at most sample points of the canvas's middle.
    int red = 0, samples = 0;
    for (int i = 1; i < 5; i++)
        for (int j = 1; j < 5; j++, samples++)
            red += near(colourAt(canvasRect.x + canvasRect.width * i / 5, canvasRect.y + canvasRect.height * j / 5),
                        RED);
    EXPECT_GE(red, samples / 4) << "tiles under the map";

    // Status box: the data counter's black box 5 pixels from the canvas's right and 42 above its bottom, with
    // yellow text; the tiles right of it and below it.
    const int right = canvasRect.x + canvasRect.width - TrafficVolumeItem::RIGHT_MARGIN;
    const int bottom = canvasRect.y + canvasRect.height - TrafficVolumeItem::BOTTOM_MARGIN;
    const int height = panel_()->getTrafficVolumeItem()->getHeight();
    ASSERT_GT(height, 4);
    EXPECT_EQ(0u, colourAt(right - 1, bottom - 1)) << "the box's corner";
    EXPECT_EQ(0u, colourAt(right - 1, bottom - height + 1)) << "the box's right edge";
    EXPECT_GT(yellowTextIn(right - 80, bottom - height, right, bottom), 0) << "the figure in yellow";
    EXPECT_TRUE(near(colourAt(right + 3, bottom - 2), RED)) << "right of the box";
    EXPECT_TRUE(near(colourAt(right - 2, bottom + 3), RED)) << "below the box";

    // Copyright label: the imagery credit in red beside the loaded share's box at the column's start (8, 8).
    EXPECT_EQ(0xFFFF00u, colourAt(8 + 2, 8 + 2)) << "the loaded share's box";
    EXPECT_GT(redTextIn(8, 8, canvasRect.x + canvasRect.width, 8 + 30), 0) << "the credit's text";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MMCPANEL_PNG", root.file("mmcpanel.png")));
}
