// The row code of glyph bitmaps: rows as differences to the row above, each coded by halving spans, bits packed
// least significant first.
#pragma once

#include <cstdint>
#include <vector>

namespace MDIG {

class GlyphRowCode {
public:
    // Codes height rows of width cells (row-major, 1 = ink) into out.
    static void encode(const uint8_t* cells, int width, int height, std::vector<uint8_t>& out);

    // Decodes one row at a time into the column states (one word per column, 1 = ink). Bits past the end of the
    // code read as 0, so a short code never makes the reader leave it.
    class Decoder {
    public:
        Decoder(const uint8_t* code, int codeSize) : code(code), size(codeSize) {}
        // states: width words carried from row to row (all 0 before the first row); stack: room for 2 * width
        // + 2 ints.
        void nextRow(int32_t* states, int width, int32_t* stack);

    private:
        int bit();
        const uint8_t* code;
        int size;
        int64_t position = 0;
    };
};

}
