// Character classes and case mapping over the platform's Unicode tables.
#include "mbase/Character.h"

#include "platform/text/CharClass.h"

// Answers character questions by asking the platform's tables for one code unit at a time. The
// byte forms widen their argument with latin1, call the wide form and, for case mapping, narrow
// the result again. nextCodePoint and toChars convert between code units and full code points by
// arithmetic alone.
bool Character::isDigit(MCHAR c) { return plat::isDigit(c); }
bool Character::isUpperCase(MCHAR c) { return plat::isUpper(c); }
bool Character::isLowerCase(MCHAR c) { return plat::isLower(c); }
bool Character::isLetter(MCHAR c) { return plat::isAlpha(c); }
bool Character::isLetterOrDigit(MCHAR c) { return plat::isAlpha(c) || plat::isDigit(c); }
bool Character::isWhitespace(MCHAR c) { return plat::isSpace(c); }

MCHAR Character::toLowerCase(MCHAR c) {
    return plat::isLower(c) ? c : plat::toLower(c);
}

MCHAR Character::toUpperCase(MCHAR c) {
    return plat::isUpper(c) ? c : plat::toUpper(c);
}

namespace {

// The cast to unsigned char prevents sign extension where char is signed: byte 0xE9 must become
// 0x00E9, not 0xFFE9.
MCHAR latin1(char c) {
    return static_cast<unsigned char>(c);
}

// A mapping such as 0xFF to U+0178 does not fit a byte, so the original is kept rather than a
// truncated value.
char narrowOrKeep(MCHAR mapped, char original) {
    return mapped <= 0xFF ? static_cast<char>(mapped) : original;
}

}  // namespace

bool Character::isDigit(char c) { return isDigit(latin1(c)); }
bool Character::isUpperCase(char c) { return isUpperCase(latin1(c)); }
bool Character::isLowerCase(char c) { return isLowerCase(latin1(c)); }
bool Character::isLetter(char c) { return isLetter(latin1(c)); }
bool Character::isLetterOrDigit(char c) { return isLetterOrDigit(latin1(c)); }
bool Character::isWhitespace(char c) { return isWhitespace(latin1(c)); }
char Character::toLowerCase(char c) { return narrowOrKeep(toLowerCase(latin1(c)), c); }
char Character::toUpperCase(char c) { return narrowOrKeep(toUpperCase(latin1(c)), c); }

uint32_t Character::nextCodePoint(const MCHAR* text, int length, int& i)
{
    const MCHAR c = text[i++];
    if (!isHighSurrogate(c) || i >= length || !isLowSurrogate(text[i]))
        return c;
    // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((uint32_t)(c - 0xD800) << 10) + (uint32_t)(text[i++] - 0xDC00);
}

int Character::toChars(uint32_t codePoint, MCHAR out[2])
{
    if (codePoint < 0x10000 || codePoint > 0x10FFFF) {
        // out[1] is left untouched here, so callers must go by the returned length.
        out[0] = (MCHAR)codePoint;
        return 1;
    }
    out[0] = (MCHAR)(0xD800 + ((codePoint - 0x10000) >> 10));
    out[1] = (MCHAR)(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    return 2;
}
