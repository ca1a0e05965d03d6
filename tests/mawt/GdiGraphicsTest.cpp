// GDI graphics drawing into images: deferred clears, pen caching, clip, translation, shapes, text and images.
#include "mawt/GdiGraphics.h"
#include "mawt/Image.h"
#include "mawt/FontMetrics.h"
#include "mawt/Rectangle.h"

#include <climits>
#include <memory>

#include "DrawingRuntime.h"

namespace {

// Draws through a GDI graphics into a small in-memory image and judges the result by reading
// pixels back. The fixture makes a fresh black 60 by 40 image and a graphics on it for each test;
// helpers count the pixels of a colour or find the box around them. Some tests also look at the
// graphics' own state, such as the waiting fill, cached pen and clip edges. A graphics selects its
// objects into the image's context and puts the old ones back when it goes, so it has to be
// released before its image.
const int RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, BLACK = 0;

// Splits 0xRRGGBB into its parts. The shift binds tighter than the mask, so 0x00FF00 gives (0,
// 255, 0).
Color rgb(int v)
{
    return Color(v >> 16 & 255, v >> 8 & 255, v & 255, 0);
}

class GdiGraphicsTest : public DrawingRuntimeTest {
protected:
    void SetUp() override
    {
        DrawingRuntimeTest::SetUp();
        image.reset(Image::createImage(60, 40, 24));
        ASSERT_TRUE(image);
        // The null argument means there is no earlier graphics to take over. The cast gives the
        // tests access to the GDI members they inspect.
        g.reset(static_cast<GdiGraphics*>(image->getGraphics(nullptr)));
        ASSERT_TRUE(g);
    }
    void TearDown() override
    {
        // The graphics goes first because releasing it still touches the image's context, where it
        // restores the original pen.
        g.reset();
        image.reset();
        DrawingRuntimeTest::TearDown();
    }
    int count(int colour) const
    {
        int n = 0;
        for (int y = 0; y < image->getHeight(); y++)
            for (int x = 0; x < image->getWidth(); x++)
                n += image->getPixel(x, y) == colour;
        return n;
    }
    // Box [left, right) x [top, bottom) of the pixels of one colour.
    Rectangle box(int colour) const
    {
        // The start values lie outside the images used here, so the first match replaces all four.
        // Without a match the result is (1000, 1000, -1001, -1001), which equals none of the
        // expected boxes.
        int l = 1000, t = 1000, r = -1, b = -1;
        for (int y = 0; y < image->getHeight(); y++)
            for (int x = 0; x < image->getWidth(); x++)
                if (image->getPixel(x, y) == colour) {
                    l = std::min(l, x);
                    t = std::min(t, y);
                    r = std::max(r, x + 1);
                    b = std::max(b, y + 1);
                }
        return Rectangle(l, t, r - l, b - t);
    }
    static bool same(const Rectangle& a, int x, int y, int w, int h)
    {
        return a.x == x && a.y == y && a.width == w && a.height == h;
    }

