// Unicode character classes and case mapping of the Basic Multilingual Plane.
#include "platform/text/CharClass.h"

#include <gtest/gtest.h>

namespace {

TEST(CharClassTest, ClassesAcrossScripts) {
    struct Row {
        MCHAR c;
        bool digit, upper, lower, alpha, space;
    };
    const Row rows[] = {
        {u'5', true, false, false, false, false},
        {0x0966, true, false, false, false, false},  // Devanagari zero
        {0xFF19, true, false, false, false, false},  // full-width nine
        {u'Q', false, true, false, true, false},
        {0x0394, false, true, false, true, false},  // Greek capital delta
        {0x0431, false, false, true, true, false},  // Cyrillic small be
        {0x01C5, false, false, false, true, false}, // title-case letter
        {0x3042, false, false, false, true, false}, // hiragana a
        {0xAC00, false, false, false, true, false}, // first Hangul syllable
        {0x00A0, false, false, false, false, true},
        {0x2028, false, false, false, false, true},
        {u'\v', false, false, false, false, true},
        {u'_', false, false, false, false, false},
        {0xDC00, false, false, false, false, false},
        {0xFFFF, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(plat::isDigit(r.c), r.digit) << std::hex << int(r.c);
        EXPECT_EQ(plat::isUpper(r.c), r.upper) << std::hex << int(r.c);
        EXPECT_EQ(plat::isLower(r.c), r.lower) << std::hex << int(r.c);
        EXPECT_EQ(plat::isAlpha(r.c), r.alpha) << std::hex << int(r.c);
        EXPECT_EQ(plat::isSpace(r.c), r.space) << std::hex << int(r.c);
    }
}

TEST(CharClassTest, SimpleCaseMappings) {
    struct Row {
        MCHAR c, upper, lower;
    };
    const Row rows[] = {
        {u'a', u'A', u'a'},
        {0x00FF, 0x0178, 0x00FF},  // y with diaeresis maps outside Latin-1
        {0x0100, 0x0100, 0x0101},  // alternating pairs
        {0x0101, 0x0100, 0x0101},
        {0x00F7, 0x00F7, 0x00F7},  // division sign: no case
        {0x01C5, 0x01C4, 0x01C6},  // title case maps both ways
        {0x03C2, 0x03A3, 0x03C2},  // final sigma
        {0x0410, 0x0410, 0x0430},
        {0x1E9E, 0x1E9E, 0x00DF},  // capital sharp s
        {0x00DF, 0x00DF, 0x00DF},  // no single-character upper case
        {0xFF41, 0xFF21, 0xFF41},  // full-width a
        {0x2C65, 0x023A, 0x2C65},
        {0xD801, 0xD801, 0xD801},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(plat::toUpper(r.c), r.upper) << std::hex << int(r.c);
        EXPECT_EQ(plat::toLower(r.c), r.lower) << std::hex << int(r.c);
    }
}

TEST(CharClassTest, EveryAsciiLetterMapsAndNothingElseDoes) {
    for (MCHAR c = 0; c < 0x80; ++c) {
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        EXPECT_EQ(plat::isAlpha(c), letter) << int(c);
        if (c >= u'a' && c <= u'z') {
            EXPECT_EQ(plat::toUpper(c), MCHAR(c - 32));
        }
        if (!letter) {
            EXPECT_EQ(plat::toUpper(c), c);
        }
    }
}

}  // namespace
