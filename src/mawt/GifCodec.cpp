// GIF decoding: header, extensions and the LZW image data of the first image, straight into pixel memory.
#include "mawt/GifCodec.h"

#include <cstring>

#include "mawt/PixelFormat.h"
#include "mbase/Log.h"

namespace {

// Codes have at most 12 bits and so stay below 4096, which lets the prefix and suffix tables cover
// every code that can be read.
const int STACK_SIZE = 4096;
const int TABLE_SIZE = 4096;
const int HEADER_SIZE = 13;

bool startsWithGif(const uint8_t* bytes, int length) {
    return bytes != nullptr && length >= 3 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F';
}

// Drops the low bits the format has no room for and moves each channel into place: with redLoss 3
// and redShift 11, red 255 becomes 31 << 11 = 63488.
uint32_t pixelOf(const PixelFormat& f, int red, int green, int blue) {
    return (uint32_t)((red >> f.redLoss) << f.redShift | (green >> f.greenLoss) << f.greenShift |
                      (blue >> f.blueLoss) << f.blueShift);
}

// Inverse of pixelOf, except that the dropped low bits come back as zero: a red of 255 stored with
// redLoss 3 returns as 31 << 3 = 248. The mask cuts off bits that belong to higher channels.
int rgbOf(const PixelFormat& f, uint32_t pixel) {
    return (int)((((pixel >> f.redShift) << f.redLoss) & 0xFF) << 16 |
                 (((pixel >> f.greenShift) << f.greenLoss) & 0xFF) << 8 |
                 (((pixel >> f.blueShift) << f.blueLoss) & 0xFF));
}

// Skips the rest bytes left of the current sub-block, then the following sub-blocks up to the zero terminator.
bool skipToTerminator(GifCodec::Cursor& c, int rest) {
    c.skip(rest);
    for (;;) {
        int count = c.readByte();
        // readByte yields 0 at the end of the data, which would pass for the terminator, so the
        // overrun test has to come first.
        if (c.overrun) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        c.skip(count);
    }
}

template <typename T>
void chooseKey(const T* palette, int last, const PixelFormat& format, T& key) {
    // The candidates cycle with periods 32, 31 and 30 per channel, which gives far more than 256 distinct pixel
    // values in every format, so the search ends for any table.
    int red = 0, green = 0, blue = 0;
    // Zero is the first candidate and is kept when no palette entry equals it.
    key = 0;
    int i = 0;
    while (i <= last) {
        if (palette[i] != key) {
            i++;
            continue;
        }
        // A step of 8 still changes a channel that loses its three low bits. The candidates run
        // (8, 8, 8), (16, 16, 16) up to (248, 248, 248), then (0, 8, 16), where the different
        // restart values pull the channels apart.
        red += 8;
        if (red > 255) red = 0;
        green += 8;
        if (green > 255) green = 8;
        blue += 8;
        if (blue > 255) blue = 16;
        key = (T)pixelOf(format, red, green, blue);
        // The entries already passed were only compared with the old candidate, so the scan starts
        // over.
        i = 0;
    }
}

// Where decoded pixels go: rows of w pixels in sequential or interlaced order, and how many are still allowed.
template <typename T>
struct PixelSink {
    uint8_t* pixels;
    int stride;
    int w;
    int h;
    bool interlaced;
    int pass;
    int row;
    int x;
    T* out;
    int64_t remaining;

    void nextRow() {
        x = 0;
        if (!interlaced) {
            row++;
        } else {
            // Interlaced rows come in four passes; with h = 5 the order is 0, then 4, then 2, then
            // 1 and 3.
            static const int starts[4] = {0, 4, 2, 1};
            static const int steps[4] = {8, 8, 4, 2};
            row += steps[pass];
            // A loop, because a short image can lack whole passes: with h = 3, pass 1 would start
            // at row 4, so the sink goes straight on to pass 2 at row 2.
            while (row >= h && pass < 3) {
                pass++;
                row = starts[pass];
            }
        }
        out = (T*)(pixels + (int64_t)row * stride);
    }