    std::unique_ptr<Image> image;
    std::unique_ptr<GdiGraphics> g;
};

TEST_F(GdiGraphicsTest, FullClipFillsWaitAndPaintOnceInTheLastColour)
{
    g->setDeferredFill(true);
    g->setColor(rgb(RED));
    g->fillRect(0, 0, 60, 40);
    g->setColor(rgb(BLUE));
    // Larger than the clip on all sides, so it also counts as a full fill and replaces the waiting
    // red one; red must never reach the image.
    g->fillRect(-5, -5, 70, 50);
    EXPECT_TRUE(g->fillPending);
    EXPECT_EQ(60 * 40, count(BLACK)); // nothing painted yet
    g->setColor(rgb(GREEN));
    g->drawLine(0, 0, 10, 0);
    EXPECT_FALSE(g->fillPending);
    EXPECT_EQ(0, count(RED));
    // The line from 0 to 10 leaves out its end point and paints x = 0 to 9, ten pixels.
    EXPECT_EQ(10, count(GREEN));
    EXPECT_EQ(60 * 40 - 10, count(BLUE));
    EXPECT_EQ(GREEN, g->getColor().value); // the fill colour came back after the clear
}

TEST_F(GdiGraphicsTest, ImageCoveringTheClipDropsTheWaitingFill)
{
    std::unique_ptr<Image> cover(Image::createImage(60, 40, 16));
    std::unique_ptr<Graphics> cg(cover->getGraphics(nullptr));
    cg->setColor(rgb(GREEN));
    cg->fillRect(0, 0, 60, 40);
    cg.reset();

    g->setDeferredFill(true);
    g->setColor(rgb(RED));
    g->fillRect(0, 0, 60, 40);
    // The image hides the whole clip, so the waiting red fill is dropped instead of painted.
    g->drawImage(cover.get(), 0, 0, 256);
    EXPECT_FALSE(g->fillPending);
    EXPECT_EQ(0, count(RED));
    EXPECT_EQ(60 * 40, count(0x00FC00)); // green as the 16-bit image holds it

    // An image that leaves part of the clip open lets the fill through first.
    g->fillRect(0, 0, 60, 40);
    // A new image is black. Its 10 by 10 pixels cover 100 of the 2400, which leaves 2300 for the
    // red fill.
    std::unique_ptr<Image> small(Image::createImage(10, 10, 24));
    g->drawImage(small.get(), 5, 5, 256);
    EXPECT_EQ(60 * 40 - 100, count(RED));
    EXPECT_EQ(100, count(BLACK));
}

TEST_F(GdiGraphicsTest, ImageThatLeavesPixelsOpenKeepsTheWaitingFill)
{
    // Each image reaches over the whole clip but leaves some of its pixels undrawn: those must show the fill.
    struct Row {
        const char* name;
        int sx, sy;  // source corner; the source is as large as the destination
        bool keyed;  // the image's green is its transparent colour
        int filled;  // pixels that must come out red
    };
    // In the first row the black 10 by 10 square is the opaque part, so 2300 pixels stay open. In
    // the other two the source is shifted by 10 and 5, so 50 * 35 = 1750 pixels have image data
    // behind them and 650 stay open.
    const Row rows[] = {
        {"transparent colour", 0, 0, true, 60 * 40 - 100},
        {"source reaching past the image's right and bottom", 10, 5, false, 60 * 40 - 50 * 35},
        {"source starting before the image's left and top", -10, -5, false, 60 * 40 - 50 * 35},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<Image> cover(Image::createImage(60, 40, 24));
        std::unique_ptr<Graphics> cg(cover->getGraphics(nullptr));
        cg->setColor(rgb(GREEN));
        cg->fillRect(0, 0, 60, 40);
        cg->setColor(rgb(BLACK));
        cg->fillRect(20, 10, 10, 10);
        cg.reset();
        if (r.keyed)
            cover->setTransparentColor(rgb(GREEN));

        // What the last frame left behind.
        g->setDeferredFill(false);
        // Painted at once because deferral is off. Blue surviving to the end would mean that the
        // waiting fill was dropped although the image left pixels open.
        g->setColor(rgb(BLUE));
        g->fillRect(0, 0, 60, 40);

        g->setDeferredFill(true);
        g->setColor(rgb(RED));
        g->fillRect(0, 0, 60, 40);
        g->drawImage(cover.get(), 0, 0, 60, 40, r.sx, r.sy, 60, 40, 256);
        EXPECT_FALSE(g->fillPending);
        EXPECT_EQ(0, count(BLUE));
        EXPECT_EQ(r.filled, count(RED));
    }
}

TEST_F(GdiGraphicsTest, WaitingFillCoversTheClipItWasAskedFor)
{
    // The fill covers the clip of its request, whatever clip the drawing that follows has.
    auto fillThenDraw = [this](const Rectangle& fillClip, const Rectangle& drawClip) {
        // Starts each round from an all-blue image: deferral is off and the clip is reset, so this
        // fill reaches the image before the red one is requested.
        g->setDeferredFill(false);
        g->resetClip();
        g->setColor(rgb(BLUE));
        g->fillRect(0, 0, 60, 40);
        g->setDeferredFill(true);
        g->clipRect(fillClip);
        g->setColor(rgb(RED));
        g->fillRect(0, 0, 60, 40);
        // The clip changes while the red fill is still waiting. Painting it with the clip in force
        // at drawing time would give the wrong area.
        g->resetClip();
        g->clipRect(drawClip);
        g->setColor(rgb(GREEN));
        // One step to the right with the end point left out paints exactly one pixel, enough to
        // force the waiting fill out.
        g->drawLine(drawClip.x, drawClip.y, drawClip.x + 1, drawClip.y);
    };
    fillThenDraw(Rectangle(0, 0, 60, 40), Rectangle(10, 10, 5, 5));
    // The narrow drawing clip must not cut the fill: all 2400 pixels are red except the green one.
    EXPECT_EQ(60 * 40 - 1, count(RED));
    fillThenDraw(Rectangle(10, 10, 20, 10), Rectangle(0, 0, 60, 40));
    // The line's pixel lies at the corner, outside the fill.
    EXPECT_EQ(20 * 10, count(RED));
    EXPECT_EQ(60 * 40 - 20 * 10 - 1, count(BLUE));
}

TEST_F(GdiGraphicsTest, DeferredFillIsOffUnlessAsked)
{
    g->setColor(rgb(RED));
    g->fillRect(0, 0, 60, 40);
    EXPECT_FALSE(g->fillPending);
    EXPECT_EQ(60 * 40, count(RED));
}

TEST_F(GdiGraphicsTest, PolylineOfOnePointDrawsNothingAndTrianglesFill)
{
    g->setColor(rgb(RED));
    int x1[] = {5}, y1[] = {5};
    g->drawPolyline(x1, y1, 1);
    EXPECT_EQ(0, count(RED));

    int xs[] = {0, 20, 0}, ys[] = {0, 0, 20};
    g->fillPolygon(xs, ys, 3, false);
    // The point buffer has grown to exactly the three points asked for.
    EXPECT_EQ(3, g->pointCapacity);
    // The slanted edge is x + y = 20. Pixel (18, 0) has its centre at (18.5, 0.5), sum 19, and is
    // inside; (19, 0) sums to exactly 20 and is left out. The box is therefore 19 wide and, by
    // symmetry, 19 high.
    EXPECT_TRUE(same(box(RED), 0, 0, 19, 19)); // pixels whose centres lie inside
    EXPECT_EQ(RED, image->getPixel(2, 2));
    EXPECT_EQ(BLACK, image->getPixel(18, 18));
    EXPECT_EQ(1, g->lineStyle); // the outline style came back

    int px[] = {30, 40, 40}, py[] = {10, 10, 20};
    g->setColor(rgb(GREEN));
    g->drawPolyline(px, py, 3);
    EXPECT_EQ(GREEN, image->getPixel(40, 10));
    EXPECT_EQ(GREEN, image->getPixel(40, 19));
    EXPECT_NE(GREEN, image->getPixel(40, 20)); // the last point is left out
}

TEST_F(GdiGraphicsTest, PensAreRemadeOnlyWhenTheirColourWidthOrStyleChanges)
{
    g->setColor(rgb(RED));
    g->drawLine(0, 0, 10, 0);
    plat::Pen* first = g->ownPen;
    ASSERT_NE(nullptr, first);
    g->drawLine(0, 1, 10, 1);
    EXPECT_EQ(first, g->ownPen);

    Color blue = rgb(BLUE);
    g->setStroke(1, &blue, 1); // same width and style, new colour
    // The flag covers width and style. A new colour leaves it unset, yet the next line must still
    // be drawn with a new pen.
    EXPECT_FALSE(g->penChanged);
    g->drawLine(0, 2, 10, 2);
    EXPECT_NE(first, g->ownPen);
    EXPECT_EQ(BLUE, image->getPixel(5, 2));
    EXPECT_EQ(RED, image->getPixel(5, 1));

    plat::Pen* second = g->ownPen;
    // A null colour keeps the current one, so the wider pen is still blue.
    g->setStroke(3, nullptr, 1);
    EXPECT_TRUE(g->penChanged);
    g->drawLine(20, 20, 40, 20);
    EXPECT_NE(second, g->ownPen);
    EXPECT_EQ(3, g->ownPen->width());
    // A pen of width 3 along row 20 covers rows 19 to 21.
    EXPECT_EQ(BLUE, image->getPixel(30, 21));

    plat::Brush* brush = nullptr;
    g->fillRect(0, 30, 5, 5);
    brush = g->ownBrush;
    g->fillRect(10, 30, 5, 5);
    // Brushes are cached like pens: a second fill in the same colour reuses the first one's brush.
    EXPECT_EQ(brush, g->ownBrush);
}

TEST_F(GdiGraphicsTest, ClipWithNegativeWidthIsEmptyAtTheLeftEdge)
{
    g->translate(3, 4);
    g->clipRect(10, 10, -5, 8);
    EXPECT_EQ(13, g->clipLeft);
    // The left edge is 10 + 3 = 13. The right edge would be 13 - 5 = 8 and is held at 13, so the
    // clip has no width but never turns inside out.
    EXPECT_EQ(13, g->clipRight);
    EXPECT_EQ(14, g->clipTop);
    EXPECT_EQ(22, g->clipBottom);
    g->setColor(rgb(RED));
    // With the translation of (3, 4) this is the whole image in device coordinates, so any opening
    // in the clip would show red.
    g->fillRect(-3, -4, 60, 40);
    EXPECT_EQ(0, count(RED));
}

TEST_F(GdiGraphicsTest, ClipTranslationAndBounds)
{
    g->translate(10, 5);
    g->clipRect(0, 0, 20, 10);
    Rectangle r;
    g->getClipBounds(r);
    // Clip bounds are given in translated coordinates: the device box (10, 5) to (30, 15) reads as
    // starting at (0, 0).
    EXPECT_TRUE(same(r, 0, 0, 20, 10));
    g->setColor(rgb(RED));
    g->fillRect(-100, -100, 400, 400);
    EXPECT_TRUE(same(box(RED), 10, 5, 20, 10));

    g->setClip(0, 0, 15, 15); // device coordinates, within the current clip
    g->getClipBounds(r);
    // The device box (0, 0) to (15, 15) cut with (10, 5) to (30, 15) leaves (10, 5) to (15, 15), 5
    // wide and 10 high.
    EXPECT_TRUE(same(r, 0, 0, 5, 10));
    g->resetClip();
    g->getClipBounds(r);
    // Resetting the clip opens the whole image but keeps the translation, so the image's corner
    // reads as (-10, -5).
    EXPECT_TRUE(same(r, -10, -5, 60, 40));
    int x, y;
    g->getTranslation(x, y);
    EXPECT_EQ(10, x);
    EXPECT_EQ(5, y);
}

TEST_F(GdiGraphicsTest, OvalFillsTheBoxGivenByTwoCorners)
{
    g->setColor(rgb(RED));
    g->fillOval(10, 10, 30, 20, false);
    // The arguments are corners: 30 - 10 gives a width of 20 and 20 - 10 a height of 10. The round
    // rectangle below takes a width and height instead.
    EXPECT_TRUE(same(box(RED), 10, 10, 20, 10));
    g->setColor(rgb(BLUE));
    g->setStroke(1, nullptr, 1);
    g->fillRoundRect(35, 5, 20, 20, 6, 6, false);
    EXPECT_TRUE(same(box(BLUE), 35, 5, 20, 20));
    // The box reaches this corner, but the rounding leaves the corner pixel itself unpainted.
    EXPECT_EQ(BLACK, image->getPixel(35, 5));
}

TEST_F(GdiGraphicsTest, RectanglesAnd3DEdges)
{
    g->setColor(rgb(RED));
    g->drawRect(5, 5, 10, 10);
    EXPECT_TRUE(same(box(RED), 5, 5, 11, 11)); // a closed outline through (x + w, y + h)
    EXPECT_EQ(BLACK, image->getPixel(10, 10));

    Color grey(100, 100, 100, 0);
    g->setColor(grey);
    g->draw3DRect(20, 20, 10, 10, true);
    // The mask drops whatever the colour value holds above 24 bits, so that it can be compared
    // with a pixel.
    int light = (int)(grey.brighter().value & 0xFFFFFF), dark = (int)(grey.darker().value & 0xFFFFFF);
    // A raised edge is light on the left and top, dark on the bottom and right; the dark lines lie
    // on 20 + 10 = 30.
    EXPECT_EQ(light, image->getPixel(20, 25));
    EXPECT_EQ(light, image->getPixel(25, 20));
    EXPECT_EQ(dark, image->getPixel(25, 30));
    EXPECT_EQ(dark, image->getPixel(30, 25));
    // The light and dark pens are temporary; the pen colour set before must be in force again.
    EXPECT_EQ(grey.value, g->penColor.value);
    g->drawRoundRect(40, 5, 10, 10, 4, 4);
    EXPECT_EQ(BLACK, image->getPixel(45, 10)); // outline only
    EXPECT_EQ((int)(grey.value & 0xFFFFFF), image->getPixel(45, 5));
}

TEST_F(GdiGraphicsTest, StringsSitOnTheirBaseline)
{
    Font f(u"Arial", 0, 16, 0, false);
    g->setFont(f);
    g->setColor(rgb(RED));
    g->translate(2, 3);
    g->drawString(String(u"HIH"), 8, 27);
    Rectangle ink = box(RED);
    EXPECT_EQ(30, ink.y + ink.height); // the baseline row (27 + 3) is the first without ink
    EXPECT_GE(ink.x, 10);
    // Drawing selected the new font, which clears the flag and fills in the text metrics.
    EXPECT_FALSE(g->fontChanged);
    EXPECT_GT(g->textMetrics.ascent, 0);

    // Positions here are 16.16 fixed point, so 40 << 16 is 40 pixels. The same letter started at 8
    // above, so its left stem moves right by 32. The baseline is at 20 + 3 = 23, which makes row
    // 22 the last one with ink.
    g->drawStringFixed(String(u"H"), 40 << 16, 20 << 16);
    EXPECT_EQ(RED, image->getPixel(ink.x + 40 - 8, 22));
}

TEST_F(GdiGraphicsTest, OpaqueStringsFillTheirBoxInThePenColour)
{
    Font f(u"Arial", 0, 14, 0, false);
    g->setFont(f);
    g->setColor(rgb(BLUE));
    g->drawString(String(), 0, 0); // selects the font
    std::unique_ptr<FontMetrics> m(g->getFontMetrics());
    String text(u"ab");
    g->drawStringOpaque(text, 10, 25, rgb(RED), m.get());
    int w = m->stringWidth(text);
    // The box runs from (x - 2, y - height) to (x + width + 2, y + 2), right and bottom left out.
    EXPECT_EQ(BLUE, image->getPixel(8, 25 - m->getHeight()));
    EXPECT_EQ(BLUE, image->getPixel(10 + w + 1, 26));
    EXPECT_EQ(BLACK, image->getPixel(10 + w + 2, 26));
    EXPECT_EQ(BLACK, image->getPixel(8, 27));
    EXPECT_EQ(BLACK, image->getPixel(7, 20));
    EXPECT_GT(count(RED), 0);
    // Text and background colours of the context come back.
    EXPECT_EQ(0xFF0000u, g->getContext()->textColor());
    EXPECT_EQ(0xFFFFFFu, g->getContext()->bkColor());
}

TEST_F(GdiGraphicsTest, TransparentImagesLeaveOutTheirKey)
{
    std::unique_ptr<Image> sprite(Image::createImage(4, 4, 24));
    std::unique_ptr<Graphics> sg(sprite->getGraphics(nullptr));
    sg->setColor(rgb(0xFFFFFF));
    sg->fillRect(0, 0, 4, 4);
    sg->setColor(rgb(GREEN));
    sg->fillRect(1, 1, 2, 2);
    sg.reset();
    sprite->setTransparentColor(rgb(0xFFFFFF));

    g->setColor(rgb(RED));
    g->fillRect(0, 0, 60, 40);
    g->drawImage(sprite.get(), 10, 10, 8, 8, 0, 0, 4, 4, 256);
    // The green 2 by 2 centre becomes 4 by 4 when the sprite is doubled, and the white key around
    // it is skipped.
    EXPECT_EQ(16, count(GREEN)); // stretched twice
    EXPECT_EQ(0, count(0xFFFFFF));
    sprite->clearTransparentColor();
    g->drawImage(sprite.get(), 30, 10, 256);
    // Without the key the sprite is drawn whole at its own size: 16 pixels less the 4 green ones
    // are white.
    EXPECT_EQ(12, count(0xFFFFFF));
}

TEST_F(GdiGraphicsTest, AttachingElsewhereGivesTheFirstContextItsObjectsBack)
{
    plat::Pen* original = image->bitmap->dc->pen();
    g->setColor(rgb(RED));
    g->drawLine(0, 0, 5, 0);
    // After drawing, the graphics' own pen sits in the image's context, and moving to another
    // image has to take it out again.
    EXPECT_NE(original, image->bitmap->dc->pen());
    std::unique_ptr<Image> other(Image::createImage(10, 10, 16));
    g->attachImage(other.get());
    EXPECT_EQ(original, image->bitmap->dc->pen());
    g->drawLine(0, 0, 5, 0);
    // The 16-bit image keeps the top five bits of red, so 0xFF reads back as 0xF8.
    EXPECT_EQ(0xF80000, other->getPixel(0, 0));
    // The second image is a local and is destroyed before the fixture releases the graphics.
    // Letting go here keeps the graphics from restoring objects into a context that no longer
    // exists.
    g->dispose();
}

TEST_F(GdiGraphicsTest, ANewGraphicsTakesThePointBufferOfThePrevious)
{
    int xs[] = {0, 5, 5, 0, 0}, ys[] = {0, 0, 5, 5, 0};
    g->drawPolyline(xs, ys, 5);
    plat::GdiPoint* buffer = g->points;
    plat::Pen* contextPen = g->oldPen;
    // Ownership of the old graphics passes to getGraphics, hence release and not get. Its point
    // buffer moves to the new graphics instead of being allocated again.
    Graphics* next = image->getGraphics(g.release());
    EXPECT_EQ(buffer, next->points);
    EXPECT_EQ(5, next->pointCapacity);
    g.reset(static_cast<GdiGraphics*>(next));
    // The new graphics records the context's own pen, not the deleted graphics' one.
    EXPECT_EQ(contextPen, g->oldPen);
    g->setColor(rgb(RED));
    g->drawLine(0, 0, 5, 0);
    g.reset();
    EXPECT_EQ(contextPen, image->bitmap->dc->pen());
}

TEST_F(GdiGraphicsTest, AClipWhoseTranslatedEdgeLiesPastTheIntRangeIsEmpty)
{
    struct Row {
        const char* what;
        int tx, ty, x, y, w, h;
    };
    // In the first row 2147483647 + 4 does not fit an int, and in the third neither does
    // -2147483648 - 4. Wrapped, the latter would put the right edge at 2147483644, beyond the
    // image, where it would no longer close the clip.
    const Row rows[] = {
        {"left edge past the int maximum", 4, 0, INT_MAX, 0, 10, 10},
        {"top edge past the int maximum", 0, 4, 0, INT_MAX, 10, 10},
        {"right edge below the int minimum", -4, 0, INT_MIN, 0, 0, 10},
        {"bottom edge below the int minimum", 0, -4, 0, INT_MIN, 10, 0},
    };
    for (const Row& row : rows) {
        // Clip and pixels carry over between draws, so each row gets a new image and graphics, the
        // old graphics being released before its image.
        g.reset();
        image.reset(Image::createImage(60, 40, 24));
        g.reset(static_cast<GdiGraphics*>(image->getGraphics(nullptr)));
        g->setTranslation(row.tx, row.ty);
        g->clipRect(row.x, row.y, row.w, row.h);
        // The clip stays where it was set when the translation changes. Going back to zero lets
        // the fill below aim at the whole image.
        g->setTranslation(0, 0);
        g->setColor(rgb(RED));
        g->fillRect(0, 0, 60, 40);
        EXPECT_EQ(0, count(RED)) << row.what;
        Rectangle r;
        g->getClipBounds(r);
        // An empty clip may have lost its width or its height, depending on the row.
        EXPECT_TRUE(r.width <= 0 || r.height <= 0) << row.what;
    }
}

TEST_F(GdiGraphicsTest, TranslationNearTheIntLimitsStaysDefinedAndCutsExactly)
{
    // Coordinates and translations at and near the int limits through every operation: the sums stay defined (the
    // sanitizer stops the test otherwise) and nothing lands outside the clip.
    const int far[] = {INT_MIN, INT_MIN + 3, -2000000000, -5, 0, 7, 2000000000, INT_MAX - 3, INT_MAX};
    std::unique_ptr<Image> sprite(Image::createImage(4, 4, 24));
    ASSERT_TRUE(sprite);
    for (int t : far) {
        g.reset();
        image.reset(Image::createImage(60, 40, 24));
        g.reset(static_cast<GdiGraphics*>(image->getGraphics(nullptr)));
        g->setColor(rgb(RED));
        // Dividing before negating keeps this defined, since -INT_MIN does not fit an int while
        // -(INT_MIN / 3) does.
        g->setTranslation(t, -(t / 3));
        g->clipRect(far[1], far[2], INT_MAX, INT_MAX);
        g->setClip(far[0], far[8], 30, 20);
        g->resetClip();
        // The clip calls before this one are there for their extreme sums. After the reset, this
        // fixes the device box (10, 8) to (50, 32) that the pixel check below relies on.
        g->setClip(10, 8, 40, 24);
        for (int i = 0; i < 9; i++) {
            for (int j = 0; j < 9; j++) {
                // The index wraps modulo 9, so the third value varies with both loops and stays
                // inside the table.
                int a = far[i], b = far[j], m = far[(i + j) % 9];
                g->drawLine(a, b, m, a);
                g->drawRect(a, b, m, m);
                g->fillRect(a, b, m, INT_MAX);
                g->drawRoundRect(a, b, m, 9, a, b);
                g->fillRoundRect(a, b, 9, m, 3, 3, true);
                g->fillOval(a, b, m, a, true);
                int xs[] = {a, m, b, 0}, ys[] = {b, a, m, 5};
                g->drawPolyline(xs, ys, 4);
                g->fillPolygon(xs, ys, 4, true);
                g->drawImage(sprite.get(), a, b, 255);
                g->drawImage(sprite.get(), a, b, m, 5, 0, 0, 4, 4, 255);
                g->drawString(String(u"Wq"), a, b);
                g->drawStringOpaque(String(u"Wq"), a, b, rgb(BLUE), nullptr);
                g->translate(a, b);
                // translate adds to the current offset, so the absolute value is set again to give
                // each round the same start.
                g->setTranslation(t, -(t / 3));
            }
        }
        Rectangle r;
        g->getClipBounds(r);
        for (int y = 0; y < 40; y++) {
            for (int x = 0; x < 60; x++) {
                if (x < 10 || x >= 50 || y < 8 || y >= 32) {
                    ASSERT_EQ(image->getPixel(x, y), 0) << "translation " << t << " at " << x << "," << y;
                }
            }
        }
    }
    // Shapes reaching past the int range keep their visible part: a line, a rectangle's edges and a polygon.
    g.reset();
    image.reset(Image::createImage(60, 40, 24));
    g.reset(static_cast<GdiGraphics*>(image->getGraphics(nullptr)));
    g->setTranslation(100, 0);
    g->setColor(rgb(RED));
    g->drawLine(INT_MAX, 10, -INT_MAX, 10);
    // Both ends lie far outside the image, and the part in between must still fill the row from
    // edge to edge.
    EXPECT_TRUE(same(box(RED), 0, 10, 60, 1));
    g->setColor(rgb(GREEN));
    g->drawRect(-95, 20, INT_MAX, 5);
    // The left edge is at -95 + 100 = 5, so 55 columns are visible. The outline includes row 20 +
    // 5, which makes it 6 rows high, and the right edge lies past the int range.
    EXPECT_TRUE(same(box(GREEN), 5, 20, 55, 6));
    g->setColor(rgb(BLUE));
    int xs[] = {-INT_MAX, INT_MAX, INT_MAX, -INT_MAX}, ys[] = {30, 30, 35, 35};
    g->fillPolygon(xs, ys, 4, false);
    EXPECT_TRUE(same(box(BLUE), 0, 30, 60, 5));
    // A fill of the whole clip waiting under a huge translation paints exactly the clip.
    g.reset();
    image.reset(Image::createImage(60, 40, 24));
    g.reset(static_cast<GdiGraphics*>(image->getGraphics(nullptr)));
    g->setClip(4, 6, 20, 10);
    g->setTranslation(INT_MIN, INT_MAX);
    g->setDeferredFill(true);
    g->setColor(rgb(GREEN));
    g->fillRect(INT_MAX - 100, INT_MIN, 200, 100); // device (-101, -1) to (99, 99): the whole clip
    // Paints the waiting fill without any further drawing; the clip was set before the translation
    // and is not moved by it.
    g->flush();
    EXPECT_TRUE(same(box(GREEN), 4, 6, 20, 10));
}

} // namespace
