// The pixels and clip a glyph is drawn into, built by the caller for each call.
#pragma once

#include <cstdint>

namespace MDIG {

struct RenderTarget {
    uint8_t* pixels;
    int bitsPerPixel;
    int bytesPerPixel;
    int stride;
    // Device pixels, right and bottom exclusive.
    int clipLeft, clipTop, clipRight, clipBottom;
};

}
