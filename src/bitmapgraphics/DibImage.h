// The image whose pixels the bitmap graphics draw into directly, and the image factory that makes such images.
#pragma once

#include <cstdint>

#include "mawt/Image.h"

class DibImage : public Image {
public:
    DibImage() = default;
    ~DibImage() override = default;

    void encodeGif(int x, int y, int w, int h, uint8_t*& buffer, int& capacity, int& length) override;
    using Image::encodeGif;
    void setDirectPixels(void* p) override;
    // A DibGraphics when the pixels are directly accessible, else the platform graphics.
    Graphics* createGraphics() override;
    // Width -1 makes no bitmap (the factory prototype). Direct access only in one of the three supported formats.
    bool createDIB(int width, int height, int depth) override;
    Image* makeImage(int width, int height, int depth) override;
    // 0xRRGGBB read straight from memory; 0 outside the image.
    int getPixel(int x, int y) override;
    void setTransparentColor(const Color& c) override;

    // The platform graphics of the image, even when it has direct pixels. The caller deletes it.
    Graphics* getGdiGraphics();
    void getPixelAccess(void*& outPixels, int& outStride, int& colorDepth) const;

    static int toPixel32(const Color& c);
    int toPixel16(const Color& c) const;
    // The image's own pixel for c, kept in pixel32 for 4-byte pixels and in pixel16 otherwise; answers it.
    uint32_t toNativePixel(const Color& c, uint16_t& pixel16, uint32_t& pixel32) const;
    static bool isDirectFormat(const PixelFormat& f);

    // -1: remove the installed prototype; otherwise install a new prototype and keep flags for DibGraphics.
    static void installFactory(int flags);
    // The flags of the last installFactory (0 when none).
    static int getFactoryFlags();

    int bytesPerPixel() const { return format.bytesPerPixel; }
    int bitsPerPixel() const { return format.colorDepth; }

    int transparentPixel32 = 0;
    uint16_t transparentPixel16 = 0;
    int stride = 0;
    uint8_t* pixels = nullptr;
};
