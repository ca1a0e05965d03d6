// Device contexts: the edge rules of the primitives, clip and origins, selection, pixels and blits.
#include "platform/gdi/DeviceContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace plat;

namespace {

// Draws small scenes through device contexts and reads the pixels back, to pin down which edges
// are drawn, how clip and origins combine, who may hold an object and how blits convert. Canvas
// carries much of this: it paints a bitmap white, so that inkBox and count can tell what a
// primitive touched. BlitSetup supplies a four-colour source for the blit tests. Tests of window
// contexts, and the comparison of blits within and across formats, build their own bitmaps, which
// start as zeros. Contexts are destroyed before the bitmaps, pens and brushes selected into them,
// an order the helpers and the local declarations keep.
const ColorRef kWhite = 0xFFFFFF;
const ColorRef kRed = 0x0000FF;
const ColorRef kBlue = 0xFF0000;

// A white bitmap selected into a memory context, with a pen and a brush of the test's choosing.
struct Canvas {
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<DeviceContext> dc;
    std::unique_ptr<Pen> pen;
    std::unique_ptr<Brush> brush;

    // A new bitmap is all zeros, which is black, so the ground is painted white before any test
    // draws. The white brush is handed to fillRect and not selected, so it may die at the end of
    // this constructor.
    Canvas(int w, int h, int depth = 24)
    {
        bitmap.reset(Bitmap::createForDepth(w, h, depth));
        dc.reset(new DeviceContext());
        dc->selectBitmap(bitmap.get());
        Brush white(kWhite);
        GdiRect all = {0, 0, w, h};
        dc->fillRect(all, &white);
    }
    // Members are destroyed in reverse order of declaration, which would take the brush and the
    // pen while the context still had them selected. Dropping the context first releases both, and
    // the bitmap too.
    ~Canvas()
    {
        dc.reset();
    }
    // The new pen is selected before the reset deletes the previous one, so the context never
    // holds a deleted pen.
    void usePen(int style, int width, ColorRef c)
    {
        Pen* p = new Pen(style, width, c);
        dc->selectPen(p);
        pen.reset(p);
    }
    // Takes ownership of b, which must come from new. As in usePen, the context moves to the new
    // brush before the old one is deleted.
    void useBrush(Brush* b)
    {
        dc->selectBrush(b);
        brush.reset(b);
    }
    // A one-pixel solid outline in line around a solid fill in fill.
    void outlineAndFill(ColorRef line, ColorRef fill)
    {
        usePen(PEN_SOLID, 1, line);
        useBrush(new Brush(fill));
    }
    // No outline and a solid fill in c.
    void fillOnly(ColorRef c)
    {
        usePen(PEN_NULL, 1, 0);
        useBrush(new Brush(c));
    }
    // Reads through the context, so x and y are logical and a point outside the clip gives
    // kInvalidColor. The match is exact: at depth 16 red reads back as 0x0000F8 and would not
    // equal kRed, so callers use this on 24-bit canvases.
    bool is(int x, int y, ColorRef c) const { return dc->getPixel(x, y) == c; }
    // Smallest box [left, right) x [top, bottom) holding every pixel that is not white.
    GdiRect inkBox() const
    {
        // Starts inside out, so the first inked pixel sets all four sides. With no ink the box
        // stays {1 << 20, 1 << 20, -1, -1}, which equals no box a test expects. The scan reads the
        // bitmap itself, past clip and viewport origin, so it also sees pixels that landed where
        // they should not.
        GdiRect r = {1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < bitmap->height(); y++)
            for (int x = 0; x < bitmap->width(); x++)
                if (bitmap->rawPixel(x, y) != bitmap->toPixel(kWhite)) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
    // Counts over the whole bitmap, whatever the clip. Pixels are widened to colour words before
    // the comparison, so below depth 24 the caller must pass a colour already rounded to the
    // bitmap's format.
    int count(ColorRef c) const
    {
        int n = 0;
        for (int y = 0; y < bitmap->height(); y++)
            for (int x = 0; x < bitmap->width(); x++)
                n += bitmap->toColorRef(bitmap->rawPixel(x, y)) == c;
        return n;
    }
};

TEST(DeviceContextTest, FillRectLeavesOutRightAndBottomEdges)
{
    for (int depth : {12, 16, 24}) {
        Canvas c(20, 20, depth);
        Brush blue(kBlue);
        c.dc->fillRect(GdiRect{2, 3, 7, 9}, &blue);
        EXPECT_EQ((GdiRect{2, 3, 7, 9}), c.inkBox()) << depth;
        // The fill is 7 - 2 = 5 wide and 9 - 3 = 6 high. Blue goes to a pixel and back first,
        // because at depth 12 it is stored as 0x000F and reads as 0xF00000.
        EXPECT_EQ(5 * 6, c.count(c.bitmap->toColorRef(c.bitmap->toPixel(kBlue)))) << depth;
    }
}

TEST(DeviceContextTest, LinesAndPolylinesLeaveOutTheirLastPixel)
{
    Canvas c(20, 20);
    c.usePen(PEN_SOLID, 1, kRed);
    c.dc->line(2, 5, 8, 5);
    EXPECT_TRUE(c.is(2, 5, kRed));
    EXPECT_TRUE(c.is(7, 5, kRed));
    EXPECT_FALSE(c.is(8, 5, kRed));

    // The first segment stops short of (10, 10) and the second starts there, so only the last
    // vertex of the whole polyline stays undrawn.
    GdiPoint pts[] = {{2, 10}, {10, 10}, {10, 16}};
    c.dc->polyline(pts, 3);
    EXPECT_TRUE(c.is(10, 10, kRed)); // inner vertex drawn, as the next segment's first pixel
    EXPECT_TRUE(c.is(10, 15, kRed));
    EXPECT_FALSE(c.is(10, 16, kRed));

    // A diagonal: one pixel per step, the end left out.
    c.dc->line(0, 0, 4, 4);
    EXPECT_TRUE(c.is(3, 3, kRed));
    EXPECT_FALSE(c.is(4, 4, kRed));
    // One point draws nothing and fails.
    EXPECT_FALSE(c.dc->polyline(pts, 1));
}

TEST(DeviceContextTest, LinesFarOutsideOnlyVisitTheClip)
{
    Canvas c(20, 20);
    c.usePen(PEN_SOLID, 1, kRed);
    c.dc->line(-2000000000, 5, 2000000000, 5);
    EXPECT_EQ(20, c.count(kRed));
    // The column adds 20 pixels but shares (10, 5) with the row already drawn, hence 39 in all.
    c.dc->line(10, -2000000000, 10, 2000000000);
    EXPECT_EQ(39, c.count(kRed));
    // A line whose ends lie far away keeps its pixels: in every column the pixel on the row nearest the ideal line
    // (nearer than half a pixel: drawn; farther: not; exactly half: either), decided in integers.
    const int64_t x0 = -1000003, y0 = -500001, x1 = 1000001, y1 = 500003;
    Canvas d(40, 40);
    d.usePen(PEN_SOLID, 1, kRed);
    d.dc->line((int)x0, (int)y0, (int)x1, (int)y1);
    // The line is 2000004 across and 1000004 down, so it steps along x and rises about half a row
    // per column. Products such as (y - y0) * dx reach about 10^12, which is why the ends are held
    // in 64 bits.
    const int64_t dx = x1 - x0, dy = y1 - y0;
    int rows = 0;
    for (int x = 0; x < 40; x++) {
        int drawn = 0;
        for (int y = 0; y < 40; y++) {
            // Twice the distance from the ideal line, along the column, times dx: |2 ((y - y0) dx - (x - x0) dy)|.
            int64_t twice = 2 * std::llabs((y - y0) * dx - (x - x0) * dy);
            bool red = d.is(x, y, kRed);
            drawn += red;
            if (twice < dx) {
                EXPECT_TRUE(red) << x << "," << y;
                // Rows are folded into 16 bits by y & 15. The visible part runs from about row 1
                // to row 21, enough to set more than ten of them, while a line flattened by lost
                // precision would set few.
                rows |= 1 << (y & 15);
            } else if (twice > dx) {
                EXPECT_FALSE(red) << x << "," << y;
            }
        }
        // This also settles the ties: where the ideal line passes exactly between two rows either
        // pixel will do, but not both and not neither.
        EXPECT_EQ(drawn, 1) << "column " << x;
    }
    // The visible part climbs through many rows.
    EXPECT_GT(__builtin_popcount(rows), 10);
}

TEST(DeviceContextTest, RectangleOutlineInsideItsBox)
{
    Canvas c(20, 20);
    c.outlineAndFill(kRed, kBlue);
    // The outline takes columns 2 and 7 and rows 2 and 5, the right and bottom edges being left
    // out. That leaves columns 3 to 6 and rows 3 to 4 for the fill, 4 x 2 pixels.
    c.dc->rectangle(2, 2, 8, 6);
    EXPECT_EQ((GdiRect{2, 2, 8, 6}), c.inkBox());
    EXPECT_TRUE(c.is(2, 2, kRed));
    EXPECT_TRUE(c.is(7, 5, kRed));
    EXPECT_TRUE(c.is(3, 3, kBlue));
    EXPECT_TRUE(c.is(6, 4, kBlue));
    EXPECT_EQ(4 * 2, c.count(kBlue));
}

TEST(DeviceContextTest, EllipseFillsItsBoxWithoutOutline)
{
    Canvas c(40, 30);
    c.fillOnly(kBlue);
    c.dc->ellipse(10, 10, 30, 20);
    // Even without an outline the fill must touch all four sides of the 20 x 10 box.
    EXPECT_EQ((GdiRect{10, 10, 30, 20}), c.inkBox());
    EXPECT_TRUE(c.is(20, 15, kBlue));
    EXPECT_FALSE(c.is(10, 10, kBlue)); // corners of the box stay out
    EXPECT_FALSE(c.is(29, 19, kBlue));
}

TEST(DeviceContextTest, EllipseOutlineStaysInItsBox)
{
    Canvas c(40, 30);
    c.outlineAndFill(kRed, kBlue);
    c.dc->ellipse(5, 5, 25, 21);
    EXPECT_EQ((GdiRect{5, 5, 25, 21}), c.inkBox());
    // Row 13 is the middle of 5 to 21, where the ellipse is widest: the outline must reach column
    // 5 and column 24, the last one inside the box.
    EXPECT_TRUE(c.is(5, 13, kRed));
    EXPECT_TRUE(c.is(24, 13, kRed));
    EXPECT_TRUE(c.is(15, 13, kBlue));
}

TEST(DeviceContextTest, RoundRectCutsItsCorners)
{
    Canvas c(30, 30);
    c.fillOnly(kBlue);
    // Corner ellipses of 8 x 8 take 4 pixels off each end of a side. The top edge is straight from
    // about x = 6 to 18 and the left edge from about y = 6 to 8, so (12, 2) and (2, 7) are filled
    // while the corner (2, 2) is not.
    c.dc->roundRect(2, 2, 22, 12, 8, 8);
    EXPECT_EQ((GdiRect{2, 2, 22, 12}), c.inkBox());
    EXPECT_FALSE(c.is(2, 2, kBlue));
    EXPECT_TRUE(c.is(12, 2, kBlue));
    EXPECT_TRUE(c.is(2, 7, kBlue));
}

TEST(DeviceContextTest, PolygonFillIsEvenOddAndExcludesRightAndBottom)
{
    Canvas c(30, 30);
    c.fillOnly(kBlue);
    GdiPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    c.dc->polygon(square, 4);
    EXPECT_EQ((GdiRect{0, 0, 10, 10}), c.inkBox());
    EXPECT_EQ(100, c.count(kBlue));

    // Two overlapping squares in one outline: the overlap is outside by the even-odd rule.
    Canvas d(30, 30);
    d.fillOnly(kBlue);
    // The path runs round the first square, crosses to (10, 10), runs round the second and closes
    // back to (0, 0). The crossing and the closing edge lie on the same diagonal, so they cancel
    // in the even-odd count. Point (15, 15) is inside both squares, counts twice and stays empty.
    GdiPoint twice[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {10, 10}, {10, 30}, {30, 30}, {30, 10}, {10, 10}};
    d.dc->polygon(twice, 10);
    EXPECT_TRUE(d.is(5, 5, kBlue));
    EXPECT_FALSE(d.is(15, 15, kBlue));
    EXPECT_TRUE(d.is(25, 25, kBlue));
}

TEST(DeviceContextTest, PolygonOutlineClosesOnItsVertices)
{
    Canvas c(30, 30);
    c.outlineAndFill(kRed, kBlue);
    // Three points are enough, since the polygon draws the edge from the last back to the first.
    // The outline includes its far vertices (20, 2) and (2, 20), unlike a bare fill, which leaves
    // out right and bottom edges. Point (19, 19) lies beyond the slanted edge x + y = 22.
    GdiPoint tri[] = {{2, 2}, {20, 2}, {2, 20}};
    c.dc->polygon(tri, 3);
    EXPECT_TRUE(c.is(2, 2, kRed));
    EXPECT_TRUE(c.is(20, 2, kRed));
    EXPECT_TRUE(c.is(2, 20, kRed));
    EXPECT_TRUE(c.is(5, 5, kBlue));
    EXPECT_FALSE(c.is(19, 19, kBlue));
}

TEST(DeviceContextTest, DashedPenLeavesGaps)
{
    Canvas c(60, 4);
    c.usePen(PEN_DASH, 1, kRed);
    // The dash is 18 pixels on and 6 off: 0 to 17 drawn, 18 to 23 left, and the pattern starts
    // again at 24.
    c.dc->line(0, 1, 60, 1);
    EXPECT_TRUE(c.is(0, 1, kRed));
    EXPECT_TRUE(c.is(17, 1, kRed));
    EXPECT_FALSE(c.is(18, 1, kRed));
    EXPECT_FALSE(c.is(23, 1, kRed));
    EXPECT_TRUE(c.is(24, 1, kRed));
}

TEST(DeviceContextTest, ClipAndViewportOrigin)
{
    Canvas c(20, 20);
    GdiRect clip = {5, 5, 10, 10};
    EXPECT_EQ(REGION_SIMPLE, c.dc->selectClipRect(&clip));
    Brush blue(kBlue);
    c.dc->fillRect(GdiRect{0, 0, 20, 20}, &blue);
    EXPECT_EQ(clip, c.inkBox());
    GdiRect box;
    // The clip stays where it is on the device while the logical coordinates move: {5, 5, 10, 10}
    // less the origin (2, 3) reads as {3, 2, 8, 7}. Logical (0, 0) is now device (2, 3), outside
    // the clip, so reading it fails.
    c.dc->setViewportOrigin(2, 3);
    EXPECT_EQ(REGION_SIMPLE, c.dc->getClipBox(box));
    EXPECT_EQ((GdiRect{3, 2, 8, 7}), box);
    EXPECT_EQ(kInvalidColor, c.dc->getPixel(0, 0));
    EXPECT_EQ(kBlue, c.dc->getPixel(3, 2)); // device (5, 5)

    // This rectangle is not empty in itself but lies off the 20 x 20 bitmap, so nothing is left
    // after the intersection. A null pointer then lifts the clip and gives back the full surface.
    GdiRect empty = {30, 30, 40, 40};
    EXPECT_EQ(REGION_NULL, c.dc->selectClipRect(&empty));
    EXPECT_EQ(REGION_SIMPLE, c.dc->selectClipRect(nullptr));
    c.dc->setViewportOrigin(0, 0);
    c.dc->getClipBox(box);
    EXPECT_EQ((GdiRect{0, 0, 20, 20}), box);
}

TEST(DeviceContextTest, WindowContextDrawsAtItsOriginInsideItsLimit)
{
    std::unique_ptr<Bitmap> screen(Bitmap::createForDepth(40, 40, 16));
    // The origin and the limit are both in screen coordinates, while drawing is relative to the
    // window. The oversized fill is cut to columns 10 to 29 and rows 20 to 29, and the clip box
    // comes back in window coordinates as 20 x 10.
    DeviceContext win(DeviceContext::WINDOW, screen.get(), GdiPoint{10, 20}, GdiRect{10, 20, 30, 30});
    Brush red(kRed);
    win.fillRect(GdiRect{-5, -5, 100, 100}, &red);
    uint32_t redPixel = screen->toPixel(kRed);
    EXPECT_EQ(redPixel, screen->rawPixel(10, 20));
    EXPECT_EQ(redPixel, screen->rawPixel(29, 29));
    EXPECT_EQ(0u, screen->rawPixel(30, 29));
    EXPECT_EQ(0u, screen->rawPixel(9, 20));
    GdiRect box;
    win.getClipBox(box);
    EXPECT_EQ((GdiRect{0, 0, 20, 10}), box);
}

TEST(DeviceContextTest, PartlyCoveredWindowDrawsOnlyInItsVisibleRects)
{
    // A 20 x 20 window at (10, 10) whose middle band (rows 15 to 20 of the screen) another window covers.
    std::unique_ptr<Bitmap> screen(Bitmap::createForDepth(40, 40, 24));
    // The visible parts are given in screen coordinates, and rows 15 to 19 are in neither of them.
    std::vector<GdiRect> visible = {{10, 10, 30, 15}, {10, 20, 30, 30}};
    DeviceContext win(DeviceContext::WINDOW, screen.get(), GdiPoint{10, 10}, visible);
    Brush red(kRed);
    win.fillRect(GdiRect{0, 0, 20, 20}, &red);
    std::unique_ptr<Bitmap> sprite(Bitmap::createForDepth(20, 20, 24));
    DeviceContext sdc;
    sdc.selectBitmap(sprite.get());
    Brush blue(kBlue);
    sdc.fillRect(GdiRect{0, 0, 20, 20}, &blue);
    // The blit is only 10 wide, so it turns the left half of the window blue and leaves the right
    // half red. One picture then shows both the fill and the blit skipping the covered band.
    win.bitBlt(0, 0, 10, 20, sdc, 0, 0);
    uint32_t r = screen->toPixel(kRed), b = screen->toPixel(kBlue);
    EXPECT_EQ(r, screen->rawPixel(25, 12));
    EXPECT_EQ(0u, screen->rawPixel(25, 17)); // covered
    EXPECT_EQ(r, screen->rawPixel(25, 25));
    EXPECT_EQ(b, screen->rawPixel(12, 12));
    EXPECT_EQ(0u, screen->rawPixel(12, 17));
    EXPECT_EQ(b, screen->rawPixel(12, 22));
    // Window (5, 7) is screen (15, 17), in the covered band, and reads as invalid although the
    // bitmap has a pixel there. Window (15, 12) is screen (25, 22), visible and still red.
    EXPECT_EQ(kInvalidColor, win.getPixel(5, 7));
    EXPECT_EQ(kRed, win.getPixel(15, 12));
    GdiRect box;
    // The box is the bounding rectangle of both parts, gap included; the REGION_COMPLEX result is
    // what tells a caller that not all of it can be drawn on.
    EXPECT_EQ(REGION_COMPLEX, win.getClipBox(box));
    EXPECT_EQ((GdiRect{0, 0, 20, 20}), box);
    // A clip inside the covered band leaves nothing.
    GdiRect band = {0, 6, 20, 9};
    EXPECT_EQ(REGION_NULL, win.selectClipRect(&band));
}

TEST(DeviceContextTest, PixelsAtTheBoundaryAreColourWords)
{
    Canvas c(4, 4, 16);
    // setPixel returns the colour as stored, not as asked: full red keeps five bits and comes back
    // as 0xF8. Outside the bitmap it returns kInvalidColor.
    EXPECT_EQ(0x0000F8u, c.dc->setPixel(1, 1, 0x0000FF));
    EXPECT_EQ(0x0000F8u, c.dc->getPixel(1, 1));
    EXPECT_EQ(0xF800u, c.bitmap->rawPixel(1, 1));
    EXPECT_EQ(kInvalidColor, c.dc->setPixel(4, 0, 0));
    EXPECT_EQ(kInvalidColor, c.dc->getPixel(-1, 0));
}

TEST(DeviceContextTest, MemoryContextWithoutBitmapDrawsNothing)
{
    DeviceContext dc;
    EXPECT_EQ(nullptr, dc.target());
    // A line with nowhere to go still reports success; the missing bitmap shows in the null
    // target, the invalid pixel and the empty clip box.
    EXPECT_TRUE(dc.line(0, 0, 10, 10));
    EXPECT_EQ(kInvalidColor, dc.getPixel(0, 0));
    GdiRect box;
    EXPECT_EQ(REGION_NULL, dc.getClipBox(box));
}

TEST(DeviceContextTest, SelectedObjectsCannotBeDeleted)
{
    std::unique_ptr<Bitmap> b(Bitmap::createForDepth(4, 4, 16));
    Pen* pen = new Pen(PEN_SOLID, 1, 0);
    {
        DeviceContext dc;
        dc.selectBitmap(b.get());
        ASSERT_EQ(b.get(), dc.target());
        DeviceContext other;
        other.selectBitmap(b.get());
        EXPECT_EQ(nullptr, other.target()); // a bitmap lives in one context at a time
        Pen* old = dc.selectPen(pen);
        // Deleting fails while the pen is selected, and the pen must stay usable. Once the old pen
        // is selected back, the same call succeeds, and it is what frees this pen.
        EXPECT_FALSE(GdiObject::deleteObject(pen));
        dc.selectPen(old);
    }
    EXPECT_TRUE(GdiObject::deleteObject(pen));
    EXPECT_TRUE(GdiObject::deleteObject(GdiObject::stock(GdiObject::WHITE_BRUSH))); // stock objects stay
    DeviceContext window(DeviceContext::WINDOW, b.get(), GdiPoint{0, 0}, GdiRect{0, 0, 4, 4});
    window.selectBitmap(b.get());
    EXPECT_EQ(b.get(), window.target()); // only memory contexts take bitmaps; a window context keeps its own
}

// The context is declared after its bitmap, so it is destroyed first and lets the bitmap go before
// that is deleted.
struct BlitSetup {
    std::unique_ptr<Bitmap> src;
    std::unique_ptr<DeviceContext> sdc;
    BlitSetup(int depth)
    {
        // 2 x 2 source: red, blue / white, black.
        src.reset(Bitmap::createForDepth(2, 2, depth));
        sdc.reset(new DeviceContext());
        sdc->selectBitmap(src.get());
        sdc->setPixel(0, 0, kRed);
        sdc->setPixel(1, 0, kBlue);
        sdc->setPixel(0, 1, kWhite);
        sdc->setPixel(1, 1, 0);
    }
};

TEST(DeviceContextTest, BlitsCopyStretchAndLeaveOutTheKeyAcrossFormats)
{
    for (int srcDepth : {16, 24}) {
        BlitSetup s(srcDepth);
        Canvas c(10, 10, 24);
        // White as the source format holds it: at depth 16 that is 0xF8FCF8, and the 24-bit target
        // must receive exactly this value rather than full white.
        ColorRef white = s.src->toColorRef(s.src->toPixel(kWhite));
        c.dc->bitBlt(1, 1, 2, 2, *s.sdc, 0, 0);
        EXPECT_EQ(s.src->toColorRef(s.src->toPixel(kRed)), c.dc->getPixel(1, 1));
        EXPECT_EQ(0u, c.dc->getPixel(2, 2));

        Canvas d(10, 10, 24);
        // Twice the size in both directions turns each source pixel into a 2 x 2 block: (3, 3)
        // comes from the black source pixel (1, 1), and (0, 3) from the white one at (0, 1).
        d.dc->stretchBlt(0, 0, 4, 4, *s.sdc, 0, 0, 2, 2);
        EXPECT_EQ(d.dc->getPixel(0, 0), d.dc->getPixel(1, 1));
        EXPECT_EQ(d.dc->getPixel(2, 0), d.dc->getPixel(3, 1));
        EXPECT_EQ(0u, d.dc->getPixel(3, 3));
        EXPECT_EQ(white, d.dc->getPixel(0, 3));

        Canvas e(10, 10, 24);
        Brush green(0x00FF00);
        e.dc->fillRect(GdiRect{0, 0, 10, 10}, &green);
        // A 16-bit source holds white as 0xF8FCF8, so the key kWhite matches there only after
        // being reduced to the source's format. The green ground is neither key nor source colour,
        // so a pixel left out is plain to see.
        e.dc->transparentBlt(0, 0, 2, 2, *s.sdc, 0, 0, 2, 2, kWhite);
        EXPECT_EQ(0x00FF00u, e.dc->getPixel(0, 1)); // the white source pixel was left out
        EXPECT_EQ(0u, e.dc->getPixel(1, 1));
    }
}

TEST(DeviceContextTest, BlitsStayInsideBothBitmaps)
{
    BlitSetup s(16);
    Canvas c(4, 4, 16);
    // Destination (3, 3) pairs with source (-1, -1), and the first real source pixel would land at
    // (4, 4), just off the target. Nothing is left to copy, yet the call succeeds; a destination
    // of zero width, below, fails.
    EXPECT_TRUE(c.dc->bitBlt(3, 3, 5, 5, *s.sdc, -1, -1));
    EXPECT_TRUE(c.dc->stretchBlt(-100, -100, 400, 400, *s.sdc, 0, 0, 2, 2));
    EXPECT_FALSE(c.dc->stretchBlt(0, 0, 0, 4, *s.sdc, 0, 0, 2, 2));
}

// A stretched or keyed blit between bitmaps of one format must give the pixels of the same blit from a source in
// another format holding the same colours (which converts every pixel on its way).
struct SameFormatBlitCase {
    const char* name;
    int dx, dy, dw, dh;
    int sx, sy, sw, sh;
    GdiRect clip;       // none when empty
    GdiPoint viewport;
    bool covered;       // a window whose middle band another window covers
};

TEST(DeviceContextTest, SameFormatBlitsMatchTheConvertingBlit)
{
    // The cases cover copying, shrinking, growing, odd ratios and rectangles hanging over each
    // side. The last three use sizes up to INT_MAX: a destination from -2000000000 that wide ends
    // at 147483647, so it spans the target while its scaled positions need more than 32 bits.
    const SameFormatBlitCase cases[] = {
        {"copy", 2, 3, 13, 11, 0, 0, 13, 11, {}, {0, 0}, false},
        {"shrink as a tile into its cell", 1, 1, 8, 7, 0, 0, 13, 11, {}, {0, 0}, false},
        {"grow", 0, 0, 37, 29, 0, 0, 13, 11, {}, {0, 0}, false},
        {"grow across and shrink down", 3, 2, 30, 5, 1, 2, 9, 8, {}, {0, 0}, false},
        {"odd ratios starting off the target", -3, -4, 29, 23, 2, 1, 7, 9, {}, {0, 0}, false},
        {"source rectangle partly outside the source", 0, 0, 40, 30, -4, -3, 20, 16, {}, {0, 0}, false},
        {"past the right and bottom edges", 25, 20, 30, 25, 0, 0, 13, 11, {}, {0, 0}, false},
        {"clipped", 0, 0, 39, 29, 0, 0, 13, 11, {5, 4, 27, 19}, {0, 0}, false},
        {"viewport and clip", 2, 1, 21, 33, 3, 2, 10, 9, {1, 6, 30, 25}, {-6, 5}, false},
        {"partly covered window", 0, 0, 40, 30, 0, 0, 13, 11, {}, {0, 0}, true},
        {"destination far left and wide", -2000000000, 3, INT_MAX, 20, 0, 0, 13, 11, {}, {0, 0}, false},
        {"source far right and wide", 0, 0, 20, 20, -5, 0, INT_MAX, 11, {}, {0, 0}, false},
        {"source far left and wide", 0, 0, 40, 30, -2000000000, -1000000000, INT_MAX, INT_MAX, {}, {0, 0}, false},
    };
    const int srcW = 13, srcH = 11, dstW = 40, dstH = 30;
    for (int depth : {12, 16, 24}) {
        // The pattern is made in the narrower format, so that the 24-bit copy holds exactly the same colours.
        std::unique_ptr<Bitmap> narrow(Bitmap::createForDepth(srcW, srcH, depth == 24 ? 16 : depth));
        std::unique_ptr<Bitmap> wide(Bitmap::createForDepth(srcW, srcH, 24));
        for (int y = 0; y < srcH; y++)
            for (int x = 0; x < srcW; x++) {
                // One formula per channel, red in the low byte, so that neighbouring pixels differ
                // and a source position off by one shows up. For x = 1, y = 0 the channels are 37,
                // 377 % 256 = 121 and 19, giving 0x137925.
                ColorRef c = (x * 37 + y * 91) % 256 | ((x * 13 + y * 7) * 29 % 256) << 8 | ((x + y * srcW) * 19 % 256) << 16;
                // In each row one pixel in five takes the key colour, shifted from row to row, so
                // keyed blits have scattered holes to leave out.
                narrow->setRawPixel(x, y, narrow->toPixel((x + 2 * y) % 5 == 0 ? 0x3080F0 : c));
                wide->setRawPixel(x, y, wide->toPixel(narrow->toColorRef(narrow->rawPixel(x, y))));
            }
        // The key is rounded as the pattern was, so that it equals the stored colour in both
        // sources.
        const ColorRef key = narrow->toColorRef(narrow->toPixel(0x3080F0));
        // At depth 24 the wide copy shares the target's format and the 16-bit one has to be
        // converted; at 12 and 16 the roles are swapped.
        Bitmap* same = depth == 24 ? wide.get() : narrow.get();
        Bitmap* other = depth == 24 ? narrow.get() : wide.get();
        DeviceContext sameDc, otherDc;
        sameDc.selectBitmap(same);
        otherDc.selectBitmap(other);
        for (const SameFormatBlitCase& k : cases) {
            for (bool keyed : {false, true}) {
                std::unique_ptr<Bitmap> results[2];
                for (int run = 0; run < 2; run++) {
                    results[run].reset(Bitmap::createForDepth(dstW, dstH, depth));
                    // Guards the premise of the comparison: run 0 must stay within one format and
                    // run 1 must convert, or the two would prove nothing.
                    ASSERT_TRUE(results[run]->sameFormat(*same));
                    ASSERT_FALSE(results[run]->sameFormat(*other));
                    std::unique_ptr<DeviceContext> dc;
                    if (k.covered)
                        dc.reset(new DeviceContext(DeviceContext::WINDOW, results[run].get(), GdiPoint{3, 2},
                                                   std::vector<GdiRect>{{3, 2, 40, 12}, {3, 17, 40, 30}}));
                    else
                        dc.reset(new DeviceContext(DeviceContext::WINDOW, results[run].get(), GdiPoint{0, 0},
                                                   GdiRect{0, 0, dstW, dstH}));
                    Brush ground(0x40C020);
                    // Painted before the clip is set, so the ground also covers what the clip will
                    // shut out. A pixel the blit skips then holds this colour in both runs, and
                    // one that a single run writes shows as a difference.
                    dc->fillRect(GdiRect{-10, -10, 100, 100}, &ground);
                    // An empty clip in the table means none at all; passing it on would shut out
                    // the whole target instead.
                    if (k.clip.right > k.clip.left)
                        dc->selectClipRect(&k.clip);
                    dc->setViewportOrigin(k.viewport.x, k.viewport.y);
                    const DeviceContext& from = run == 0 ? sameDc : otherDc;
                    if (keyed)
                        dc->transparentBlt(k.dx, k.dy, k.dw, k.dh, from, k.sx, k.sy, k.sw, k.sh, key);
                    else
                        dc->stretchBlt(k.dx, k.dy, k.dw, k.dh, from, k.sx, k.sy, k.sw, k.sh);
                }
                int differ = 0;
                // Both results have the same depth, so raw pixels can be compared directly. The
                // scan covers the whole target, which also catches a run writing outside its clip
                // or into the covered band.
                for (int y = 0; y < dstH; y++)
                    for (int x = 0; x < dstW; x++)
                        differ += results[0]->rawPixel(x, y) != results[1]->rawPixel(x, y);
                EXPECT_EQ(0, differ) << k.name << ", depth " << depth << (keyed ? ", keyed" : "");
            }
        }
    }
}

TEST(DeviceContextTest, CoordinatesNearTheIntLimitsDrawOnlyInsideTheClip)
{
    // Every primitive with coordinates at and near the int limits, under viewport origins up to the limits: the
    // arithmetic stays defined (the sanitizer stops the test otherwise) and nothing lands outside the clip.
    const int far[] = {INT_MIN, INT_MIN + 1, -2000000000, -7, 0, 9, 2000000000, INT_MAX - 1, INT_MAX};
    const GdiPoint viewports[] = {{0, 0}, {9, -7}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
    const GdiRect clip = {3, 4, 17, 15};
    // An escapement of 900 is a quarter turn in GDI's tenths of a degree, so that turned text is
    // tried beside the upright system font.
    FontRequest turned;
    turned.escapement = 900;
    std::unique_ptr<GdiFont> font(GdiFont::create(turned));
    ASSERT_TRUE(font);
    BlitSetup s(24);
    for (int depth : {16, 24}) {
        for (GdiPoint vp : viewports) {
            for (int width : {1, 5}) {
                Canvas c(20, 20, depth);
                c.dc->selectClipRect(&clip);
                c.dc->setViewportOrigin(vp.x, vp.y);
                c.usePen(width == 1 ? PEN_DASH : PEN_SOLID, width, kRed);
                c.useBrush(new Brush(kBlue));
                GdiRect box;
                // The box is not checked; the call is here for its arithmetic, since taking a
                // viewport origin of INT_MIN from a clip edge does not fit in an int.
                c.dc->getClipBox(box);
                for (int i = 0; i < 9; i++) {
                    for (int j = 0; j < 9; j++) {
                        // The 81 pairs (a, b) cover every combination, and m and n walk the same
                        // table at other strides, so reversed and empty shapes come up too. With i
                        // = 4 and j = 5, a = 0 and b = 9, while m is INT_MIN and n is far[13 % 9],
                        // which is 0.
                        int a = far[i], b = far[j], m = far[(i + j) % 9], n = far[(i * 2 + j) % 9];
                        c.dc->line(a, b, m, n);
                        GdiPoint pts[] = {{a, b}, {m, n}, {b, a}, {n, 0}};
                        c.dc->polygon(pts, 4);
                        c.dc->polyline(pts, 4);
                        c.dc->rectangle(a, b, m, n);
                        c.dc->ellipse(a, b, m, n);
                        // The corner sizes also come from the table, so they may be negative or
                        // far larger than the rectangle.
                        c.dc->roundRect(a, b, m, n, a, b);
                        c.dc->fillRect(GdiRect{a, b, m, n}, c.brush.get());
                        c.dc->setPixel(a, b, kRed);
                        c.dc->getPixel(a, b);
                        c.dc->bitBlt(a, b, 2, 2, *s.sdc, m, n);
                        c.dc->stretchBlt(a, b, INT_MAX, 3, *s.sdc, 0, 0, 2, 2);
                        c.dc->transparentBlt(a, b, 5, INT_MAX, *s.sdc, 0, 0, 2, 2, kWhite);
                        // Opaque mode paints the text background as well, which must respect the
                        // clip just as the glyphs do.
                        c.dc->setBkMode(BK_OPAQUE);
                        c.dc->textOut(a, b, u"Wq", 2);
                        GdiRect r = {a, b, m, n};
                        c.dc->extTextOut(m, n, true, &r, u"g", 1);
                        c.dc->selectFont(font.get());
                        c.dc->textOut(a, b, u"Wq", 2);
                        // Back to the stock font, so that the next round starts with upright text
                        // again.
                        c.dc->selectFont((GdiFont*)GdiObject::stock(GdiObject::SYSTEM_FONT));
                        c.dc->setBkMode(BK_TRANSPARENT);
                    }
                }
                for (int y = 0; y < 20; y++) {
                    for (int x = 0; x < 20; x++) {
                        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
                            // Inside the clip anything may have been drawn, so only the pixels
                            // around it are checked. They are read from the bitmap itself, since
                            // getPixel gives no colour outside the clip.
                            ASSERT_EQ(c.bitmap->rawPixel(x, y), c.bitmap->toPixel(kWhite))
                                << depth << " viewport " << vp.x << "," << vp.y << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
    // A full-range rectangle covers the whole clip.
    Canvas c(20, 20, 16);
    c.dc->selectClipRect(&clip);
    Brush blue(kBlue);
    // This rectangle is 4294967295 wide, more than an int holds, so a fill that worked out right -
    // left in 32 bits could take it for empty.
    c.dc->fillRect(GdiRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, &blue);
    EXPECT_EQ(clip, c.inkBox());
}

TEST(DeviceContextTest, PenWidthsAreHeldAtTheCap)
{
    struct Row {
        int asked, kept;
    } rows[] = {{-5, 1}, {0, 1}, {1, 1}, {255, 255}, {Pen::kMaxWidth, Pen::kMaxWidth}, {Pen::kMaxWidth + 1, Pen::kMaxWidth},
                {INT_MAX, Pen::kMaxWidth}};
    // Widths below 1 are raised to 1 and widths above the cap are lowered to it; both limits
    // themselves pass unchanged.
    for (const Row& r : rows)
        EXPECT_EQ(Pen(PEN_SOLID, r.asked, 0).width(), r.kept) << r.asked;
    EXPECT_EQ(Pen::kMaxWidth, 256);
    // A capped pen draws a round dot no wider than the cap on a bitmap larger than it (its top row, at the full
    // radius, is empty).
    Canvas c(300, 300, 16);
    c.usePen(PEN_SOLID, INT_MAX, kRed);
    // The line is one pixel long, so the ink is the mark of the pen alone. A radius of 128 around
    // 150 reaches from about 22 to 278, which leaves room on all sides of the 300 x 300 canvas, so
    // it is the cap and not the bitmap that bounds the dot.
    c.dc->line(150, 150, 151, 150);
    GdiRect ink = c.inkBox();
    EXPECT_EQ(ink.right - ink.left, 256);
    EXPECT_EQ(ink.bottom - ink.top, 255);
}

} // namespace
