// Character classes and case mapping, Unicode-aware over the Basic Multilingual Plane.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

// Each operation has a twin for a single byte, taken as the Latin-1 character of that value.
class Character {
public:
    static bool isDigit(MCHAR c);
    static bool isUpperCase(MCHAR c);
    static bool isLowerCase(MCHAR c);
    static bool isLetter(MCHAR c);
    static bool isLetterOrDigit(MCHAR c);
    static bool isWhitespace(MCHAR c);
    // c itself when it is already lower case or has no lower-case form.
    static MCHAR toLowerCase(MCHAR c);
    // c itself when it is already upper case or has no upper-case form.
    static MCHAR toUpperCase(MCHAR c);
    // The first and the second half of a character beyond the Basic Multilingual Plane.
    static bool isHighSurrogate(MCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool isLowSurrogate(MCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }
    // The character at text[i] (i below length) as one code point, a surrogate pair read together (a lone half is a
    // character of its own); i moves past it.
    static uint32_t nextCodePoint(const MCHAR* text, int length, int& i);
    // Writes the code units of the code point to out: answers 2 for a surrogate pair, else 1.
    static int toChars(uint32_t codePoint, MCHAR out[2]);

    static bool isDigit(char c);
    static bool isUpperCase(char c);
    static bool isLowerCase(char c);
    static bool isLetter(char c);
    static bool isLetterOrDigit(char c);
    static bool isWhitespace(char c);
    // A byte whose mapping leaves the Latin-1 range stays unchanged.
    static char toLowerCase(char c);
    static char toUpperCase(char c);
};
