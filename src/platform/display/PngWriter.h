// Writes a bitmap as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "platform/gdi/Bitmap.h"

namespace plat {

class PngWriter {
public:
    // Each pixel's colour as the bitmap answers it (dropped low bits are 0); false when the file cannot be written.
    static bool save(const Bitmap& bitmap, const std::string& path);
};

} // namespace plat
