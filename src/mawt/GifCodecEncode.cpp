// GIF87a writing: quantized palette, one image and its variable-length LZW codes packed into sub-blocks.
#include <cstring>

#include "mawt/GifCodec.h"
#include "mawt/PixelFormat.h"
#include "mbase/Memory.h"

namespace {

const int HASH_SIZE = 16411;  // a prime above 4096 × 4
const int MAX_CODES = 4096;
const int STAGING_SIZE = 1020;  // four full sub-blocks
const int HEADER_ROOM = 792;   // 13 + 768 + 10 + 1: the largest header

// One slot of an open-addressed table that maps a string's code plus the next colour to the code
// of the longer string. Stored codes start at clear + 2, which is at least 6, so 0 can mark an
// empty slot.
struct StringEntry {
    uint32_t suffix;
    uint32_t prefix;
    uint32_t code;  // 0: empty slot
};

// Packs codes least significant bit first and hands out the packed bytes in sub-blocks.
struct CodeWriter {
    // References, so that encode also sees a block moved by reserve.
    uint8_t*& buffer;
    int& capacity;
    uint8_t* position;
    uint64_t bits = 0;
    int bitCount = 0;
    uint8_t staging[STAGING_SIZE];
    int staged = 0;

    CodeWriter(uint8_t*& buffer, int& capacity, uint8_t* position)
        : buffer(buffer), capacity(capacity), position(position) {}

    // Fewer than 8 bits wait between calls. Codes 4, 1, 6 of 3 bits add up to 0x18C: byte 0x8C is
    // staged and a single 1 bit stays.
    void emit(int code, int size) {
        bits |= (uint64_t)code << bitCount;
        bitCount += size;
        while (bitCount >= 8) {
            staging[staged++] = (uint8_t)bits;
            bits >>= 8;
            bitCount -= 8;
            // Flushing at 1020 bytes, a multiple of 255, means that only the last sub-block can be
            // shorter than 255 bytes.
            if (staged == STAGING_SIZE) {
                flush();
            }
        }
    }

    void finishBits() {
        // The last byte is filled up with zero bits. emit leaves staging short of full, so there
        // is room for it.
        if (bitCount > 0) {
            staging[staged++] = (uint8_t)bits;
            bits = 0;
            bitCount = 0;
        }
    }

    void flush() {
        // At most 1020 bytes and 4 counts are written, well within 4096. With nothing staged no
        // count is written, which matters because a zero count ends the image data.
        position = GifCodec::reserve(buffer, position, capacity, 4096);
        for (int done = 0; done < staged;) {
            int n = staged - done < 255 ? staged - done : 255;
            *position++ = (uint8_t)n;
            memcpy(position, staging + done, n);
            position += n;
            done += n;
        }
        staged = 0;
    }
};

void putShort(uint8_t*& p, int v) {
    *p++ = (uint8_t)v;
    *p++ = (uint8_t)(v >> 8);
}

// Intersects [start, start + extent) with [0, size).
void clip(int& start, int& extent, int size) {
    if (extent < 0) extent = 0;
    // A start of -5 with extent 20 becomes 0 and 15. Capping start at size afterwards keeps size -
    // start from going negative.
    if (start < 0) {
        extent += start;
        start = 0;
    }
    if (start > size) start = size;
    if (extent > size - start) extent = size - start;
    if (extent < 0) extent = 0;
}

}  // namespace

// buffer must be null with capacity 0 or come from mbaseMalloc, since it is freed here. After a
// move, older pointers into the block are dead and the caller must go on with the returned one.
// With nothing used and 792 bytes needed, the new block has 1648.
uint8_t* GifCodec::reserve(uint8_t*& buffer, uint8_t* position, int& capacity, int need) {
    int used = (int)(position - buffer);
    if (capacity >= used + need) {
        return position;
    }
    int grown = 2 * (used + need + 32);
    uint8_t* block = (uint8_t*)mbaseMalloc(grown);
    if (used > 0) {
        memcpy(block, buffer, used);
    }
    if (buffer != nullptr) {
        mbaseFree(buffer);
    }
    buffer = block;
    capacity = grown;
    return buffer + used;
}

