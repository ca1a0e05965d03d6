// Pixel writes of the anti-aliased pens along a major axis u and a minor axis v (u = y for steep lines, u = x for
// near-horizontal ones), so each rasteriser is written once for both orientations.
#pragma once

#include <cstdint>

#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

class SmoothPlotter {
public:
    SmoothPlotter(DibImage* image, uint32_t pixel, bool transposed)
        : pixels(image->pixels), stride(image->stride), bytes(image->bytesPerPixel()), bits(image->bitsPerPixel()),
          pixel(pixel), transposed(transposed)
    {
    }

    uint8_t* at(int64_t u, int64_t v) const
    {
        int64_t x = transposed ? u : v, y = transposed ? v : u;
        return pixels + (intptr_t)y * stride + (intptr_t)x * bytes;
    }
    void put(int64_t u, int64_t v) const
    {
        uint8_t* p = at(u, v);
        if (bytes == 4)
            *reinterpret_cast<uint32_t*>(p) = pixel;
        else
            *reinterpret_cast<uint16_t*>(p) = (uint16_t)pixel;
    }
    // Coverage c in Q15.
    void cover(int64_t u, int64_t v, int c) const { PixelOps::blendCoverage(at(u, v), bits, pixel, c); }
    // Coverage one minus the fraction of c, with the complement weights.
    void coverInverse(int64_t u, int64_t v, int c) const
    {
        uint8_t* p = at(u, v);
        int f = c & 0x7FFF;
        switch (bits) {
        case 24:
            *reinterpret_cast<uint32_t*>(p) =
                PixelOps::blend24(*reinterpret_cast<uint32_t*>(p), pixel, 256 - ((f + 0x40) >> 7));
            break;
        case 16:
            *reinterpret_cast<uint16_t*>(p) =
                PixelOps::blend16(*reinterpret_cast<uint16_t*>(p), pixel, 32 - ((f + 0x200) >> 10));
            break;
        case 12:
            *reinterpret_cast<uint16_t*>(p) =
                PixelOps::blend12(*reinterpret_cast<uint16_t*>(p), pixel, 16 - ((f + 0x400) >> 11));
            break;
        default:
            break;
        }
    }
    // The colour from v0 to v1 inclusive on line u.
    void run(int64_t u, int64_t v0, int64_t v1) const
    {
        if (v1 < v0)
            return;
        if (!transposed) {
            PixelOps::fillRun(pixels + (intptr_t)u * stride, (int)v0, (int)(v1 - v0 + 1), bytes, pixel);
            return;
        }
        for (int64_t v = v0; v <= v1; v++)
            put(u, v);
    }

private:
    uint8_t* pixels;
    int stride;
    int bytes;
    int bits;
    uint32_t pixel;
    bool transposed;
};
