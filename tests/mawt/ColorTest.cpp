// Color: packing, the platform colour word, brighter/darker/average, equality, and the shared standard colours.
#include <gtest/gtest.h>

#include "mawt/Color.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Toolkit.h"
#include "mbase/Integer.h"
#include "mbase/System.h"
#include "platform/ui/WindowSystem.h"

namespace {

TEST(ColorTest, PacksAlphaOnTopAndKeepsLowBytesOnly) {
    EXPECT_EQ(0u, Color().value);
    // Alpha is the last argument but sits in the top byte, so a pure red with alpha 0 packs to
    // 0x00FF0000.
    EXPECT_EQ(0x00FF0000u, Color(255, 0, 0, 0).value);
    EXPECT_EQ(0x80102030u, Color(0x10, 0x20, 0x30, 0x80).value);
    Color c;
    c.setRGBA(0x1FF, 0x102, 0x203, 0x304);  // each from its low 8 bits
    EXPECT_EQ(0x04FF0203u, c.value);
    EXPECT_EQ(4, c.getAlpha());
    EXPECT_EQ(255, c.getRed());
    EXPECT_EQ(2, c.getGreen());
    EXPECT_EQ(3, c.getBlue());
    Color d;
    d.setColor(c);
    EXPECT_EQ(c.value, d.value);
    // The alpha 4 taken over from c does not survive setRGB: the top byte of the result is 0.
    d.setRGB(0x00123456);
    EXPECT_EQ(0x00123456u, d.value);
}

TEST(ColorTest, PlatformWordIsBlueGreenRed) {
    EXPECT_EQ(0x000000FFu, Color(255, 0, 0, 0).toPlatformColor());
    // Red 0x11 moves to the lowest byte and blue 0x33 to the third, and the alpha 0xFF is dropped.
    // The way back swaps the same two bytes and leaves alpha 0.
    EXPECT_EQ(0x00332211u, Color(0x11, 0x22, 0x33, 0xFF).toPlatformColor());
    EXPECT_EQ(0x00112233u, Color::fromPlatformColor(0x00332211).value);
}

TEST(ColorTest, BrighterDarkerAndAverage) {
    Color c(200, 100, 0, 9);
    Color b = c.brighter();
    // The factor is 0.7: 200 / 0.7 is 285, capped at 255, and 100 / 0.7 is 142 after truncation.
    // Darker multiplies instead, giving 140 and 70. The alpha 9 becomes 0 both ways.
    EXPECT_EQ(Color(255, 142, 0, 0).value, b.value);
    EXPECT_EQ(Color(140, 70, 0, 0).value, c.darker().value);
    EXPECT_EQ(0u, Color(0, 0, 0, 0).brighter().value);
    Color avg;
    avg.setAverage(Color(255, 255, 255, 0), Color(0, 0, 0, 0));
    // The mean 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(Color(127, 127, 127, 0).value, avg.value);
}

TEST(ColorTest, EqualityIncludesAlphaAndTheHashIsTheValue) {
    Color a(1, 2, 3, 4), b(1, 2, 3, 4), c(1, 2, 3, 5);
    // This Integer holds the same 32 bits as a, so equals has to tell the classes apart and not
    // just compare values.
    Integer other((int)a.value);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_FALSE(a.equals(&other));
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_EQ((int)0x04010203, a.hashCode());
    EXPECT_TRUE(a.instanceof(OID_COLOR));
    EXPECT_TRUE(a.instanceof(OID_OBJECT));
    EXPECT_FALSE(a.instanceof(OID_FONT));
}

TEST(ColorTest, StandardColorsComeFromTheToolkitsTable) {
    plat::resetWindowSystem();
    System::init();
    Toolkit::init(0);
    struct Row {
        const char* name;
        // A reference, so the address stays that of the shared entry; the rows must not be read
        // after Toolkit::deinit.
        const Color& color;
        uint32_t value;
    };
    const Row rows[] = {
        {"white", Color::white(), 0xFFFFFF},       {"lightGray", Color::lightGray(), 0xC0C0C0},
        {"gray", Color::gray(), 0x808080},         {"darkGray", Color::darkGray(), 0x404040},
        {"black", Color::black(), 0x000000},       {"red", Color::red(), 0xFF0000},
        {"pink", Color::pink(), 0xFFAFAF},         {"orange", Color::orange(), 0xFFC800},
        {"yellow", Color::yellow(), 0xFFFF00},     {"green", Color::green(), 0x00FF00},
        {"magenta", Color::magenta(), 0xFF00FF},   {"cyan", Color::cyan(), 0x00FFFF},
        {"blue", Color::blue(), 0x0000FF},         {"unsetMarker", Color::unsetMarker(), 0x000100},
        {"parentMarker", Color::parentMarker(), 0x010000},
    };
    // The whole word is compared, so this also requires alpha 0 in the standard colours.
    for (const Row& r : rows) EXPECT_EQ(r.value, r.color.value) << r.name;
    EXPECT_EQ(&Color::white(), &Color::white());  // shared entries, not copies
    Toolkit::deinit();
    System::deinit();
    plat::resetWindowSystem();
}

}  // namespace
