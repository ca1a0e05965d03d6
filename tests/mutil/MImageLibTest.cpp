// Image strips: cell layout, drawing with the corner key, cached cell copies, content extents, transparency tests.
#include <gtest/gtest.h>

#include <memory>

#include "mawt/DrawingRuntime.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mutil/MImageLib.h"

namespace {

const int BACKGROUND = 0xFF00FF;

// A 24-bit source of w x h pixels filled with the background (also its bottom-right corner colour).
Image* source(int w, int h) {
    // The caller gets a new image. The tests hand it to a strip and never delete it themselves,
    // though they may go on using the pointer while the strip lives.
    Image* image = Image::createImage(w, h, 24);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) image->setPixel(x, y, BACKGROUND);
    return image;
}

}  // namespace

class MImageLibTest : public DrawingRuntimeTest {};

TEST_F(MImageLibTest, CellsFromWidthHeightAndCount) {
    struct Case {
        int w, h, count;
        int expectedCells, expectedCellWidth;
    };
    // A count of -1 derives square cells from the height: 96 / 16 gives 6. With 3 cells, 100 / 3
    // is cut to 33 and one column stays unused. A source narrower than it is high, 10 by 16, still
    // gives one cell of the full width 10.
    for (Case c : {Case{96, 16, -1, 6, 16}, Case{100, 16, 3, 3, 33}, Case{10, 16, -1, 1, 10}}) {
        SCOPED_TRACE(c.w);
        MImageLib strip(source(c.w, c.h), c.count, false);
        EXPECT_EQ(strip.cellCount, c.expectedCells);
        // The flag picks the direction: false asks for the width, true for the height.
        // getContentSize uses it the same way.
        EXPECT_EQ(strip.getCellSize(false), c.expectedCellWidth);
        EXPECT_EQ(strip.getCellSize(true), c.h);
        EXPECT_TRUE(strip.instanceof(OID_MIMAGELIB));
    }
}

TEST_F(MImageLibTest, MissingOrEmptySourceGivesNoCells) {
    MImageLib none(nullptr, 4, true);
    EXPECT_EQ(none.cellCount, 0);
    // A strip without cells still answers its queries: size 0, no cell image, and transparent
    // everywhere.
    EXPECT_EQ(none.getContentSize(0, false), 0);
    EXPECT_EQ(none.getCellImage(Rectangle(0, 0, 4, 4)), nullptr);
    EXPECT_TRUE(none.isTransparentIn(Rectangle(0, 0, 4, 4), 1, 1));
    EXPECT_NE(logText().find("MImageLib::MImageLib() Invalid image passed, skipping"), std::string::npos);

    // An image object without pixels takes another path than a null pointer and logs its own
    // message, but also ends with no cells.
    MImageLib invalid(new Image(), 4, true);
    EXPECT_EQ(invalid.cellCount, 0);
    EXPECT_NE(logText().find("MImageLib invalid source image"), std::string::npos);

    // An explicit count of 0 would divide by zero; it gives no cells instead.
    MImageLib zero(source(8, 8), 0, false);
    EXPECT_EQ(zero.cellCount, 0);
}

TEST_F(MImageLibTest, ContentSizeStopsAtTheLastNonBackgroundPixel) {
    Image* image = source(32, 16);
    // Cell 1 starts at x = 16, so the cell's own column is added to that.
    image->setPixel(16 + 4, 3, 0x000000);   // cell 1: right-most content in column 4
    image->setPixel(16 + 1, 9, 0x123456);   // cell 1: lowest content in row 9
    MImageLib strip(image, 2, true);
    // The size is the last content index plus one: column 4 gives 5 and row 9 gives 10. The two
    // pixels differ, so each direction is measured on its own.
    EXPECT_EQ(strip.getContentSize(1, false), 5);
    EXPECT_EQ(strip.getContentSize(1, true), 10);
    EXPECT_EQ(strip.getContentSize(0, false), 0);
    EXPECT_EQ(strip.getContentSize(0, true), 0);
    // Measured once: a later change of the source does not show.
    image->setPixel(16 + 15, 15 - 1, 0x000000);
    // The new pixel lies in column 15 of cell 1, so a fresh measurement would answer 16.
    EXPECT_EQ(strip.getContentSize(1, false), 5);
    // Indices past the last cell or below zero answer 0 instead of reading outside the image.
    EXPECT_EQ(strip.getContentSize(2, false), 0);
    EXPECT_EQ(strip.getContentSize(-1, true), 0);

    // With false as the last argument the content is not measured, so a cell holding only
    // background still reports its full 16 by 16.
    MImageLib plain(source(32, 16), 2, false);
    EXPECT_EQ(plain.getContentSize(1, false), 16);
    EXPECT_EQ(plain.getContentSize(1, true), 16);
}

