// Decoders of packed object coordinates.
#include "protocol/PackedGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "mapengine/PointBuffer.h"

namespace {

// Width codes 0 and 1 both mean one byte; codes 2 to 7 are the byte count itself.
constexpr int widthOf(int w) {
    return w == 0 ? 1 : w;
}

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A signed big-endian value of W bytes, as its low 32 bits.
template <int W>
uint32_t deltaOf(const unsigned char* p) {
    // Three bytes have no integer type of their own, so the sign is extended by hand: 0xFFFFFF ^
    // 0x800000 is 0x7FFFFF, and minus 0x800000 that wraps to 0xFFFFFFFF, or -1. Wider values use
    // their last four bytes.
    if constexpr (W == 1)
        return static_cast<uint32_t>(static_cast<int8_t>(p[0]));
    else if constexpr (W == 2)
        return static_cast<uint32_t>(static_cast<int16_t>((p[0] << 8) | p[1]));
    else if constexpr (W == 3)
        return ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) ^ 0x800000u) - 0x800000u;
    else
        return be32(p + W - 4);
}

// The step-byte delta of the nibble n at shift k.
uint32_t nibbleDelta(int n, int k) {
    // A nibble covers -8 to 7 in units of 2^k: n = 10 with k = 3 gives 2 << 3 = 16. Shifting a
    // 32-bit value by 32 or more is undefined in C++, hence the explicit 0.
    return k >= 32 ? 0 : static_cast<uint32_t>(n - 8) << k;
}

using StepDecoder = void (*)(const unsigned char*, int, uint32_t, uint32_t, int*, int*);

// Positions are summed in unsigned arithmetic, where overflow wraps; with int it would be
// undefined.
template <int XW, int YW>
void decodeWideSteps(const unsigned char* p, int steps, uint32_t x, uint32_t y, int* xs, int* ys) {
    for (int i = 0; i < steps; ++i) {
        x += deltaOf<XW>(p);
        y += deltaOf<YW>(p + XW);
        p += XW + YW;
        xs[i] = static_cast<int>(x);
        ys[i] = static_cast<int>(y);
    }
}

template <std::size_t... F>
constexpr std::array<StepDecoder, 64> wideDecoders(std::index_sequence<F...>) {
    // The index is the format byte itself: bits 3 to 5 give the x width and bits 0 to 2 the y
    // width. For 19 that is 2 bytes for x and 3 for y, so 5 bytes per step.
    return {{&decodeWideSteps<widthOf(int(F >> 3)), widthOf(int(F & 7))>...}};
}

constexpr std::array<StepDecoder, 64> WIDE_DECODERS = wideDecoders(std::make_index_sequence<64>());

// Walks every step from the start point: visit(x, y, step, isPoint) for the start (step -1, a point) and for each
// step; isPoint is false for a repeated step byte, which only moves the position.
template <class Visit>
void walk(const unsigned char* packed, int pointCount, Visit&& visit) {
    // The data starts with the format byte, then x and y of the start in four bytes each, and the
    // steps follow from offset 9. Nothing here checks the length: the caller must supply 9 bytes
    // plus all steps, each one byte long for formats from 64 up.
    int f = packed[0];
    uint32_t x = be32(packed + 1);
    uint32_t y = be32(packed + 5);
    visit(x, y, -1, true);
    const unsigned char* p = packed + 9;
    int steps = pointCount - 1;
    if (f < 64) {
        int xw = widthOf(f >> 3);
        int yw = widthOf(f & 7);
        for (int i = 0; i < steps; ++i) {
            uint32_t dx = 0;
            uint32_t dy = 0;
            for (int b = 0; b < xw; ++b)
                dx = (dx << 8) | p[b];
            for (int b = 0; b < yw; ++b)
                dy = (dy << 8) | p[xw + b];
            // Sign-extend from the width (wider values keep their low 32 bits).
            if (xw < 4)
                dx = (dx ^ (0x80u << (8 * (xw - 1)))) - (0x80u << (8 * (xw - 1)));
            if (yw < 4)
                dy = (dy ^ (0x80u << (8 * (yw - 1)))) - (0x80u << (8 * (yw - 1)));
            p += xw + yw;
            x += dx;
            y += dy;
            visit(x, y, i, true);
        }
        return;
    }
    int k = f - 64;
    // 0x88 is the step that does not move, as both nibbles are 8. Starting from it means a leading
    // 0x88 adds no second copy of the start point.
    int previous = 0x88;
    for (int i = 0; i < steps; ++i) {
        int s = p[i];
        x += nibbleDelta(s >> 4, k);
        y += nibbleDelta(s & 15, k);
        visit(x, y, i, s != previous);
        previous = s;
    }
}

bool validCount(int pointCount) {
    return pointCount >= 1 && pointCount <= MAX_PACKED_POINTS;
}

} // namespace

