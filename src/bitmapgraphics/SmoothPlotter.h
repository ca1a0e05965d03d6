// Pixel writes of the anti-aliased pens along a major axis u and a minor axis v (u = y for steep lines, u = x for
// near-horizontal ones), so each rasteriser is written once for both orientations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

// One plotter per pixel format (12, 16 or 24 bits) and orientation: a pen's rows cost a few blends each, so the
// format and the orientation are settled when the line starts, not at every pixel.
template <int Bits, bool Transposed>
class SmoothPlotter {
public:
    using Pixel = std::conditional_t<Bits == 24, uint32_t, uint16_t>;

    SmoothPlotter(DibImage* image, uint32_t pixel)
        : pixels(image->pixels), stride(image->stride), pixel(pixel), spread(spreadOf(pixel))
    {
        // A pixel of the colour moves by nothing toward it, at any weight, once the colour has no bits beyond the
        // format's channels (the blends give back only those).
        if ((pixel & ~(Bits == 24 ? 0xFFFFFFu : Bits == 16 ? 0xFFFFu : 0x0FFFu)) == 0)
            kept = pixel;
    }

    Pixel* at(int64_t u, int64_t v) const
    {
        int64_t x = Transposed ? u : v, y = Transposed ? v : u;
        return reinterpret_cast<Pixel*>(pixels + (intptr_t)y * stride) + x;
    }
    void put(int64_t u, int64_t v) const { *at(u, v) = (Pixel)pixel; }
    // Coverage c in Q15.
    void cover(int64_t u, int64_t v, int c) const
    {
        Pixel* p = at(u, v);
        *p = blend(*p, c);
    }
    // A cap tip on one line u around centre: entry m - 1 - k (Q15, its fraction the coverage) at centre - (H - k)
    // and centre + (H - k), for k from 0 to m - 1 (once where H - k is 0); every pixel inside the image.
    void tip(int64_t u, int64_t centre, int64_t H, const int32_t* entry, int64_t m) const
    {
        uint8_t* p = reinterpret_cast<uint8_t*>(at(u, centre));
        const intptr_t step = Transposed ? stride : (intptr_t)sizeof(Pixel);
        for (int64_t k = 0; k < m; k++) {
            int64_t half = H - k;
            int c = entry[m - 1 - k] & 0x7FFF;
            Pixel* before = reinterpret_cast<Pixel*>(p - (intptr_t)half * step);
            Pixel* after = reinterpret_cast<Pixel*>(p + (intptr_t)half * step);
            *before = blendOnto(*before, c);
            if (half != 0)
                *after = blendOnto(*after, c);
        }
    }
    // Coverage one minus the fraction of c, with the complement weights.
    void coverInverse(int64_t u, int64_t v, int c) const
    {
        Pixel* p = at(u, v);
        *p = blendInverse(*p, c);
    }
    // The colour from v0 to v1 inclusive on line u.
    void run(int64_t u, int64_t v0, int64_t v1) const
    {
        if (v1 < v0)
            return;
        if (!Transposed) {
            PixelOps::fillRun(pixels + (intptr_t)u * stride, (int)v0, (int)(v1 - v0 + 1), sizeof(Pixel), pixel);
            return;
        }
        // Down a column: one step of the stride per pixel.
        uint8_t* p = reinterpret_cast<uint8_t*>(at(u, v0));
        for (int64_t v = v0; v <= v1; v++, p += stride)
            *reinterpret_cast<Pixel*>(p) = (Pixel)pixel;
    }
    // Byte offset of line u from the first pixel.
    intptr_t lineOffset(int64_t u) const { return (intptr_t)u * (Transposed ? (intptr_t)sizeof(Pixel) : stride); }
    // One row of a wide pen on the line at byte offset line, from lo to hi (Q15 positions along v): coverInverse at
    // the pixel of lo with its fraction, the colour after it through the pixel of hi, then, when withEnd, cover of
    // the next pixel with the fraction of hi. Both ends are blended from the pixels as they were, then along an
    // image row the whole span is filled with fixed-size overlapping stores and the blended ends put back over it
    // (no loop and no branch on the length for the usual widths); down a column only the pixels between the ends
    // are stored. The same pixels as the three calls.
    void span(intptr_t line, int64_t lo, int64_t hi, bool withEnd) const
    {
        const intptr_t step = Transposed ? stride : (intptr_t)sizeof(Pixel);
        int64_t first = lo >> 15;
        int64_t n = (hi >> 15) - first + 1 + (withEnd ? 1 : 0);
        uint8_t* const bytes = pixels + line + (intptr_t)first * step;
        Pixel* const p = reinterpret_cast<Pixel*>(bytes);
        Pixel* const endPixel = reinterpret_cast<Pixel*>(bytes + (intptr_t)(n - 1) * step);
        Pixel start = blendInverseOnto(*p, (int)(lo & 0x7FFF));
        Pixel end = withEnd ? blendOnto(*endPixel, (int)(hi & 0x7FFF)) : (Pixel)pixel;
        if (Transposed) {
            // Down a column every pixel is a store of its own: only those between the blended ends.
            uint8_t* q = bytes;
            for (int64_t i = 2; i < n; i++)
                *reinterpret_cast<Pixel*>(q += step) = (Pixel)pixel;
        } else if (n >= 4 && n <= 8) {
            // Two blocks of four pixels: at the start and ending at the end.
            fillFour(bytes);
            fillFour(bytes + (intptr_t)(n - 4) * step);
        } else if (n >= 4 && n <= 12) {
            // Three blocks of four pixels: at the start, in the middle and ending at the end.
            fillFour(bytes);
            fillFour(bytes + (intptr_t)((n - 4) >> 1) * step);
            fillFour(bytes + (intptr_t)(n - 4) * step);
        } else {
            fillLine(bytes, n);
        }
        *p = start;
        if (n > 1)
            *endPixel = end;
    }