    // Has no bounds check of its own: the caller must take the pixel off `remaining` first, since
    // row lies past the image once w * h pixels are written.
    void put(T pixel) {
        out[x] = pixel;
        if (++x == w) {
            nextRow();
        }
    }
};

// Parses the header and extensions through one Cursor, then expands each LZW code onto a stack and
// sends it through the palette to a PixelSink. Pixels are written as codes arrive, so a failure
// inside the image data can leave the memory partly filled.
template <typename T>
bool decodeImage(const uint8_t* bytes, int length, uint8_t* pixels, const PixelFormat& format, int stride,
                 int roomWidth, int roomHeight, int& transparent) {
    if (!startsWithGif(bytes, length)) {
        return false;
    }
    GifCodec::Cursor c(bytes, length);
    c.skip(6);
    int screenWidth = c.readShort();
    int screenHeight = c.readShort();
    int flags = c.readByte();
    int background = c.readByte();
    c.readByte();
    // The low three flag bits give the palette size: 0 means 2 entries, 7 means 256. Room for all
    // of them is tested once, so the loop below can read through c.p directly.
    int colors = 2 << (flags & 7);
    if (c.overrun || c.remaining() < 3 * colors) {
        return false;
    }

    T table[256];
    for (int i = 0; i < colors; i++) {
        table[i] = (T)pixelOf(format, c.p[0], c.p[1], c.p[2]);
        c.p += 3;
    }
    // The background colour stands only until a graphic control extension (label 0xF9) replaces it
    // with the key or with -1.
    transparent = background < colors ? rgbOf(format, table[background]) : -1;

    bool keyChosen = false;
    T key = 0;
    int b = c.readByte();
    while (b != 0x2C) {
        if (b != 0x21 || c.overrun) {
            return false;
        }
        int label = c.readByte();
        int count = c.readByte();
        if (label == 0xF9) {
            if (count < 4) {
                return false;
            }
            int gceFlags = c.readByte();
            c.skip(2);
            int index = c.readByte();
            if (c.overrun) {
                return false;
            }
            if (gceFlags & 1) {
                // Chosen once: afterwards the key itself stands in the table, so a second search
                // would avoid it and come up with another colour.
                if (!keyChosen) {
                    chooseKey<T>(table, colors - 1, format, key);
                    keyChosen = true;
                }
                // index is a single byte, so it stays within the 256 slots even when the palette
                // has fewer colours.
                table[index] = key;
                transparent = rgbOf(format, key);
            } else {
                transparent = -1;
            }
            count -= 4;
        } else if (count == 0) {
            // An extension without data: the count just read was its terminator.
            b = c.readByte();
            continue;
        }
        // Comments, XMP and other application data may span many sub-blocks: skip them all.
        if (c.overrun || !skipToTerminator(c, count)) {
            return false;
        }
        b = c.readByte();
    }

    // The image's left and top offsets are passed over: decoding begins at the first pixel of the
    // memory.
    c.skip(4);
    int w = c.readShort();
    int h = c.readShort();
    int imageFlags = c.readByte();
    // The room is checked here, on the descriptor that is decoded, not on an earlier reading of the header.
    if (c.overrun || w > screenWidth || h > screenHeight || w == 0 || h == 0 || w > roomWidth || h > roomHeight) {
        return false;
    }
    if (imageFlags & 0x80) {
        Log::getLog()->log(u"Local Color Table found. No parsing support!", 4);
        return false;
    }

    int minCodeSize = c.readByte();
    if (c.overrun || minCodeSize < 1 || minCodeSize > 8) {
        return false;
    }
    // With a minimum code size of 2, codes 0 to 3 are colours, 4 clears the table, 5 ends the data
    // and 6 is the first free entry; reading starts with 3 bits and a limit of 8.
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    const int firstFree = clear + 2;
    int codeSize = minCodeSize + 1;
    int limit = 1 << codeSize;
    int next = firstFree;
    uint16_t prefix[TABLE_SIZE];
    uint8_t suffix[TABLE_SIZE];
    uint8_t stack[STACK_SIZE];
    memset(prefix, 0, sizeof prefix);
    memset(suffix, 0, sizeof suffix);
    int previous = 0;
    int previousFirst = 0;

    PixelSink<T> sink{pixels, stride, w, h, (imageFlags & 0x40) != 0, 0, 0, 0, (T*)pixels, (int64_t)w * h};
    int left = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    for (;;) {
        int code = GifCodec::readCode(c, left, codeSize, bits, bitCount);
        if (code < 0) {
            // Data without an end code is whole only when every pixel arrived before its sub-blocks ended.
            return code == GifCodec::CODE_END_OF_BLOCKS && sink.remaining == 0;
        }
        // An end code is accepted even while pixels are outstanding; those keep what the memory
        // held before.
        if (code == end) {
            return true;
        }
        if (code == clear) {
            codeSize = minCodeSize + 1;
            limit = 1 << codeSize;
            next = firstFree;
            // Repeated clear codes collapse into one. The code after them has no predecessor, so
            // it is written out directly and adds no entry; one from the free range is taken as
            // colour 0.
            do {
                code = GifCodec::readCode(c, left, codeSize, bits, bitCount);
            } while (code == clear);
            if (code < 0) {
                return code == GifCodec::CODE_END_OF_BLOCKS && sink.remaining == 0;
            }
            if (code == end) {
                return true;
            }
            if (code >= firstFree) {
                code = 0;
            }
            if (code >= colors || sink.remaining == 0) {
                return false;
            }
            sink.remaining--;
            sink.put(table[code]);
            previous = previousFirst = code;
            continue;
        }

        int sp = 0;
        int cur = code;
        // A code equal to next names the entry about to be made: the previous string followed by
        // its own first colour. After codes 4, 1 at minimum size 2, a 6 is still undefined and
        // expands to 1, 1. Higher codes cannot be resolved.
        if (code >= next) {
            if (code > next) {
                return false;
            }
            stack[sp++] = (uint8_t)previousFirst;
            cur = previous;
        }
        // Walks from the string's last colour back to its first; each prefix is an older, smaller
        // code, so the walk ends. One stack slot is kept for the first colour, pushed after the
        // loop.
        while (cur >= firstFree) {
            if (sp >= STACK_SIZE - 1) {
                return false;
            }
            stack[sp++] = suffix[cur];
            cur = prefix[cur];
        }
        // The minimum code size can allow more literals than the palette has: with 4 colours and
        // size 8, code 7 has no entry. The test also keeps each stored suffix a valid palette
        // index.
        if (cur >= colors) {
            return false;
        }
        stack[sp++] = (uint8_t)cur;
        // Once next reaches 4096 the table is frozen until a clear code. previous may then go
        // stale, because a 12-bit code is below next and cannot take the branch that uses it.
        if (next < limit) {
            suffix[next] = (uint8_t)cur;
            prefix[next] = (uint16_t)previous;
            next++;
            previous = code;
            previousFirst = cur;
        }
        // Widens as soon as the last code of this width is assigned: after entry 7, next is 8 and
        // the following code is read with 4 bits.
        if (next == limit && codeSize < 12) {
            codeSize++;
            limit <<= 1;
        }
        // Tested for the whole string before its first pixel is written, which keeps put within
        // the w * h pixels.
        if (sp > sink.remaining) {
            return false;
        }
        sink.remaining -= sp;
        while (sp > 0) {
            sink.put(table[stack[--sp]]);
        }
    }
}

}  // namespace

