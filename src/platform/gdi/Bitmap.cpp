// A device-independent bitmap: 16- or 32-bit pixels with explicit channel masks, rows top to bottom.
#include "platform/gdi/Bitmap.h"

#include <cstdlib>

namespace plat {

namespace {

// A usable channel mask is one run of 1 to 8 bits; reports its lowest bit and how many of 8 bits it drops.
bool channelOf(uint32_t mask, int& shift, int& loss)
{
    if (mask == 0)
        return false;
    shift = __builtin_ctz(mask);
    // Adding 1 to an unbroken run of ones carries through all its bits, so the AND below gives 0;
    // a gap leaves a bit standing. For 0x07E0 the shift is 5, the run 0x3F has 6 bits and the loss
    // is 2.
    uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0)
        return false;
    int bits = __builtin_popcount(run);
    if (bits > 8)
        return false;
    loss = 8 - bits;
    return true;
}

} // namespace

bool Bitmap::masksForDepth(int depth, ChannelMasks& masks, int& bitsPerPixel)
{
    switch (depth) {
    case 12:
        masks = {0x0F00, 0x00F0, 0x000F};
        bitsPerPixel = 16;
        return true;
    case 16:
        masks = {0xF800, 0x07E0, 0x001F};
        bitsPerPixel = 16;
        return true;
    case 24:
        masks = {0xFF0000, 0x00FF00, 0x0000FF};
        bitsPerPixel = 32;
        return true;
    default:
        return false;
    }
}

Bitmap* Bitmap::createForDepth(int width, int height, int depth)
{
    ChannelMasks masks;
    int bpp;
    if (!masksForDepth(depth, masks, bpp))
        return nullptr;
    return create(width, height, bpp, masks);
}

Bitmap* Bitmap::create(int width, int height, int bitsPerPixel, const ChannelMasks& masks)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    if (bitsPerPixel != 16 && bitsPerPixel != 32)
        return nullptr;
    int shift[3], loss[3];
    if (!channelOf(masks.red, shift[0], loss[0]) || !channelOf(masks.green, shift[1], loss[1]) ||
        !channelOf(masks.blue, shift[2], loss[2]))
        return nullptr;
    uint32_t all = masks.red | masks.green | masks.blue;
    // Channels may not share a bit: toPixel ORs the three together, so a shared bit would mix one
    // channel into another.
    if ((masks.red & masks.green) || (masks.red & masks.blue) || (masks.green & masks.blue))
        return nullptr;
    if (bitsPerPixel == 16 && all > 0xFFFF)
        return nullptr;
    // Rounded up to 4 bytes: 3 pixels of 16 bits take 6 bytes, and 6 + 3 = 9 is cut down to 8.
    size_t stride = ((size_t)width * (bitsPerPixel / 8) + 3) & ~(size_t)3;
    size_t bytes = stride * (size_t)height;
    // The side limits are not enough alone: 8192 x 8192 is exactly 128 MiB at 16 bits and passes,
    // but 256 MiB at 32 bits and is refused.
    if (bytes > kMaxBytes)
        return nullptr;
    uint8_t* mem = (uint8_t*)calloc(bytes, 1);
    if (!mem)
        return nullptr;
    Bitmap* b = new Bitmap();
    b->width_ = width;
    b->height_ = height;
    b->bitsPerPixel_ = bitsPerPixel;
    b->stride_ = (int)stride;
    b->masks_ = masks;
    for (int i = 0; i < 3; i++) {
        b->shift_[i] = shift[i];
        b->loss_[i] = loss[i];
    }
    // For 5:6:5 the losses are 3, 2 and 3, which gives 24 - 8 = 16.
    b->depth_ = 24 - loss[0] - loss[1] - loss[2];
    b->pixels_ = mem;
    return b;
}

Bitmap::~Bitmap()
{
    // Pairs with the calloc in create; the bitmap owns its pixels.
    free(pixels_);
}

} // namespace plat
