// Character classes and case mapping, including the byte twins.
#include "mbase/Character.h"

#include <gtest/gtest.h>

namespace {

// Checks character classes and case mapping in two sets of overloads chosen by argument type,
// which is why the casts matter: MCHAR takes a UTF-16 unit, plain char a Latin-1 byte.
TEST(CharacterTest, ClassesBeyondAscii) {
    EXPECT_TRUE(Character::isDigit(MCHAR('7')));
    EXPECT_TRUE(Character::isDigit(MCHAR(0x0663)));  // Arabic-Indic three
    EXPECT_FALSE(Character::isDigit(MCHAR('x')));
    EXPECT_TRUE(Character::isUpperCase(MCHAR(0x00C4)));
    EXPECT_TRUE(Character::isLowerCase(MCHAR(0x03B1)));
    EXPECT_TRUE(Character::isLetter(MCHAR(0x05D0)));  // Hebrew alef
    // A Chinese ideograph: a letter although it has neither upper nor lower case.
    EXPECT_TRUE(Character::isLetter(MCHAR(0x4E2D)));
    EXPECT_FALSE(Character::isLetter(MCHAR('3')));
    EXPECT_TRUE(Character::isLetterOrDigit(MCHAR('3')));
    EXPECT_FALSE(Character::isLetterOrDigit(MCHAR('-')));
    EXPECT_TRUE(Character::isWhitespace(MCHAR(' ')));
    EXPECT_TRUE(Character::isWhitespace(MCHAR('\n')));
    // The ideographic space, which lies outside Latin-1.
    EXPECT_TRUE(Character::isWhitespace(MCHAR(0x3000)));
    EXPECT_FALSE(Character::isWhitespace(MCHAR('a')));
}

TEST(CharacterTest, CaseMapping) {
    EXPECT_EQ(Character::toUpperCase(MCHAR('a')), MCHAR('A'));
    EXPECT_EQ(Character::toUpperCase(MCHAR(0x00E4)), MCHAR(0x00C4));
    EXPECT_EQ(Character::toUpperCase(MCHAR(0x0101)), MCHAR(0x0100));
    EXPECT_EQ(Character::toUpperCase(MCHAR(0x03C9)), MCHAR(0x03A9));
    EXPECT_EQ(Character::toUpperCase(MCHAR(0x0430)), MCHAR(0x0410));
    EXPECT_EQ(Character::toLowerCase(MCHAR(0x0130)), MCHAR('i'));
    EXPECT_EQ(Character::toLowerCase(MCHAR('Q')), MCHAR('q'));
    // No upper-case form: unchanged.
    EXPECT_EQ(Character::toUpperCase(MCHAR(0x00DF)), MCHAR(0x00DF));
    EXPECT_EQ(Character::toUpperCase(MCHAR('5')), MCHAR('5'));
    // Half of a surrogate pair is no character by itself and passes through unchanged.
    EXPECT_EQ(Character::toUpperCase(MCHAR(0xD800)), MCHAR(0xD800));
    // Already in the class: unchanged even where a mapping exists elsewhere.
    EXPECT_EQ(Character::toUpperCase(MCHAR('A')), MCHAR('A'));
}

TEST(CharacterTest, ByteTwinsTakeLatin1) {
    EXPECT_TRUE(Character::isDigit('4'));
    // Where char is signed, 0xC9 is negative. It must be read as 0x00C9 and not sign-extended to
    // 0xFFC9, or the class and the mapping to 0xE9 would be lost.
    EXPECT_TRUE(Character::isUpperCase(static_cast<char>(0xC9)));
    EXPECT_EQ(Character::toLowerCase(static_cast<char>(0xC9)), static_cast<char>(0xE9));
    EXPECT_EQ(Character::toUpperCase('b'), 'B');
    // The upper case of y with diaeresis lies outside Latin-1: the byte stays.
    EXPECT_EQ(Character::toUpperCase(static_cast<char>(0xFF)), static_cast<char>(0xFF));
    EXPECT_TRUE(Character::isWhitespace('\t'));
    EXPECT_TRUE(Character::isLetter('z'));
    EXPECT_TRUE(Character::isLowerCase('z'));
    EXPECT_TRUE(Character::isLetterOrDigit('0'));
}

}  // namespace
