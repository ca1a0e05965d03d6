// A device-independent bitmap: 16- or 32-bit pixels with explicit channel masks, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"

namespace plat {

struct ChannelMasks {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

class Bitmap : public GdiObject {
public:
    // Sizes beyond these are refused before anything is allocated: 8192 pixels a side, 128 MiB of pixels.
    static const int kMaxSide = 8192;
    static const size_t kMaxBytes = 128u << 20;

    // A zero-filled bitmap; null when the size, the pixel size or the masks cannot be made, or memory is short.
    static Bitmap* create(int width, int height, int bitsPerPixel, const ChannelMasks& masks);
    // The standard masks of a colour depth: 12 (4:4:4 in 2 bytes), 16 (5:6:5) or 24 (8:8:8 in 4 bytes).
    static bool masksForDepth(int depth, ChannelMasks& masks, int& bitsPerPixel);
    // create with the standard masks of depth; null for any other depth.
    static Bitmap* createForDepth(int width, int height, int depth);
    ~Bitmap() override;

    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    int bytesPerPixel() const { return bitsPerPixel_ / 8; }
    // Bytes per row: the row's bytes rounded up to a multiple of 4.
    int stride() const { return stride_; }
    // Sum of the channels' bits: 12, 16 or 24 for the standard masks.
    int depth() const { return depth_; }
    const ChannelMasks& masks() const { return masks_; }
    uint8_t* pixels() { return pixels_; }
    const uint8_t* pixels() const { return pixels_; }

    uint8_t* row(int y) { return pixels_ + (size_t)y * stride_; }
    const uint8_t* row(int y) const { return pixels_ + (size_t)y * stride_; }

    // The raw pixel at (x, y); the caller keeps (x, y) inside.
    uint32_t rawPixel(int x, int y) const
    {
        const uint8_t* p = row(y) + x * bytesPerPixel();
        return bitsPerPixel_ == 16 ? *(const uint16_t*)p : *(const uint32_t*)p;
    }
    void setRawPixel(int x, int y, uint32_t v)
    {
        uint8_t* p = row(y) + x * bytesPerPixel();
        if (bitsPerPixel_ == 16)
            *(uint16_t*)p = (uint16_t)v;
        else
            *(uint32_t*)p = v;
    }

    // Colour word to pixel: each channel keeps its high bits.
    uint32_t toPixel(ColorRef c) const
    {
        return ((uint32_t)(c & 255) >> loss_[0]) << shift_[0] | ((uint32_t)(c >> 8 & 255) >> loss_[1]) << shift_[1] |
               ((uint32_t)(c >> 16 & 255) >> loss_[2]) << shift_[2];
    }
    // Pixel to colour word: dropped low bits come back as 0.
    ColorRef toColorRef(uint32_t p) const
    {
        return (((p & masks_.red) >> shift_[0]) << loss_[0]) | (((p & masks_.green) >> shift_[1]) << loss_[1]) << 8 |
               (((p & masks_.blue) >> shift_[2]) << loss_[2]) << 16;
    }
    bool sameFormat(const Bitmap& o) const
    {
        return bitsPerPixel_ == o.bitsPerPixel_ && masks_.red == o.masks_.red && masks_.green == o.masks_.green &&
               masks_.blue == o.masks_.blue;
    }

private:
    Bitmap() : GdiObject(BITMAP) {}

    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    int stride_ = 0;
    int depth_ = 0;
    ChannelMasks masks_ = {0, 0, 0};
    int shift_[3] = {0, 0, 0};
    int loss_[3] = {0, 0, 0};
    uint8_t* pixels_ = nullptr;
};

} // namespace plat
