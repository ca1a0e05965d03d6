// Number <-> text conversions of the C runtime, locale-independent and bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

// The "gcvt" text of d with digits significant digits (1..17): fixed notation when the decimal exponent lies
// between -2 and digits - 1, otherwise d.ddde+XXX with at least three exponent digits; trailing fraction zeros are
// removed, the decimal point is kept ("1.", "0.5", "1.e+020"). Infinities and NaN give "inf", "-inf", "nan".
std::string gcvt(double d, int digits);
// wcstod: leading white space, an optional sign, then the longest decimal number (digits, '.', exponent),
// "inf" or "nan"; characters after it are ignored; *used (when not null) receives the units consumed, 0 when
// there is no number, in which case the result is 0.0. Overflow gives +-HUGE_VAL.
double parseDouble(const MCHAR* text, size_t length, size_t* used = nullptr);
// wcstoll in radix 10 with saturation at the 64-bit limits; 0 without a number.
int64_t parseLong(const MCHAR* text, size_t length, size_t* used = nullptr);

}  // namespace plat