TEST_F(MImageLibTest, TransparencyIsTheCornerColour) {
    Image* image = source(32, 16);
    // In the cell's own coordinates this is the point (1, 2) of cell 1.
    image->setPixel(17, 2, 0x00FF00);
    MImageLib strip(image, 2, false);
    // Points are relative to the rectangle; -1 and 16 fall just outside its 16 columns and count
    // as transparent.
    EXPECT_TRUE(strip.isTransparentIn(Rectangle(16, 0, 16, 16), -1, 0));
    EXPECT_TRUE(strip.isTransparentIn(Rectangle(16, 0, 16, 16), 16, 0));
    EXPECT_TRUE(strip.isTransparentAt(1, 0, 0));
    EXPECT_FALSE(strip.isTransparentAt(1, 1, 2));
    // The same point in a cell that does not exist is transparent as well.
    EXPECT_TRUE(strip.isTransparentAt(5, 1, 2));
}

TEST_F(MImageLibTest, CellImagesAreCopiedOnceAndCached) {
    Image* image = source(32, 16);
    image->setPixel(18, 5, 0x336699);
    MImageLib strip(image, 2, true);
    Rectangle cell(16, 0, 16, 16);
    Image* copy = strip.getCellImage(cell);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidth(), 16);
    // The mask keeps the top five, six and five bits of red, green and blue, so a copy with a
    // lower colour depth also passes: 0x336699 is compared as 0x306498.
    EXPECT_EQ(copy->getPixel(2, 5) & 0xF8FCF8, 0x336699 & 0xF8FCF8);
    EXPECT_TRUE(copy->hasTransparentColor());
    // An equal rectangle in a different object must find the same copy, so the cache goes by the
    // rectangle's values and not by its address.
    EXPECT_EQ(strip.getCellImage(Rectangle(16, 0, 16, 16)), copy);
    EXPECT_NE(strip.getCellImage(Rectangle(0, 0, 16, 16)), copy);
}

TEST_F(MImageLibTest, DrawCellDrawsOneCellWithTheCornerKey) {
    Image* image = source(32, 8);
    for (int y = 0; y < 4; y++) image->setPixel(16 + y, y, 0xFF0000);
    MImageLib strip(image, 2, true);
    std::unique_ptr<Image> target(Image::createImage(20, 10, 24));
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++) target->setPixel(x, y, 0x0000FF);
    // Declared after the target, so the graphics object is destroyed before the image it draws on.
    std::unique_ptr<Graphics> g(target->getGraphics(nullptr));
    // Both indices lie outside the two cells. They must return before the transparent colour is
    // set on the source, which keyApplied shows.
    strip.drawCell(2, g.get(), 0, 0, 256);
    strip.drawCell(-1, g.get(), 0, 0, 256);
    EXPECT_FALSE(strip.keyApplied);
    // The first valid draw sets the key on the source image itself. Drawn at (2, 1), the diagonal
    // that starts at (16, 0) in the source lands on (2, 1) to (5, 4).
    strip.drawCell(1, g.get(), 2, 1, 256);
    EXPECT_TRUE(strip.keyApplied);
    EXPECT_TRUE(image->hasTransparentColor());
    for (int y = 0; y < 4; y++) EXPECT_EQ(target->getPixel(2 + y, 1 + y), 0xFF0000) << y;
    // Corner-coloured pixels are not drawn.
    EXPECT_EQ(target->getPixel(3, 1), 0x0000FF);
    EXPECT_EQ(target->getPixel(0, 0), 0x0000FF);
}