// A negative length gives an empty range.
GifCodec::Cursor::Cursor(const uint8_t* bytes, int length)
    : p(bytes), end(bytes + (length > 0 ? length : 0)), overrun(false) {}

int GifCodec::Cursor::readByte() {
    if (p >= end) {
        overrun = true;
        return 0;
    }
    return *p++;
}

// Bytes 0x2C 0x01 give 300. With only one byte left, that byte is returned as the low half and
// overrun is set.
int GifCodec::Cursor::readShort() {
    int low = readByte();
    return low | readByte() << 8;
}

// Compares n with the distance left, so no pointer past the end is formed. n must not be negative.
// Landing exactly on the end is no overrun here, while skipPeek reports one.
void GifCodec::Cursor::skip(int n) {
    if (n > end - p) {
        overrun = true;
        p = end;
        return;
    }
    p += n;
}

int GifCodec::Cursor::skipPeek(int n) {
    skip(n);
    if (p >= end) {
        overrun = true;
        return 0;
    }
    return *p;
}

// left, bitBuffer and bitCount carry the sub-block position and spare bits from call to call, so a
// code may cross sub-blocks. With codeSize 3, byte 0x8C (10001100) yields 4, then 1, and leaves
// the bits 10 for the next code.
int GifCodec::readCode(Cursor& cursor, int& left, int codeSize, uint32_t& bitBuffer, int& bitCount) {
    while (bitCount < codeSize) {
        if (left == 0) {
            if (cursor.p >= cursor.end) {
                return CODE_TRUNCATED;
            }
            left = *cursor.p++;
            if (left == 0) {
                // Keep reporting the end: the terminator is not read twice.
                cursor.p--;
                return CODE_END_OF_BLOCKS;
            }
        }
        if (cursor.p >= cursor.end) {
            return CODE_TRUNCATED;
        }
        bitBuffer |= (uint32_t)*cursor.p++ << bitCount;
        bitCount += 8;
        left--;
    }
    int code = (int)(bitBuffer & ((1u << codeSize) - 1));
    bitBuffer >>= codeSize;
    bitCount -= codeSize;
    return code;
}

