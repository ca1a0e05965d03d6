// Functions on zero-terminated MCHAR texts, byte <-> MCHAR widening and narrowing, and 64-bit numbers to digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PlatformTypes.h"

// Number of units before the terminator; 0 for null.
int mcslen(const MCHAR* s);
// Copies src with its terminator; returns the length copied.
int mcscpy(MCHAR* dest, const MCHAR* src);
// -1, 0 or 1 by the first differing unit (unsigned 16-bit); a prefix sorts first.
int mcscmp(const MCHAR* a, const MCHAR* b);
// out receives a new copy (release with delete[]); returns the length. A null s gives an empty copy.
int mcsdup(MCHAR*& out, const MCHAR* s);
// Widens each byte to one unit, with terminator; returns the length.
int strToMcs(MCHAR* dest, const char* src);
// out receives a new widened copy (release with delete[]); returns the length.
int strToMcsNew(MCHAR*& out, const char* src);
// Narrows each unit to one byte, '?' for units above 255, with terminator; returns the bytes written including it.
int mcsToLatin1(char* dest, const MCHAR* src);
// The same into a new buffer that out receives (release with delete[]).
int mcsToLatin1New(char*& out, const MCHAR* src);
// The same as bytes up to the terminator, for texts handed to byte-string interfaces (zip names, request heads).
std::string mcsToLatin1String(const MCHAR* src);
// Copies src with its terminator; returns the length copied.
int strCopy(char* dest, const char* src);
// out receives a new copy (release with delete[]); returns the length.
int strDup(char*& out, const char* src);

// Room for any 64-bit value in any radix from 2 to 36: 64 digits, a sign and the terminator.
constexpr size_t NUMBER_DIGITS_SIZE = 66;
// Digits of value in radix 2..36, lower-case letters, terminated; returns the number of digits. The buffer holds
// size units; a text that would not fit, or a radix outside 2..36, fails an assertion.
int u64ToDigits(uint64_t value, char* buffer, size_t size, int radix);
int u64ToDigits(uint64_t value, MCHAR* buffer, size_t size, int radix);
// "0" for zero; a minus sign before negative values in radix 10 only (other radixes write the pattern unsigned).
int i64ToDigits(int64_t value, char* buffer, size_t size, int radix);
int i64ToDigits(int64_t value, MCHAR* buffer, size_t size, int radix);
