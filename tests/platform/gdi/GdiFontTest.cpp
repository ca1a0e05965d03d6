// Platform fonts: face choice, metrics and extents against FreeType's own numbers, text without anti-aliasing.
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>

#include "support/FreeTypeFace.h"

using namespace plat;

namespace {

// Checks fonts from three sides: the file a face name leads to, the metrics and widths a created
// font reports, and the pixels its text leaves in a bitmap. The expected metrics come from a
// FreeType face opened on the same file at the same size, so no pixel counts are fixed here. The
// baseline and turned-text tests share drawText, which draws on a white bitmap and measures the
// black box.
std::string fileOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// One request with the bare file name it must lead to; fileOf cuts the folder off, so the place
// where the fonts are installed does not matter.
struct FaceRow {
    const char16_t* name;
    bool bold;
    bool italic;
    const char* file;
};

TEST(GdiFontTest, NamesMapToDejaVuFaces)
{
    // Style words differ by family: the sans and mono files say Oblique, the serif files say
    // Italic. An empty name falls back to the sans face.
    const FaceRow rows[] = {
        {u"Arial", false, false, "DejaVuSans.ttf"},
        {u"Helvetica:3", true, false, "DejaVuSans-Bold.ttf"},
        {u"Tahoma", false, true, "DejaVuSans-Oblique.ttf"},
        {u"Times New Roman", true, false, "DejaVuSerif-Bold.ttf"},
        {u"serif", true, true, "DejaVuSerif-BoldItalic.ttf"},
        {u"CourierNew", false, true, "DejaVuSansMono-Oblique.ttf"},
        {u"mono", true, true, "DejaVuSansMono-BoldOblique.ttf"},
        {u"sans-serif", false, false, "DejaVuSans.ttf"},
        {u"Mono:serif", false, false, "DejaVuSansMono.ttf"}, // only the part before ':' counts
        {u"", false, false, "DejaVuSans.ttf"},
    };
    for (const FaceRow& r : rows)
        EXPECT_EQ(r.file, fileOf(GdiFont::facePath(r.name, r.bold, r.italic)));
}

TEST(GdiFontTest, MetricsAndExtentsMatchFreeType)
{
    for (int size : {10, 13, 16, 24}) {
        FontRequest req;
        // A negative height asks for the character size without internal leading, which is why the
        // same number goes to FreeType as its pixel size.
        req.height = -size;
        req.face = u"Arial";
        std::unique_ptr<GdiFont> f(GdiFont::create(req));
        ASSERT_TRUE(f);
        FreeTypeFace ft(f->path(), size);
        const TextMetrics& m = f->metrics();
        // FreeType keeps these metrics in 26.6 fixed point, 64 units to the pixel: 832 >> 6 is 13
        // pixels.
        EXPECT_EQ(ft.face->size->metrics.ascender >> 6, m.ascent) << size;
        // FreeType's descender is negative below the baseline, while descent is a positive count:
        // -192 >> 6 is -3, so descent is 3.
        EXPECT_EQ(-(ft.face->size->metrics.descender >> 6), m.descent) << size;
        EXPECT_EQ(m.ascent + m.descent, m.height);
        EXPECT_EQ(m.height - size, m.internalLeading);
        EXPECT_GT(m.internalLeading, 0);
        std::u16string text = u"Hello, World! 0123 ÄÖÜ";
        EXPECT_EQ(ft.extent(text), f->textExtent(text.data(), (int)text.size())) << size;
    }
}

TEST(GdiFontTest, CharWidthsSplitIntoBearingBoxAndRest)
{
    FontRequest req;
    req.height = -20;
    std::unique_ptr<GdiFont> f(GdiFont::create(req));
    ASSERT_TRUE(f);
    DeviceContext dc;
    dc.selectFont(f.get());
    int widths[256];
    CharAbc abc[256];
    // Both ends of the range are included, so 0 to 255 fills all 256 entries and a character's
    // code is its index.
    ASSERT_TRUE(dc.getCharWidths(0, 255, widths));
    ASSERT_TRUE(dc.getCharAbcWidths(0, 255, abc));
    for (int c = 32; c < 256; c++)
        EXPECT_EQ(widths[c], abc[c].a + abc[c].b + abc[c].c) << c;
    const int wide = 'W', narrow = 'i', blank = ' ';
    EXPECT_GT(abc[wide].b, abc[narrow].b);
    EXPECT_LE(abc[blank].b, 1); // a blank glyph has no ink
    GdiSize size;
    const MCHAR text[] = u"Wi";
    ASSERT_TRUE(dc.getTextExtent(text, 2, size));
    // The extent is the plain sum of the two widths, with no kerning between the letters.
    EXPECT_EQ(widths[wide] + widths[narrow], size.cx);
    EXPECT_EQ(f->metrics().height, size.cy);
    dc.selectFont((GdiFont*)GdiObject::stock(GdiObject::SYSTEM_FONT));
}

TEST(GdiFontTest, CellHeightRequestAndBoldWeight)
{
    FontRequest req;
    // A positive height asks for the whole cell, ascent plus descent, so it is compared with the
    // height metric; one pixel is left for rounding.
    req.height = 30;
    req.weight = 700;
    std::unique_ptr<GdiFont> f(GdiFont::create(req));
    ASSERT_TRUE(f);
    EXPECT_EQ("DejaVuSans-Bold.ttf", fileOf(f->path()));
    EXPECT_NEAR(30, f->metrics().height, 1);
}

TEST(GdiFontTest, HeightsBeyondTwoThousandPixelsAreRefusedUpToTheIntLimits)
{
    // Heights come from skins through the toolkit's fonts: any int may arrive.
    for (int height : {INT_MIN, INT_MIN + 1, -2001, 2001, INT_MAX}) {
        SCOPED_TRACE(height);
        FontRequest req;
        req.height = height;
        std::unique_ptr<GdiFont> f(GdiFont::create(req));
        EXPECT_FALSE(f);
    }
}

// Draws text in black on white and answers the box of the ink; counts colours other than black and white.
GdiRect drawText(int escapement, int x, int y, int& otherColours, int& baselineRow)
{
    // At 24 bits white reads back as exactly 0xFFFFFF, which the colour count below relies on; a
    // 16-bit bitmap would answer 0xF8FCF8.
    std::unique_ptr<Bitmap> b(Bitmap::createForDepth(120, 120, 24));
    DeviceContext dc;
    dc.selectBitmap(b.get());
    Brush white(0xFFFFFF);
    dc.fillRect(GdiRect{0, 0, 120, 120}, &white);
    FontRequest req;
    req.height = -16;
    // The angle is in tenths of a degree, counter-clockwise: 900 is a quarter turn that makes the
    // text run upwards.
    req.escapement = escapement;
    std::unique_ptr<GdiFont> f(GdiFont::create(req));
    dc.selectFont(f.get());
    dc.setBkMode(BK_TRANSPARENT);
    dc.setTextColor(0);
    const MCHAR text[] = u"HHHH";
    dc.textOut(x, y, text, 4);
    // The text position is the top of the cell, so the baseline lies one ascent below it; this
    // holds for unturned text only.
    baselineRow = y + f->metrics().ascent;
    // The box starts inside out, so the first black pixel sets all four sides. Without any ink it
    // stays that way and its width is negative.
    GdiRect r = {1000, 1000, -1, -1};
    otherColours = 0;
    for (int yy = 0; yy < 120; yy++)
        for (int xx = 0; xx < 120; xx++) {
            ColorRef c = dc.getPixel(xx, yy);
            if (c == 0) {
                r.left = std::min(r.left, xx);
                r.top = std::min(r.top, yy);
                // Right and bottom are exclusive: a single black pixel at column 5 gives left 5,
                // right 6 and width 1.
                r.right = std::max(r.right, xx + 1);
                r.bottom = std::max(r.bottom, yy + 1);
            } else if (c != 0xFFFFFF) {
                otherColours++;
            }
        }
    // The font is declared after the context and so is destroyed first; the stock font takes its
    // place so that the context is not left with a deleted font.
    dc.selectFont((GdiFont*)GdiObject::stock(GdiObject::SYSTEM_FONT));
    return r;
}

TEST(GdiFontTest, TextSitsOnTheBaselineWithoutAntiAliasing)
{
    int others, baseline;
    GdiRect r = drawText(0, 10, 10, others, baseline);
    EXPECT_EQ(0, others);
    EXPECT_EQ(baseline, r.bottom); // "H" has no descent: its last row is just above the baseline row
    EXPECT_GE(r.left, 10);
    EXPECT_GT(r.width(), r.height());
}

TEST(GdiFontTest, TurnedTextRunsUpOrDown)
{
    int others, baseline;
    // Turned a quarter upwards, the line climbs from y 100 and its cell extends to the right of x
    // 20.
    GdiRect up = drawText(900, 20, 100, others, baseline);
    EXPECT_GT(up.height(), up.width());
    EXPECT_LE(up.bottom, 100);
    EXPECT_GE(up.left, 20);
    // Turned the other way, the line descends from y 10 and its cell extends to the left of x 100.
    GdiRect down = drawText(-900, 100, 10, others, baseline); // -900 is 2700
    EXPECT_GT(down.height(), down.width());
    EXPECT_GE(down.top, 10);
    EXPECT_LE(down.right, 100);
}

TEST(GdiFontTest, OpaqueTextFillsItsCell)
{
    std::unique_ptr<Bitmap> b(Bitmap::createForDepth(60, 30, 16));
    DeviceContext dc;
    dc.selectBitmap(b.get());
    dc.setBkMode(BK_OPAQUE);
    dc.setBkColor(0xFFFFFF);
    const MCHAR text[] = u"ab";
    dc.textOut(2, 3, text, 2);
    GdiSize size;
    dc.getTextExtent(text, 2, size);
    // White loses its low bits in a 16-bit pixel of 5, 6 and 5 bits: 255 becomes 248 (0xF8) in red
    // and blue and 252 (0xFC) in green.
    EXPECT_EQ(0xF8FCF8u, dc.getPixel(2, 3));
    EXPECT_EQ(0xF8FCF8u, dc.getPixel(2 + size.cx - 1, 3 + size.cy - 1));
    // One pixel past the cell, to the right and below, the bitmap still has its initial 0, so the
    // background fill ends exactly at the text extent.
    EXPECT_EQ(0u, dc.getPixel(2 + size.cx, 3));
    EXPECT_EQ(0u, dc.getPixel(2, 3 + size.cy));
}

} // namespace