bool GifCodec::readSize(const uint8_t* bytes, int length, int& width, int& height) {
    if (!startsWithGif(bytes, length) || length < HEADER_SIZE) {
        return false;
    }
    Cursor c(bytes, length);
    c.skip(6);
    width = c.readShort();
    height = c.readShort();
    int flags = c.readByte();
    // Passes over the background index, the aspect ratio and the palette: flags of 0xF7 skip 2 +
    // 768 bytes.
    c.skip(2 + 3 * (2 << (flags & 7)));
    // Anything that stops the walk to the image descriptor leaves the logical screen's size.
    int b = c.readByte();
    while (b == 0x21 && !c.overrun) {
        c.readByte();
        int count = c.readByte();
        if (count != 0 && !skipToTerminator(c, count)) {
            return true;
        }
        b = c.readByte();
    }
    if (b != 0x2C || c.overrun) {
        return true;
    }
    c.skip(4);
    int w = c.readShort();
    int h = c.readShort();
    // The logical screen's size is replaced only when both values were read in full.
    if (!c.overrun) {
        width = w;
        height = h;
    }
    return true;
}

bool GifCodec::decode(const uint8_t* bytes, int length, uint8_t* pixels, const PixelFormat& format, int stride,
                      int width, int height, int& transparent) {
    // Every format without 4 bytes per pixel is written as 16-bit pixels, so 2 is the only other
    // size that fits.
    if (format.bytesPerPixel == 4) {
        return decodeImage<uint32_t>(bytes, length, pixels, format, stride, width, height, transparent);
    }
    return decodeImage<uint16_t>(bytes, length, pixels, format, stride, width, height, transparent);
}

void GifCodec::chooseColorKey(const uint16_t* palette, int last, const PixelFormat& format, uint16_t& key) {
    chooseKey<uint16_t>(palette, last, format, key);
}

void GifCodec::chooseColorKey(const uint32_t* palette, int last, const PixelFormat& format, uint32_t& key) {
    chooseKey<uint32_t>(palette, last, format, key);
}
