// GIF codec: decodes the first image of a GIF file into pixel memory, and writes a pixel region as a GIF87a file.
#pragma once

#include <cstdint>

struct PixelFormat;

class GifCodec {
public:
    // A read position over a byte range. Reading past the end yields 0 and sets `overrun`, so a parser can read a
    // whole record and test the flag once instead of checking every byte.
    struct Cursor {
        Cursor(const uint8_t* bytes, int length);

        // Next byte.
        int readByte();
        // Next little-endian 16-bit value.
        int readShort();
        // Advances by n and returns the byte there without consuming it (0 with `overrun` set past the end).
        int skipPeek(int n);
        // Advances by n bytes.
        void skip(int n);
        int remaining() const { return (int)(end - p); }

        const uint8_t* p;
        const uint8_t* end;
        bool overrun;
    };

    // readCode's results besides a code: the image data's sub-blocks ended (a zero count), or the data ran out.
    enum { CODE_END_OF_BLOCKS = -1, CODE_TRUNCATED = -2 };

    // Size of the first image (the logical screen's when no image descriptor can be reached). Fails for data that is
    // not GIF or too short to hold a screen descriptor.
    static bool readSize(const uint8_t* bytes, int length, int& width, int& height);

    // Decodes the first image into pixels (rows `stride` bytes apart), which hold width x height pixels: an image
    // larger than that fails before anything is written. `transparent` receives the transparent colour as 0xRRGGBB
    // or -1; the caller sets it to -1 first. Returns false for anything that is not a well-formed GIF this decoder
    // supports.
    static bool decode(const uint8_t* bytes, int length, uint8_t* pixels, const PixelFormat& format, int stride,
                       int width, int height, int& transparent);

    // A pixel value that none of the entries 0..last has: the colour that marks transparent pixels.
    static void chooseColorKey(const uint16_t* palette, int last, const PixelFormat& format, uint16_t& key);
    static void chooseColorKey(const uint32_t* palette, int last, const PixelFormat& format, uint32_t& key);

    // Next LZW code of codeSize bits from the image data's sub-blocks (bits least significant first); `left` is what
    // remains of the current sub-block. Returns CODE_END_OF_BLOCKS or CODE_TRUNCATED when no code can be read.
    static int readCode(Cursor& cursor, int& left, int codeSize, uint32_t& bitBuffer, int& bitCount);

    // Writes the region (x, y, w, h) of the image's pixels as a GIF87a file into buffer, replacing it by a larger
    // block (mbaseMalloc) when it is too small; the caller frees it with mbaseFree. The region is clipped to the
    // image (width x height). `length` receives the file's size.
    static void encode(const uint8_t* pixels, const PixelFormat& format, int stride, int width, int height, int x,
                       int y, int w, int h, uint8_t*& buffer, int& capacity, int& length);

    // Makes room for `need` bytes after position, growing buffer to twice the bytes needed plus a margin.
    // Returns the (possibly moved) write position.
    static uint8_t* reserve(uint8_t*& buffer, uint8_t* position, int& capacity, int need);

    // Reduces the region (x, y, w, h) to at most 256 colours: writes w x h palette indices (row-major) and the
    // palette (0x00RRGGBB), and returns the colour count (0 for an empty region). The region must lie inside the
    // pixel memory; width and height are not used.
    static int quantize(const uint8_t* pixels, const PixelFormat& format, int stride, int width, int height, int x,
                        int y, int w, int h, uint8_t* indices, uint32_t* palette);
};
