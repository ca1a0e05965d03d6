// Pixel primitives shared by the pens, fills, blit and text: coverage blends per pixel format and solid runs.
#pragma once

#include <cstdint>
#include <cstring>

class PixelOps {
public:
    // Coverage c in Q15 (0x8000 full) to the blend weight of each format.
    static uint32_t weight24(int c) { return (uint32_t)(c + 0x40) >> 7; }
    static uint32_t weight16(int c) { return (uint32_t)(c + 0x200) >> 10; }
    static uint32_t weight12(int c) { return (uint32_t)(c + 0x400) >> 11; }

    // d moved toward p by a/256 per channel (0x00RRGGBB).
    static uint32_t blend24(uint32_t d, uint32_t p, uint32_t a)
    {
        uint32_t rb = ((d & ~0xFF00u) + ((((p & 0xFF00FFu) - (d & 0xFF00FFu)) * a) >> 8)) & 0xFF00FFu;
        uint32_t g = ((d & ~0xFFu) + ((((p & 0xFF00u) - (d & 0xFF00u)) * a) >> 8)) & 0xFF00u;
        return rb | g;
    }
    // 5:6:5, a from 0 to 32.
    static uint16_t blend16(uint32_t d, uint32_t p, uint32_t a)
    {
        uint32_t sd = spread16(d), sp = spread16(p);
        uint32_t b = sd + (((sp - sd) * a) >> 5);
        return (uint16_t)((b & ~0x7E0u) | ((b >> 16) & 0x7E0u));
    }
    // 4:4:4 in 2 bytes, a from 0 to 16.
    static uint16_t blend12(uint32_t d, uint32_t p, uint32_t a)
    {
        uint32_t sd = spread12(d), sp = spread12(p);
        uint32_t b = sd + (((sp - sd) * a) >> 4);
        return (uint16_t)(((b >> 16) & 0xF0u) | (b & 0xF0Fu));
    }
    static uint32_t spread16(uint32_t v) { return (v & 0xF81Fu) | (v & 0x7E0u) << 16; }
    static uint32_t spread12(uint32_t v) { return (v & 0xF0Fu) | (v & 0xF0u) << 16; }

    // Blends coverage c (Q15) of pixel value p into the pixel at dst, by bits per pixel; other depths untouched.
    static void blendCoverage(uint8_t* dst, int bits, uint32_t p, int c)
    {
        switch (bits) {
        case 24: {
            uint32_t* q = reinterpret_cast<uint32_t*>(dst);
            *q = blend24(*q, p, weight24(c));
            break;
        }
        case 16: {
            uint16_t* q = reinterpret_cast<uint16_t*>(dst);
            *q = blend16(*q, p, weight16(c));
            break;
        }
        case 12: {
            uint16_t* q = reinterpret_cast<uint16_t*>(dst);
            *q = blend12(*q, p, weight12(c));
            break;
        }
        default:
            break;
        }
    }

    // a * b / c truncated, exact for any 64-bit operands whose result fits (c != 0). Operands of screen size take
    // the 64-bit division, far cheaper than the 128-bit one.
    static int64_t mulDiv(int64_t a, int64_t b, int64_t c)
    {
        if (a > -0x80000000LL && a < 0x80000000LL && b > -0x80000000LL && b < 0x80000000LL)
            return a * b / c;
        return (int64_t)((__int128)a * b / c);
    }

    // Runs are written with 16-byte stores: whole blocks from the start, then one block ending at the run's end
    // (overlapping the last whole one), so a run costs a few stores and no per-pixel loop. Shorter runs take 8-,
    // 4- and 2-byte stores the same way.
    static void fill32(uint32_t* p, int n, uint32_t v)
    {
        uint64_t pair = (uint64_t)v << 32 | v;
        uint8_t* q = reinterpret_cast<uint8_t*>(p);
        size_t bytes = (size_t)(n > 0 ? n : 0) * 4;
        if (bytes >= 16) {
            uint64_t block[2] = {pair, pair};
            for (size_t i = 0; i + 16 < bytes; i += 16)
                std::memcpy(q + i, block, 16);
            std::memcpy(q + bytes - 16, block, 16);
        } else if (bytes >= 8) {
            std::memcpy(q, &pair, 8);
            std::memcpy(q + bytes - 8, &pair, 8);
        } else if (bytes == 4) {
            std::memcpy(q, &v, 4);
        }
    }
    static void fill16(uint16_t* p, int n, uint16_t v)
    {
        uint32_t pair = (uint32_t)v << 16 | v;
        uint64_t quad = (uint64_t)pair << 32 | pair;
        uint8_t* q = reinterpret_cast<uint8_t*>(p);
        size_t bytes = (size_t)(n > 0 ? n : 0) * 2;
        if (bytes >= 16) {
            uint64_t block[2] = {quad, quad};
            for (size_t i = 0; i + 16 < bytes; i += 16)
                std::memcpy(q + i, block, 16);
            std::memcpy(q + bytes - 16, block, 16);
        } else if (bytes >= 8) {
            std::memcpy(q, &quad, 8);
            std::memcpy(q + bytes - 8, &quad, 8);
        } else if (bytes >= 4) {
            std::memcpy(q, &pair, 4);
            std::memcpy(q + bytes - 4, &pair, 4);
        } else if (bytes == 2) {
            std::memcpy(q, &v, 2);
        }
    }
    // n pixels of value v from pixel x of row.
    static void fillRun(uint8_t* row, int x, int n, int bytesPerPixel, uint32_t v)
    {
        if (bytesPerPixel == 4)
            fill32(reinterpret_cast<uint32_t*>(row) + x, n, v);
        else
            fill16(reinterpret_cast<uint16_t*>(row) + x, n, (uint16_t)v);
    }
};
