// The colour quantizer's random sampler: one process-wide generator state that picks entries of large boxes.
#pragma once

#include <atomic>
#include <cstdint>

class ColorSampler {
public:
    // Zero at process start, advanced by every draw and never reset. Calls read it once and write it back once,
    // so concurrent quantizations may start from the same state, which only changes which entries are drawn.
    static std::atomic<uint32_t> state;

    // Advances the generator and returns an index below n (n > 0), without a division.
    static uint32_t draw(uint32_t& state, uint32_t n) {
        state = state * 134775813u + 1u;
        uint32_t lo = state & 0xFFFF;
        uint32_t hi = state >> 16;
        uint32_t nlo = n & 0xFFFF;
        uint32_t nhi = n >> 16;
        uint32_t t = (lo >> 8) * (nlo >> 8) + nlo * hi + nhi * lo;
        return (t >> 16) + nhi * hi;
    }
};
