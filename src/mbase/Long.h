// 64-bit integer <-> text conversions.
#pragma once

#include <cstdint>

#include "mbase/String.h"

class Long {
public:
    // Appends n in decimal (signed) or with hex its 64-bit pattern in lower-case hexadecimal; zero gives "0".
    static void appendTo(String& s, int64_t n, bool hex = false);
    // Decimal: leading white space and a sign allowed, stops at the first non-digit, 0 without a number;
    // values beyond the 64-bit range saturate.
    static int64_t parseLong(const String& s);
};