void GifCodec::encode(const uint8_t* pixels, const PixelFormat& format, int stride, int width, int height, int x,
                      int y, int w, int h, uint8_t*& buffer, int& capacity, int& length) {
    // The quantizer reads every pixel of the region, so it must not reach outside the image.
    clip(x, w, width);
    clip(y, h, height);
    int n = w * h;
    uint8_t* indices = (uint8_t*)mbaseMalloc(n > 0 ? n : 1);
    uint32_t palette[256];
    int count = n > 0 ? quantize(pixels, format, stride, width, height, x, y, w, h, indices, palette) : 0;

    // Finds the smallest power of two that holds the colours: 5 colours give bits = 3, hence 8
    // palette entries, the spare ones black.
    int bits = 1;
    while (bits < 8 && (1 << bits) < count) {
        bits++;
    }
    // At least 2, so a two-colour image has a 1-bit palette but starts with 3-bit codes.
    int minCodeSize = bits > 2 ? bits : 2;

    // Reserved once for the largest palette, so the header bytes below need no further checks.
    uint8_t* p = reserve(buffer, buffer, capacity, HEADER_ROOM);
    memcpy(p, "GIF87a", 6);
    p += 6;
    putShort(p, w);
    putShort(p, h);
    *p++ = (uint8_t)(0xF0 | (bits - 1));
    *p++ = 0xFF;
    *p++ = 0;
    for (int i = 0; i < (1 << bits); i++) {
        uint32_t c = i < count ? palette[i] : 0;
        *p++ = (uint8_t)(c >> 16);
        *p++ = (uint8_t)(c >> 8);
        *p++ = (uint8_t)c;
    }
    *p++ = 0x2C;
    putShort(p, 0);
    putShort(p, 0);
    putShort(p, w);
    putShort(p, h);
    *p++ = 0;
    *p++ = (uint8_t)minCodeSize;

    StringEntry* table = new StringEntry[HASH_SIZE];
    memset(table, 0, sizeof(StringEntry) * HASH_SIZE);
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int next = clear + 2;
    int size = minCodeSize + 1;
    int limit = 1 << size;

    CodeWriter out(buffer, capacity, p);
    out.emit(clear, size);
    if (n > 0) {
        // prefix is the code of the longest known string that ends at the current pixel. Indices
        // 1, 1, 1, 1 at code size 2 emit 1 and define 6 as (1, 1), then emit 6 and finally 1.
        uint32_t prefix = indices[0];
        for (int i = 1; i < n; i++) {
            uint32_t c = indices[i];
            int slot = (int)((prefix * 256 + c) % HASH_SIZE);
            // Probing ends because fewer than 4096 of the 16411 slots are filled before the table
            // is cleared.
            while (table[slot].code != 0 && !(table[slot].prefix == prefix && table[slot].suffix == c)) {
                slot = slot + 1 == HASH_SIZE ? 0 : slot + 1;
            }
            if (table[slot].code != 0) {
                prefix = table[slot].code;
                continue;
            }
            out.emit((int)prefix, size);
            if (next < MAX_CODES) {
                table[slot] = StringEntry{c, prefix, (uint32_t)next};
                // A decoder adds each entry one code later than this loop, so the width grows when
                // the code equal to limit is assigned: assigning 8 switches from 3 to 4 bits.
                if (next == limit) {
                    size++;
                    limit <<= 1;
                }
                next++;
            } else {
                // The table is full: the clear code still goes out in the old width, then both
                // sides start again from the bare colours.
                out.emit(clear, size);
                memset(table, 0, sizeof(StringEntry) * HASH_SIZE);
                size = minCodeSize + 1;
                limit = 1 << size;
                next = clear + 2;
            }
            prefix = c;
        }
        out.emit((int)prefix, size);
    }
    out.emit(end, size);
    out.finishBits();
    out.flush();

    // p is out of date once codes have been flushed; out.position is the current end. The two
    // bytes are the empty sub-block that ends the image data and the file trailer.
    p = reserve(buffer, out.position, capacity, 2);
    *p++ = 0;
    *p++ = 0x3B;
    length = (int)(p - buffer);
    delete[] table;
    mbaseFree(indices);
}
