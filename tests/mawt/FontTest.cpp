// Fonts: shared peers from the toolkit's cache, name mapping, angles, and metrics against FreeType's numbers.
#include "mawt/Font.h"
#include "mawt/FontPeer.h"
#include "mawt/GdiFontMetrics.h"
#include "platform/gdi/GdiFont.h"


#include <memory>

#include "DrawingRuntime.h"
#include "support/FreeTypeFace.h"

namespace {

class FontTest : public DrawingRuntimeTest {};

TEST_F(FontTest, EqualDescriptionsShareOnePeer)
{
    Font a(u"Helvetica", 1, 12, 0, true);
    Font b(u"Helvetica", 1, 12, 0, true);
    EXPECT_EQ(a.getPeer(), b.getPeer());
    EXPECT_EQ(3, a.getPeer()->getRefCount()); // the cache's and one for each font
    EXPECT_TRUE(a.equals(&b));
    // Multiplication binds tighter than the exclusive or: size 12 times 3 is 36, combined with
    // style 1 and then with the name's hash.
    EXPECT_EQ(12 * 3 ^ 1 ^ String(u"Helvetica").hashCode(), a.hashCode());

    // The suffix is part of the name, so this is another description with a peer of its own,
    // although both names map to the face Arial.
    Font c(u"Helvetica:3", 1, 12, 0, true);
    EXPECT_NE(a.getPeer(), c.getPeer());
    EXPECT_FALSE(a.equals(&c));
    EXPECT_TRUE(a.getPeer()->faceName().equals(u"Arial"));
    EXPECT_TRUE(c.getPeer()->faceName().equals(u"Arial"));
    // With the last argument false the name is not mapped and serves as the face name directly.
    Font unmapped(u"Helvetica", 1, 12, 0, false);
    EXPECT_TRUE(unmapped.getPeer()->faceName().equals(u"Helvetica"));
    EXPECT_TRUE(unmapped.getName().equals(u"Helvetica"));

    Font copy(a);
    // A copy shares the peer and adds a reference, 3 to 4. Assigning c gives that reference back
    // and takes one on c's peer.
    EXPECT_EQ(4, a.getPeer()->getRefCount());
    copy = c;
    EXPECT_EQ(3, a.getPeer()->getRefCount());
    EXPECT_EQ(c.getPeer(), copy.getPeer());
    EXPECT_TRUE(a.isBold());
    EXPECT_FALSE(a.isItalic());
    EXPECT_EQ(12, a.getSize());
}

TEST_F(FontTest, NamesMapToFaces)
{
    struct Row {
        const MCHAR* name;
        const char* face;
    } rows[] = {{u"TimesRoman", "Times New Roman"}, {u"Monospaced", "CourierNew"}, {u"Courier:0", "Courier"}};
    for (const Row& r : rows) {
        Font f(r.name, 0, 10, 0, true);
        EXPECT_TRUE(f.getPeer()->faceName().equals(String(r.face).c_str())) << r.face;
    }
    Font mono(u"Monospaced", 2, 10, 0, true);
    ASSERT_NE(nullptr, mono.getHandle());
    // Style 2 is italic, and the font file found for it is the oblique one.
    EXPECT_NE(std::string::npos, mono.getHandle()->path().find("DejaVuSansMono-Oblique"));
}

TEST_F(FontTest, NegativeAngleIsBroughtIntoRange)
{
    Font f(u"Arial", 0, 12, -900, false);
    EXPECT_EQ(-900, f.getAngle());
    // Angles are in tenths of a degree: -900 plus a full turn of 3600 is 2700. The font keeps the
    // angle it was given; the peer holds the one in range.
    EXPECT_EQ(2700, f.getPeer()->nativeAngle());
    ASSERT_NE(nullptr, f.getHandle());
    EXPECT_EQ(2700, f.getHandle()->quadrantAngle());
    Font g(u"Arial", 0, 12, 900, false);
    EXPECT_EQ(900, g.getHandle()->quadrantAngle());
}

// Sizes come from skins and painter lines: the most negative int has no positive counterpart to ask the
// platform for, and like every size far beyond the platform's largest font it gives no native font.
TEST_F(FontTest, SizesFarBeyondTheLargestFontGiveNoNativeFont)
{
    for (int size : {INT32_MIN, INT32_MIN + 1, INT32_MAX, -100000}) {
        Font f(u"Arial", 0, size, 0, false);
        EXPECT_EQ(nullptr, f.getHandle()) << size;
    }
}

TEST_F(FontTest, DisposeReleasesTheCacheReferences)
{
    Font a(u"Arial", 0, 11, 0, false);
    FontPeer* peer = a.getPeer();
    // One reference is the cache's and one the font's. Disposing gives back the cache's, so the
    // peer lives on for the font.
    EXPECT_EQ(2, peer->getRefCount());
    Toolkit::getDefaultToolkit()->dispose();
    EXPECT_EQ(1, peer->getRefCount());
    Toolkit::getDefaultToolkit()->dispose(); // once only
    // A second release would take the font's own reference and free the peer under it.
    EXPECT_EQ(1, peer->getRefCount());
    // A closed cache hands out peers of their own.
    Font b(u"Arial", 0, 11, 0, false);
    EXPECT_NE(peer, b.getPeer());
    // Equality goes by the description, so fonts with different peers can still be equal.
    EXPECT_TRUE(a.equals(&b));
}

TEST(FontWithoutToolkitTest, KeepsAPeerOfItsOwn)
{
    Font a(u"Arial", 0, 11, 0, false);
    // No toolkit is started here, so there is no cache to hold a second reference.
    EXPECT_EQ(1, a.getPeer()->getRefCount());
    Font b;
    EXPECT_EQ(0, b.getSize());
    EXPECT_TRUE(b.isPlain());
}

TEST_F(FontTest, MetricsComeFromFreeType)
{
    for (int size : {9, 12, 17, 28}) {
        Font f(u"Helvetica", 0, size, 0, true);
        GdiFontMetrics m(f);
        FreeTypeFace ft(f.getHandle()->path(), size);
        // FreeType gives these in 64ths of a pixel, so the shift by 6 yields whole pixels. The
        // descender is negative below the baseline and changes its sign here.
        int ascent = (int)(ft.face->size->metrics.ascender >> 6);
        int descent = (int)(-(ft.face->size->metrics.descender >> 6));
        EXPECT_EQ(ascent, m.getAscent()) << size;
        EXPECT_EQ(ascent, m.getMaxAscent());
        EXPECT_EQ(descent, m.getDescent()) << size;
        EXPECT_EQ(descent, m.getMaxDescent());
        EXPECT_EQ(ascent + descent, m.getHeight());
        EXPECT_EQ(ascent + descent - size, m.getLeading());

        String text(u"Route via Ölweg, 12 km");
        int expected = 0;
        for (int i = 0; i < text.length(); i++)
            expected += ft.advance(text.charAt(i));
        EXPECT_EQ(expected, m.stringWidth(text)) << size;
        EXPECT_EQ(ft.advance(u'W'), m.charWidth(u'W'));

        // The table has one width for each code from 0 to 255, so the array must hold 256 entries.
        int widths[256];
        ASSERT_TRUE(m.getWidths(widths));
        for (int c : {32, (int)'A', (int)'i', (int)'m', 0xE9})
            EXPECT_EQ(ft.advance((char16_t)c), widths[c]) << c;
    }
}

TEST_F(FontTest, GlyphMetricsAreFixedPoint)
{
    Font f(u"Arial", 0, 20, 0, false);
    GdiFontMetrics m(f);
    FreeTypeFace ft(f.getHandle()->path(), 20);
    for (char16_t c : {u'A', u'j', u'W', u'.'}) {
        int advance, left, black, ascent, height;
        ASSERT_TRUE(m.getGlyphMetrics(c, advance, left, black, ascent, height));
        FT_GlyphSlot g = ft.load(c);
        // The results carry 16 fraction bits, so a width of 11 pixels is 11 * 65536 = 720896.
        EXPECT_EQ(m.charWidth(c) << 16, advance);
        // The left bearing can be negative, and shifting a negative number left was undefined
        // before C++20, so this multiplies.
        EXPECT_EQ(g->bitmap_left * 65536, left) << (char)c;
        EXPECT_EQ((int)g->bitmap.width << 16, black) << (char)c;
        // Ascent and height are the font's, the same for a full stop as for a capital.
        EXPECT_EQ(m.getAscent() << 16, ascent);
        EXPECT_EQ(m.getHeight() << 16, height);
    }
}

TEST_F(FontTest, EmptyStringHasNoWidth)
{
    Font f(u"Arial", 0, 20, 0, false);
    GdiFontMetrics m(f);
    EXPECT_EQ(0, m.stringWidth(String()));
}

} // namespace
