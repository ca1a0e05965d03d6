// The platform side of an Image: its memory context, its bitmap and the bitmap's description.
#pragma once

#include <cstdint>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"

struct NativeBitmap {
    // The bitmap's description as the platform reports it; width and height -1 until filled.
    struct Info {
        int type = 0;
        int width = -1;
        int height = -1;
        int widthBytes = 0;
        int16_t planes = 0;
        int16_t bitsPixel = 0;
        uint8_t* bits = nullptr;
    };

    plat::DeviceContext* dc = nullptr;
    plat::Bitmap* dib = nullptr;
    Info info;
    plat::Bitmap* oldBitmap = nullptr;
    // First byte of the pixels; rows top to bottom, `stride()` bytes apart.
    uint8_t* pixels = nullptr;
    // 0x00BBGGRR.
    uint32_t transparentColor = 0;

    // Bytes per row rounded up to a multiple of 4.
    int stride() const { return ((info.widthBytes - 1) & ~3) + 4; }
};