int decodeObjectGeometry(const unsigned char* packed, int pointCount, PointBuffer& out) {
    out.count = 0;
    if (!validCount(pointCount))
        return 0;
    out.ensureCapacity(pointCount, false);
    int f = packed[0];
    uint32_t x = be32(packed + 1);
    uint32_t y = be32(packed + 5);
    out.x[0] = static_cast<int>(x);
    out.y[0] = static_cast<int>(y);
    int steps = pointCount - 1;
    if (f < 64) {
        WIDE_DECODERS[f](packed + 9, steps, x, y, out.x + 1, out.y + 1);
        out.count = pointCount;
        return pointCount;
    }
    // Every position is stored, and the count moves on only for a new step byte; a shift of 32 or more
    // scales the nibbles to 0.
    int k = f - 64;
    uint32_t scale = k >= 32 ? 0 : 1u << k;
    const unsigned char* p = packed + 9;
    int* xs = out.x;
    int* ys = out.y;
    int written = 1;
    int previous = 0x88;
    for (int i = 0; i < steps; ++i) {
        int s = p[i];
        x += static_cast<uint32_t>((s >> 4) - 8) * scale;
        y += static_cast<uint32_t>((s & 15) - 8) * scale;
        // written is at most i + 1 here, always inside the buffer.
        xs[written] = static_cast<int>(x);
        ys[written] = static_cast<int>(y);
        // For a repeated byte the slot is written again by the next step. With k = 0, the steps
        // 0x98, 0x98, 0x89 from (0,0) reach (1,0), (2,0) and (2,1); (2,0) is overwritten, so 4
        // packed points give 3.
        written += s != previous;
        previous = s;
    }
    out.count = written;
    return written;
}

int decodeObjectGeometryClipped(const unsigned char* packed, int pointCount, int left, int top, int right,
                                int bottom, int tolerance, PointBuffer& out) {
    out.count = 0;
    if (!validCount(pointCount))
        return 0;
    // The nearness test below is strict, so a tolerance of 0 could never match; 1 drops exact
    // duplicates only.
    if (tolerance == 0)
        tolerance = 1;
    out.ensureCapacity(100, false);
    int written = 0;
    int merged = 0;
    int lastCode = 0;
    int codeBefore = 0;
    // Steps from this index on are the last four, which are always kept.
    int lastSteps = pointCount - 1 - 4;
    walk(packed, pointCount, [&](uint32_t ux, uint32_t uy, int step, bool isPoint) {
        if (!isPoint)
            return;
        int x = static_cast<int>(ux);
        int y = static_cast<int>(uy);
        // One bit per side that the point lies beyond; right and bottom count as outside. For a
        // rectangle from 0 to 100 both ways, (100,-1) gives 2 | 4 = 6.
        int code = (x < left ? 1 : x >= right ? 2 : 0) | (y < top ? 4 : y >= bottom ? 8 : 0);
        if (written >= 4 && step < lastSteps) {
            // When the last two stored points and this one lie beyond the same side, the lines
            // between them cannot enter the rectangle, so the last stored point is simply moved
            // here. After 16 such moves in a row the point goes on to the distance test.
            if (code != 0 && code == lastCode && code == codeBefore && merged < 16) {
                out.x[written - 1] = x;
                out.y[written - 1] = y;
                ++merged;
                return;
            }
            int64_t dx = int64_t(x) - out.x[written - 1];
            int64_t dy = int64_t(y) - out.y[written - 1];
            if (dx > -tolerance && dx < tolerance && dy > -tolerance && dy < tolerance)
                return;
        }
        if (written + 1 >= out.capacity)
            out.ensureCapacity(7 * written / 5, true);
        out.x[written] = x;
        out.y[written] = y;
        ++written;
        codeBefore = lastCode;
        lastCode = code;
        merged = 0;
    });
    out.count = written;
    return written;
}

// Computes the bounding box over every position, including those of repeated steps, as the visitor
// ignores isPoint. A single point gives width and height 0, and so does an invalid count, with x
// and y 0 too.
void decodeLayerGeometry(const unsigned char* packed, int pointCount, int& x, int& y, int& width, int& height) {
    x = y = width = height = 0;
    if (!validCount(pointCount))
        return;
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    walk(packed, pointCount, [&](uint32_t ux, uint32_t uy, int, bool) {
        int px = static_cast<int>(ux);
        int py = static_cast<int>(uy);
        if (px < minX) minX = px;
        if (px > maxX) maxX = px;
        if (py < minY) minY = py;
        if (py > maxY) maxY = py;
    });
    // The span of two ints can exceed an int: from -2000000000 to 2000000000 it is 4000000000,
    // which is cut to INT32_MAX below.
    int64_t spanX = int64_t(maxX) - minX;
    int64_t spanY = int64_t(maxY) - minY;
    x = minX;
    y = minY;
    width = spanX > INT32_MAX ? INT32_MAX : static_cast<int>(spanX);
    height = spanY > INT32_MAX ? INT32_MAX : static_cast<int>(spanY);
}
