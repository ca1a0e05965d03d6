// The row code of glyph bitmaps: rows as differences to the row above, each coded by halving spans, bits packed
// least significant first.
#include "bitmapgraphics/GlyphRowCode.h"

#include <cstddef>

namespace MDIG {

namespace {

struct BitWriter {
    std::vector<uint8_t>& out;
    int used = 8;
    void put(int b)
    {
        if (used == 8) {
            out.push_back(0);
            used = 0;
        }
        if (b)
            out.back() |= (uint8_t)(1 << used);
        used++;
    }
};

// Depth first: the span's bit, then its first half (ceil) and its second half.
void encodeSpan(const uint8_t* diff, int from, int length, BitWriter& w)
{
    int any = 0;
    for (int i = from; i < from + length && !any; i++)
        any = diff[i];
    w.put(any);
    if (!any || length == 1)
        return;
    int first = (length + 1) / 2;
    encodeSpan(diff, from, first, w);
    encodeSpan(diff, from + first, length - first, w);
}

}

void GlyphRowCode::encode(const uint8_t* cells, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (width <= 0 || height <= 0)
        return;
    BitWriter w{out};
    std::vector<uint8_t> diff((size_t)width);
    for (int y = 0; y < height; y++) {
        const uint8_t* row = cells + (size_t)y * width;
        for (int x = 0; x < width; x++)
            diff[(size_t)x] = y == 0 ? row[x] : (uint8_t)(row[x] ^ row[x - width]);
        encodeSpan(diff.data(), 0, width, w);
    }
}

int GlyphRowCode::Decoder::bit()
{
    if (position >= (int64_t)size * 8)
        return 0;
    int b = (code[position >> 3] >> (position & 7)) & 1;
    position++;
    return b;
}

void GlyphRowCode::Decoder::nextRow(int32_t* states, int width, int32_t* stack)
{
    // Spans (start, length) on an explicit stack, second halves pushed first so first halves come out first.
    int top = 0;
    stack[top++] = 0;
    stack[top++] = width;
    while (top > 0) {
        int length = stack[--top];
        int from = stack[--top];
        if (!bit())
            continue;
        if (length == 1) {
            states[from] ^= 1;
            continue;
        }
        int first = (length + 1) / 2;
        stack[top++] = from + first;
        stack[top++] = length - first;
        stack[top++] = from;
        stack[top++] = first;
    }
}

}
