// Surfaces of skin-driven widgets on the screen: the state chosen with its fallbacks, the nine-part painter without
// horizontal stretching, a tiled area kept as one drawn part, the warning about many drawn parts, and embedded
// toolkit components following their widget's visibility.
#include <gtest/gtest.h>

#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/NativeLabel.h"
#include "mawt/Rectangle.h"
#include "mwt/Skin.h"
#include "support/SkinAppRuntime.h"

namespace {

class SurfaceTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        openApp();
        frame = child("FRAME");
    }
    void putRect(const char16_t* key, int x, int y, int w, int h)
    {
        top->skin->values.put(new String(key), new Rectangle(x, y, w, h), true, true);
    }
    // The screen pixel at a point of the panel, after a repaint.
    plat::ColorRef at(int x, int y)
    {
        panel->repaint();
        pump();
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        return pixel(r.left + x, r.top + y);
    }
    static plat::ColorRef rgb(int r, int g, int b) { return (plat::ColorRef)(b << 16 | g << 8 | r); }
    MWTComponent* frame = nullptr;
};

TEST_F(SurfaceTest, TheStateChosenFallsBackToSurfacesTheSkinHas)
{
    // FRAME has states 0 (green border) and 1 (yellow border) only.
    struct Row {
        const char* what;
        uint32_t flags;
        bool focused;
        plat::ColorRef corner;
    };
    const Row rows[] = {
        {"plain", 0, false, rgb(0, 128, 0)},
        {"pressed", MWTComponent::PRESSED, false, rgb(255, 255, 0)},
        {"focus owner", 0, true, rgb(255, 255, 0)},
        {"disabled (no S4)", MWTComponent::DISABLED, false, rgb(0, 128, 0)},
        {"disabled and pressed", MWTComponent::DISABLED | MWTComponent::PRESSED, false, rgb(0, 128, 0)},
        {"selected and pressed (no S3, no S2)", MWTComponent::SELECTED | MWTComponent::PRESSED, false, rgb(0, 128, 0)},
    };
    const uint32_t keep = frame->flags;
    for (const Row& row : rows) {
        frame->flags = keep | row.flags;
        panel->focusOwner = row.focused ? frame : nullptr;
        EXPECT_EQ(row.corner, at(frame->bounds.x, frame->bounds.y)) << row.what;
        frame->flags = keep;
    }
    panel->focusOwner = nullptr;
    // With a state 2 of its own, selected and pressed paints it.
    putRect(u"FRAME_S2", 32, 0, 16, 16);
    frame->surfacesStale = true;
    frame->flags = keep | MWTComponent::SELECTED | MWTComponent::PRESSED;
    EXPECT_EQ(rgb(255, 0, 0), at(frame->bounds.x + 6, frame->bounds.y + 6));
    frame->flags = keep;
}

TEST_F(SurfaceTest, NinePartsWithoutHorizontalStretchingDrawTheWholeWidthAtTheLeft)
{
    // IS starts at S's x: no stretched columns; the full 16 columns of S sit at the left edge.
    putRect(u"FRAME_IS0", 0, 4, 16, 8);
    frame->surfacesStale = true;
    const int x = frame->bounds.x, y = frame->bounds.y;
    EXPECT_EQ(rgb(0, 0, 255), at(x + 8, y + 10));   // the blue centre of S in the stretched middle row
    EXPECT_EQ(rgb(0, 128, 0), at(x + 1, y + 10));   // S's left border
    EXPECT_EQ(rgb(0, 128, 0), at(x + 14, y + 10));  // S's right border, still at the left edge
    EXPECT_EQ(rgb(0, 0, 255), at(x + 40, y + 10));  // beyond S: nothing drawn, the root's tile shows
    EXPECT_EQ(rgb(0, 128, 0), at(x + 15, y));       // top-left corner part is all of S's top
}

TEST_F(SurfaceTest, ATiledAreaIsOneDrawnRecordAndPaintedWhole)
{
    putRect(u"FRAME_TILE0", 0, 0, 4, 4);  // a green 4 x 4 tile over 160 x 30: 40 x 8 tiles
    String is0(u"FRAME_IS0");
    top->skin->values.remove(&is0, true, true);
    frame->surfacesStale = true;
    const int x = frame->bounds.x, y = frame->bounds.y;
    EXPECT_EQ(rgb(0, 128, 0), at(x + 1, y + 1));
    EXPECT_EQ(rgb(0, 128, 0), at(x + 157, y + 26));
    EXPECT_EQ(1, frame->drawnCount);
    EXPECT_EQ(std::string::npos, logText().find("surface rects of \"FRAME\""));
}

TEST_F(SurfaceTest, ManyDrawnPartsAreWarnedAbout)
{
    Image* image = Image::createImage(16, 16, 0);
    ASSERT_NE(nullptr, image);
    Graphics* g = image->getGraphics(nullptr);
    ASSERT_NE(nullptr, g);
    const Rectangle part(0, 0, 4, 4);
    panel->lock();
    frame->drawnCount = 0;
    for (int i = 0; i < 320; ++i)
        frame->addSurfaceRect(part, *g, nullptr, i % 4, i / 4);
    panel->unlock();
    delete g;
    delete image;
    EXPECT_EQ(320, frame->drawnCount);
    const std::string log = logText();
    EXPECT_NE(std::string::npos,
              log.find("MWTComponent warning: increasing # surface rects of \"FRAME\" to 64. Check your skin props!"));
    EXPECT_NE(std::string::npos, log.find("of \"FRAME\" to 512."));
    EXPECT_EQ(std::string::npos, log.find("of \"FRAME\" to 32."));
}

TEST_F(SurfaceTest, EmbeddedComponentsFollowTheirWidgetsVisibility)
{
    NativeLabel* native = new NativeLabel(String(u"12 km"), 0);
    frame->attachNative(native, true);
    frame->placeNative(native, 5, 6, 40, 12);
    EXPECT_EQ(frame->bounds.x + 5, native->x.load());
    EXPECT_EQ(frame->bounds.y + 6, native->y.load());
    EXPECT_TRUE(native->isVisible());
    panel->lock();
    frame->setVisible(false);
    panel->unlock();
    EXPECT_FALSE(native->isVisible());
    EXPECT_EQ(-500, native->x.load());
    panel->lock();
    frame->setVisible(true);
    panel->unlock();
    EXPECT_TRUE(native->isVisible());
    frame->attachNative(native, false);
    EXPECT_EQ(nullptr, panel->nativeOwners.get(native));
    delete native;
}

} // namespace