    // count rows from the line at byte offset line, each lineStep on, all with the same span from lo to hi (a piece
    // along an axis): span with its end for each. Every pixel gets one write, so the order is free: rows that are
    // image columns are done across, an image row at a time, the fill in runs along memory.
    void sameSpans(intptr_t line, intptr_t lineStep, int64_t count, int64_t lo, int64_t hi) const
    {
        if (count <= 0)
            return;
        const int64_t first = lo >> 15, last = (hi >> 15) + 1;
        const uint32_t aStart = inverseWeight((int)(lo & 0x7FFF)), aEnd = weight((int)(hi & 0x7FFF));
        if (!Transposed) {
            // Image rows: the span's place, length and weights are the same in each, and a pixel blended like the
            // one above it gives what that one gave.
            const int64_t n = last - first + 1;
            uint8_t* bytes = pixels + line + (intptr_t)first * (intptr_t)sizeof(Pixel);
            Pixel* p = reinterpret_cast<Pixel*>(bytes);
            Pixel* e = p + (n - 1);
            Pixel startWas = *p, endWas = *e;
            Pixel start = mixWeighted(startWas, aStart), end = mixWeighted(endWas, aEnd);
            for (;;) {
                fillLine(bytes, n);
                *p = start;
                *e = end;
                if (--count == 0)
                    return;
                bytes += lineStep;
                p = reinterpret_cast<Pixel*>(bytes);
                e = p + (n - 1);
                if (*p != startWas) {
                    startWas = *p;
                    start = mixWeighted(startWas, aStart);
                }
                if (*e != endWas) {
                    endWas = *e;
                    end = mixWeighted(endWas, aEnd);
                }
            }
        }
        // The leftmost of the columns, at the first pixel of the span.
        uint8_t* row = pixels + std::min(line, line + (intptr_t)(count - 1) * lineStep) + (intptr_t)first * stride;
        Pixel* p = reinterpret_cast<Pixel*>(row);
        for (int64_t i = 0; i < count; i++)
            p[i] = mixWeighted(p[i], aStart);
        row += stride;
        for (int64_t v = first + 1; v < last; v++, row += stride)
            PixelOps::fillRun(row, 0, (int)count, sizeof(Pixel), pixel);
        p = reinterpret_cast<Pixel*>(row);
        for (int64_t i = 0; i < count; i++)
            p[i] = mixWeighted(p[i], aEnd);
    }

private:
    uint32_t weight(int c) const
    {
        return Bits == 24 ? PixelOps::weight24(c) : Bits == 16 ? PixelOps::weight16(c) : PixelOps::weight12(c);
    }
    uint32_t inverseWeight(int c) const
    {
        int f = c & 0x7FFF;
        return Bits == 24 ? 256 - ((f + 0x40) >> 7) : Bits == 16 ? 32 - ((f + 0x200) >> 10) : 16 - ((f + 0x400) >> 11);
    }
    Pixel mixWeighted(Pixel d, uint32_t a) const
    {
        return Bits == 24 ? (Pixel)PixelOps::blend24(d, pixel, a) : mix(d, a);
    }
    Pixel blend(Pixel d, int c) const { return mixWeighted(d, weight(c)); }
    Pixel blendInverse(Pixel d, int c) const { return mixWeighted(d, inverseWeight(c)); }
    // A wide pen's caps and span ends often fall on its own colour (where pieces join or cross): those pixels
    // stay. The thin pen's single pixels seldom do, so its blends skip the test.
    Pixel blendOnto(Pixel d, int c) const { return d == kept ? d : blend(d, c); }
    Pixel blendInverseOnto(Pixel d, int c) const { return d == kept ? d : blendInverse(d, c); }
    // The 2-byte formats' blend with the colour spread once: the channels of d apart in one word (its value
    // copied into the upper half and masked), moved toward the colour's by a, and folded back by the same mask.
    static constexpr uint32_t SPREAD = Bits == 16 ? 0x07E0F81Fu : 0x00F00F0Fu;
    static uint32_t spreadOf(uint32_t v) { return Bits == 24 ? 0 : ((v & 0xFFFFu) * 0x10001u) & SPREAD; }
    Pixel mix(uint32_t d, uint32_t a) const
    {
        uint32_t sd = (d * 0x10001u) & SPREAD;
        uint32_t b = (sd + (((spread - sd) * a) >> (Bits == 16 ? 5 : 4))) & SPREAD;
        return (Pixel)(b | b >> 16);
    }
    // Four pixels of the colour from p along v.
    void fillFour(uint8_t* p) const
    {
        if (!Transposed) {
            // One store of four pixels.
            if (Bits == 24) {
                uint64_t pair = (uint64_t)pixel << 32 | pixel, block[2] = {pair, pair};
                std::memcpy(p, block, 16);
            } else {
                uint64_t quad = (uint64_t)pixel * 0x0001000100010001ull;
                std::memcpy(p, &quad, 8);
            }
            return;
        }
        for (int i = 0; i < 4; i++)
            *reinterpret_cast<Pixel*>(p + i * stride) = (Pixel)pixel;
    }
    // n pixels of the colour from p along v.
    void fillLine(uint8_t* p, int64_t n) const
    {
        if (!Transposed) {
            PixelOps::fillRun(p, 0, (int)n, sizeof(Pixel), pixel);
            return;
        }
        for (int64_t i = 0; i < n; i++, p += stride)
            *reinterpret_cast<Pixel*>(p) = (Pixel)pixel;
    }

    uint8_t* pixels;
    intptr_t stride;
    uint32_t pixel;
    uint32_t spread;
    // The colour where blending it leaves a pixel as it was; otherwise a value no pixel has.
    uint64_t kept = ~0ull;
};

// Calls plot(plotter) with the plotter for the image's format and the orientation; formats other than 12, 16 and
// 24 bits draw nothing.
template <typename Plot>
void withSmoothPlotter(DibImage* image, uint32_t pixel, bool transposed, Plot&& plot)
{
    switch (image->bitsPerPixel()) {
    case 24:
        return transposed ? plot(SmoothPlotter<24, true>(image, pixel)) : plot(SmoothPlotter<24, false>(image, pixel));
    case 16:
        return transposed ? plot(SmoothPlotter<16, true>(image, pixel)) : plot(SmoothPlotter<16, false>(image, pixel));
    case 12:
        return transposed ? plot(SmoothPlotter<12, true>(image, pixel)) : plot(SmoothPlotter<12, false>(image, pixel));
    default:
        return;
    }
}
