// One pre-rendered glyph: a record in the renderer's pool followed by its row code bytes.
#pragma once

#include <atomic>
#include <cstdint>

namespace MDIG {

struct DIGlyph {
    // Chain link; read by lock-free lookups while another thread links new glyphs.
    std::atomic<DIGlyph*> next{nullptr};
    // The character's code point; glyph files hold those below 65536.
    uint32_t code = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t top = 0;
    int16_t xOffset = 0;
    int16_t advance = 0;
    // Bytes of row code after the record; in memory it may exceed the file format's 16 bits.
    int32_t codeSize = 0;

    uint8_t* codeBytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* codeBytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

}
