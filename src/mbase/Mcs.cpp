// Zero-terminated MCHAR texts, byte widening and narrowing, and 64-bit numbers to digits.
#include "mbase/Mcs.h"

#include <cstring>

#include "mbase/Assert.h"

// Measures, copies, compares and converts zero-terminated texts, and writes 64-bit numbers as
// digits. A null source counts as empty text, except in mcscmp, which needs two real texts. The
// copying functions do not check the destination, so the caller must provide room for the
// terminator too. Those with an out reference allocate with new[] and leave the array to the
// caller. The digit functions all end in writeDigits.
int mcslen(const MCHAR* s) {
    if (!s) return 0;
    int n = 0;
    while (s[n]) ++n;
    return n;
}

int mcscpy(MCHAR* dest, const MCHAR* src) {
    int n = mcslen(src);
    // With n = 0 the source may be null, which memcpy does not allow even for zero bytes.
    if (n > 0) std::memcpy(dest, src, sizeof(MCHAR) * n);
    dest[n] = 0;
    return n;
}

// A text sorts before its own extensions: for ab and abc the terminator 0 meets c and gives -1.
int mcscmp(const MCHAR* a, const MCHAR* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

int mcsdup(MCHAR*& out, const MCHAR* s) {
    int n = mcslen(s);
    out = new MCHAR[n + 1];
    mcscpy(out, s);
    return n;
}

int strToMcs(MCHAR* dest, const char* src) {
    int n = 0;
    if (src) {
        // Going through unsigned char keeps byte E9 as 00E9; a signed char would be sign-extended
        // to FFE9.
        for (; src[n]; ++n) dest[n] = static_cast<unsigned char>(src[n]);
    }
    dest[n] = 0;
    return n;
}

int strToMcsNew(MCHAR*& out, const char* src) {
    out = new MCHAR[(src ? std::strlen(src) : 0) + 1];
    return strToMcs(out, src);
}

int mcsToLatin1(char* dest, const MCHAR* src) {
    int n = 0;
    if (src) {
        for (; src[n]; ++n) dest[n] = src[n] > 255 ? '?' : static_cast<char>(src[n]);
    }
    dest[n] = 0;
    // Counts the terminator, unlike the results of mcscpy, strToMcs and strCopy.
    return n + 1;
}

int mcsToLatin1New(char*& out, const MCHAR* src) {
    out = new char[mcslen(src) + 1];
    return mcsToLatin1(out, src);
}

std::string mcsToLatin1String(const MCHAR* src) {
    std::string out(static_cast<size_t>(mcslen(src)), '\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = src[i] > 255 ? '?' : static_cast<char>(src[i]);
    return out;
}

int strCopy(char* dest, const char* src) {
    int n = src ? static_cast<int>(std::strlen(src)) : 0;
    if (n > 0) std::memcpy(dest, src, n);
    dest[n] = 0;
    return n;
}

int strDup(char*& out, const char* src) {
    out = new char[(src ? std::strlen(src) : 0) + 1];
    return strCopy(out, src);
}

namespace {

template <typename Unit>
int writeDigits(uint64_t value, bool negative, Unit* buffer, size_t size, int radix) {
    MASSERT(radix >= 2 && radix <= 36);
    // Radix 2 is the longest case, with 64 digits for a 64-bit value.
    char reversed[64];
    int count = 0;
    // Digits come out lowest first and are turned round below. Testing at the end lets 0 still
    // produce one digit.
    do {
        int digit = static_cast<int>(value % radix);
        reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= radix;
    } while (value != 0);
    // Digits, sign and terminator: -42 needs 2 + 1 + 1 = 4 units.
    size_t needed = static_cast<size_t>(count) + (negative ? 1 : 0) + 1;
    MASSERT(buffer != nullptr && size >= needed);
    int n = 0;
    if (negative) buffer[n++] = '-';
    while (count > 0) buffer[n++] = static_cast<Unit>(reversed[--count]);
    buffer[n] = 0;
    return n;
}

// The magnitude is formed in unsigned arithmetic because that of the lowest value, 2^63, does not
// fit in int64_t.
template <typename Unit>
int writeSigned(int64_t value, Unit* buffer, size_t size, int radix) {
    // Only decimal carries a sign; other radixes write the 64-bit pattern.
    if (radix == 10 && value < 0) return writeDigits(0 - static_cast<uint64_t>(value), true, buffer, size, radix);
    return writeDigits(static_cast<uint64_t>(value), false, buffer, size, radix);
}

}  // namespace

int u64ToDigits(uint64_t value, char* buffer, size_t size, int radix) {
    return writeDigits(value, false, buffer, size, radix);
}

int u64ToDigits(uint64_t value, MCHAR* buffer, size_t size, int radix) {
    return writeDigits(value, false, buffer, size, radix);
}

int i64ToDigits(int64_t value, char* buffer, size_t size, int radix) {
    return writeSigned(value, buffer, size, radix);
}

int i64ToDigits(int64_t value, MCHAR* buffer, size_t size, int radix) {
    return writeSigned(value, buffer, size, radix);
}
