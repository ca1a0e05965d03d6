// UTF-16 <-> UTF-8 conversion at the operating-system boundary (paths, debug output, fonts, host names).
#pragma once

#include <cstddef>
#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

// Unpaired surrogates become U+FFFD.
std::string toUtf8(const MCHAR* text, size_t length);
// Zero-terminated text; null gives "".
std::string toUtf8(const MCHAR* text);
// Malformed sequences become U+FFFD (one per maximal invalid part); characters above U+FFFF become surrogate pairs.
std::u16string fromUtf8(const char* bytes, size_t length);
// Zero-terminated bytes; null gives an empty text.
std::u16string fromUtf8(const char* bytes);

}  // namespace plat
