// test-labels: threads
// The stand-in strip of symbol items in front of a skin's strip: one per skin, gone with the item that put it
// there, drawing a symbol item from the item's own strip and every other region as the skin's strip does.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mwt/ImageResource.h"
#include "mwt/Skin.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MMCSymbolImageLib.h"
#include "support/MapletPanelFixture.h"

namespace {

constexpr int OPAQUE = 256;
constexpr uint32_t LIME = 0x00FF00;
constexpr uint32_t GROUND = 0x102030;

class MMCSymbolImageLibTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/peloxmc/resUnified/symNT0.gif", std::ios::binary);
        root.write("app/resUnified/symNT0.gif",
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        openPanel();
        panel->lock();
        panel->root = mapPanel;
        first.reset(new MWTComponent);
        second.reset(new MWTComponent);
        first->initSkin(mapPanel, nullptr);
        second->initSkin(mapPanel, nullptr);
        panel->unlock();
        skinStrip = mapPanel->skin->image;
        ASSERT_NE(nullptr, skinStrip);
    }
    void TearDown() override
    {
        first.reset();
        second.reset();
        if (panel && top) {
            panel->lock();
            panel->root = top;
            panel->unlock();
        }
        MapletPanelFixture::TearDown();
    }
    // The item's strip asked for until it has arrived.
    bool loaded(MMCLocation& item)
    {
        return within5s([&] {
            pump();
            return item.getImage() != nullptr;
        });
    }
    // A 20 x 10 picture of the ground colour and its graphics.
    struct Canvas {
        Canvas() : image(Image::createImage(20, 10, 24))
        {
            for (int y = 0; y < 10; y++)
                for (int x = 0; x < 20; x++)
                    image->setPixel(x, y, GROUND);
            g.reset(image->getGraphics(nullptr));
        }
        std::unique_ptr<Image> image;
        std::unique_ptr<Graphics> g;
    };
    ImageResource* slot() { return mapPanel->skin->image; }

    // Two widgets sharing the map panel's skin.
    std::unique_ptr<MWTComponent> first, second;
    ImageResource* skinStrip = nullptr;
};

TEST_F(MMCSymbolImageLibTest, ItemsOfOneSkinShareOneStandIn)
{
    MMCLocation a, b;
    a.attachTo(first.get());
    b.attachTo(second.get());
    ASSERT_NE(nullptr, a.wrapper);
    EXPECT_EQ(nullptr, b.wrapper) << "the second item uses the stand-in that is there";
    EXPECT_EQ(a.wrapper, slot());
    EXPECT_EQ(skinStrip, a.wrapper->previous);
    EXPECT_EQ(skinStrip->width, a.wrapper->width);
    EXPECT_EQ(skinStrip->height, a.wrapper->height);
}

// An item whose symbol has not come yet has an empty rectangle: its stand-in is no invalid picture for the log.
TEST_F(MMCSymbolImageLibTest, AStandInMadeBeforeTheItemsSymbolCameLogsNothing)
{
    MMCLocation item;
    item.attachTo(first.get());
    ASSERT_NE(nullptr, item.wrapper);
    EXPECT_EQ(std::string::npos, logText().find("Invalid image")) << logText();
}

TEST_F(MMCSymbolImageLibTest, TheItemThatPutItThereTakesItAway)
{
    std::unique_ptr<MMCLocation> a(new MMCLocation);
    a->attachTo(first.get());
    ASSERT_NE(skinStrip, slot());
    a.reset();
    EXPECT_EQ(skinStrip, slot()) << "the skin's own strip again";
    MMCLocation b;
    b.attachTo(second.get());
    EXPECT_NE(nullptr, b.wrapper) << "a later item puts a new one there";
}

TEST_F(MMCSymbolImageLibTest, ASymbolItemIsDrawnFromItsOwnStrip)
{
    MMCLocation item;
    item.init(panel, 3);
    ASSERT_TRUE(loaded(item));
    item.attachTo(first.get());
    Canvas c;
    slot()->drawRegion(&item, c.g.get(), 1, 1, OPAQUE);
    // Cell 3 of strip 0 holds a lime block 4 wide and 5 high (tests/data/peloxmc/make_symbols.sh).
    EXPECT_EQ(LIME, c.image->getPixel(1, 1));
    EXPECT_EQ(LIME, c.image->getPixel(4, 5));
    EXPECT_EQ(GROUND, c.image->getPixel(5, 1)) << "right of the block";
    EXPECT_EQ(GROUND, c.image->getPixel(1, 6)) << "below the block";
}

TEST_F(MMCSymbolImageLibTest, OtherRegionsAreTheSkinStrips)
{
    MMCLocation item;
    item.attachTo(first.get());
    const Rectangle region(0, 0, 12, 8);
    Canvas through, plain;
    slot()->drawRegion(&region, through.g.get(), 2, 1, OPAQUE);
    skinStrip->drawRegion(&region, plain.g.get(), 2, 1, OPAQUE);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(plain.image->getPixel(x, y), through.image->getPixel(x, y)) << x << "," << y;
    EXPECT_EQ(skinStrip->getCellSize(false), slot()->getCellSize(false));
}

TEST_F(MMCSymbolImageLibTest, AnItemWithoutItsStripDrawsNothing)
{
    MMCLocation item;
    // Strip 5 is not among the resources: it never arrives.
    item.init(panel, 57);
    item.attachTo(first.get());
    Canvas c;
    slot()->drawRegion(&item, c.g.get(), 0, 0, OPAQUE);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(GROUND, c.image->getPixel(x, y)) << x << "," << y;
}

} // namespace
