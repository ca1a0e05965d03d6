// The image whose pixels the bitmap graphics draw into directly, and the image factory that makes such images.
#include "bitmapgraphics/DibImage.h"

#include <atomic>
#include <new>

#include "bitmapgraphics/BitmapContext.h"
#include "bitmapgraphics/DibGraphics.h"
#include "mawt/Color.h"
#include "mawt/GifCodec.h"
#include "mbase/GlobalContext.h"
#include "mbase/StandardColors.h"

namespace {

// Flags of the last installation when no slot-37 record exists (tests and tools without the map engine).
std::atomic<int> lastFlags{0};

}

void DibImage::encodeGif(int x, int y, int w, int h, uint8_t*& buffer, int& capacity, int& length)
{
    if (!pixels) {
        Image::encodeGif(x, y, w, h, buffer, capacity, length);
        return;
    }
    GifCodec::encode(pixels, format, stride, getWidth(), getHeight(), x, y, w, h, buffer, capacity, length);
}

void DibImage::setDirectPixels(void* p)
{
    // Only the address changes. Stride and format stay as they were, so the new memory must have
    // the same row layout.
    pixels = static_cast<uint8_t*>(p);
}

Graphics* DibImage::createGraphics()
{
    if (!pixels)
        return Image::createGraphics();
    return new DibGraphics(0, 0, getWidth(), getHeight());
}

bool DibImage::createDIB(int width, int height, int depth)
{
    // The prototype succeeds without a bitmap and keeps its null pixels.
    if (width == -1)
        return true;
    if (!Image::createDIB(width, height, depth))
        return false;
    // In any other format pixels is not set here, and while it is null the methods that test it
    // fall back to the platform image.
    if (isDirectFormat(format)) {
        directAccess = 1;
        // The row size in bytes is rounded up to a multiple of 4: 10 gives 8 + 4 = 12, and 12
        // stays 12.
        stride = (int)(((uint32_t)(bitmap->info.widthBytes - 1) & ~3u & 0x0FFFFFFFu) + 4);
        pixels = bitmap->pixels;
    }
    return true;
}

Image* DibImage::makeImage(int width, int height, int depth)
{
    // A failed allocation reaches withBitmap as null instead of throwing.
    return withBitmap(new (std::nothrow) DibImage(), width, height, depth);
}

int DibImage::getPixel(int x, int y)
{
    if (!pixels)
        return Image::getPixel(x, y);
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return 0;
    const uint8_t* row = pixels + (intptr_t)y * stride;
    switch (format.colorDepth) {
    case 12: {
        // Each 4-bit channel becomes the upper half of its byte: 0x0ABC reads as 0xA0B0C0, and
        // white as 0xF0F0F0.
        uint32_t p = reinterpret_cast<const uint16_t*>(row)[x];
        return (int)(((p >> 4) & 0xF0) << 16 | (p & 0xF0) << 8 | (p & 0x0F) << 4);
    }
    case 16: {
        // The 5, 6 and 5 bits move to the top of their bytes with the low bits left 0, so 0xFFFF
        // reads as 0xF8FCF8.
        uint32_t p = reinterpret_cast<const uint16_t*>(row)[x];
        return (int)(((p >> 8) & 0xF8) << 16 | ((p >> 3) & 0xFC) << 8 | (p & 0x1F) << 3);
    }
    case 24:
        // The mask drops the unused top byte.
        return (int)(reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF);
    default:
        return 0;
    }
}

void DibImage::setTransparentColor(const Color& c)
{
    Image::setTransparentColor(c);
    // The key is stored as a native pixel for the copy loops. In the 2-byte formats nearby colours
    // share one pixel value, so they become transparent together.
    if (format.bytesPerPixel == 4)
        transparentPixel32 = toPixel32(c);
    else if (format.bytesPerPixel == 2)
        transparentPixel16 = (uint16_t)toPixel16(c);
}

Graphics* DibImage::getGdiGraphics()
{
    // With pixels null, createGraphics takes its platform branch. The pointer must be put back
    // before returning, or the image would lose its direct access.
    uint8_t* saved = pixels;
    pixels = nullptr;
    Graphics* g = Image::getGraphics(nullptr);
    pixels = saved;
    return g;
}

void DibImage::getPixelAccess(void*& outPixels, int& outStride, int& colorDepth) const
{
    outPixels = pixels;
    outStride = stride;
    colorDepth = format.colorDepth;
}

int DibImage::toPixel32(const Color& c)
{
    return c.getRed() << 16 | c.getGreen() << 8 | c.getBlue();
}

int DibImage::toPixel16(const Color& c) const
{
    // The low bits of each channel are dropped: red 0xFF, green 0x80 and blue 0x10 give 0xF800 +
    // 0x0400 + 0x0002 = 0xFC02.
    if (format.colorDepth == 16)
        return (c.getRed() & 0xF8) << 8 | (c.getGreen() & 0xFC) << 3 | c.getBlue() >> 3;
    // Every depth other than 16 is packed as 4 bits per channel: 0xA1B2C3 gives 0x0ABC.
    return (c.getRed() & 0xF0) << 4 | (c.getGreen() & 0xF0) | c.getBlue() >> 4;
}

uint32_t DibImage::toNativePixel(const Color& c, uint16_t& pixel16, uint32_t& pixel32) const
{
    // Only the variable matching the pixel size is written; the other keeps its old value.
    if (bytesPerPixel() == 4) {
        pixel32 = (uint32_t)toPixel32(c);
        return pixel32;
    }
    pixel16 = (uint16_t)toPixel16(c);
    return pixel16;
}

bool DibImage::isDirectFormat(const PixelFormat& f)
{
    // These are 8-8-8 in four bytes, then 5-6-5 and 4-4-4 in two. Every field listed must match,
    // so a format with red and blue swapped is refused.
    static const PixelFormat direct[3] = {
        {16, 0, 8, 0, 0, 0, 4, 24}, {11, 3, 5, 2, 0, 3, 2, 16}, {8, 4, 4, 4, 0, 4, 2, 12}};
    for (const PixelFormat& d : direct) {
        if (f.redShift == d.redShift && f.redLoss == d.redLoss && f.greenShift == d.greenShift &&
            f.greenLoss == d.greenLoss && f.blueShift == d.blueShift && f.blueLoss == d.blueLoss &&
            f.bytesPerPixel == d.bytesPerPixel && f.colorDepth == d.colorDepth)
            return true;
    }
    return false;
}

void DibImage::installFactory(int flags)
{
    // Kept even when a context exists, but getFactoryFlags prefers the context's copy and reads
    // this one only without a context.
    lastFlags = flags;
    if (BitmapContext* context = BitmapContext::getInstance())
        context->factoryFlags = flags;
    StandardColors* table = static_cast<StandardColors*>(GlobalContext::getSlot(GlobalContext::SLOT_COLORS));
    if (!table)
        return;
    if (flags == -1) {
        delete table->imageFactory;
        table->imageFactory = nullptr;
        return;
    }
    // The prototype only makes images and owns none of them, so one installed before can go.
    DibImage* prototype = new DibImage();
    // Width -1 makes no bitmap, so the prototype holds no pixel memory.
    prototype->createDIB(-1, -1, 0);
    delete table->imageFactory;
    table->imageFactory = prototype;
}

int DibImage::getFactoryFlags()
{
    if (BitmapContext* context = BitmapContext::getInstance())
        return context->factoryFlags;
    return lastFlags;
}
