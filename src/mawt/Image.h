// The toolkit's raster image: a bitmap in a memory context that the platform draws into and code reads directly.
#pragma once

#include <cstdint>

#include "mawt/NativeBitmap.h"
#include "mawt/PixelFormat.h"
#include "mbase/Object.h"

class Color;
class Exception;
class Graphics;
class InputStream;
class String;

class Image : public Object {
public:
    // Sizes beyond this are refused before anything is allocated.
    static const int MAX_SIDE = 8192;

    Image() = default;
    // Puts the memory context's previous bitmap back and frees bitmap and context.
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The system's image factory: the installed prototype's makeImage, else a plain Image. Null when the bitmap
    // cannot be made (size out of range, unsupported depth, no memory). depth 0 is the display's.
    static Image* createImage(int width, int height, int depth);

    // Images from encoded data (ImageFactory.cpp). The format code of the data's signature: 0 unknown or under 10
    // bytes, 1 GIF, 2 JPEG, 3 PNG, 4 BMP (only GIF and JPEG are decoded).
    static int sniffFormat(const uint8_t* bytes, int length);
    // A new image of the picture's size holding the decoded GIF or JPEG; null for other data (error untouched) and
    // for data that does not decode (error "No GIF", "GIF corrupt" or "JPG corrupt").
    static Image* createImage(const uint8_t* bytes, int length, int depth, Exception*& error);
    // The same over the whole stream, read to its end but neither closed nor deleted.
    static Image* createImage(InputStream* stream, int depth, Exception*& error);
    // The same over a file; errors are swallowed.
    static Image* createImage(const String& path, int depth);
    // One read into buffer; 0 at the end or on an error.
    static int readStream(uint8_t* buffer, int length, InputStream* stream);

    bool instanceof(int classId) const override;

    // A graphics drawing into the image (null without a bitmap); takes over previous's point buffer and deletes
    // previous when given. The caller deletes the result before the image.
    virtual Graphics* getGraphics(Graphics* previous);
    // -1 without a bitmap.
    virtual int getWidth() const;
    virtual int getHeight() const;
    virtual bool isValid() const;
    // Writes the region as a GIF file into buffer (see GifCodec::encode).
    virtual void encodeGif(int x, int y, int w, int h, uint8_t*& buffer, int& capacity, int& length);
    virtual void setDirectPixels(void* pixels);
    // A new graphics with the image's bounds, not yet attached.
    virtual Graphics* createGraphics();
    // Makes the bitmap; false (and no bitmap) when it cannot be made.
    virtual bool createDIB(int width, int height, int depth);
    // Prototype factories answer a new image of their own class; null here.
    virtual Image* makeImage(int width, int height, int depth);
    // Decodes GIF or JPEG data into this image's pixels; false when the picture is larger than the image or does
    // not decode. A transparent colour the data names is set even then.
    virtual bool decode(const uint8_t* bytes, int length);
    // 0xRRGGBB; 0xFFFFFF outside the image.
    virtual int getPixel(int x, int y);
    // Stores rgb (0xRRGGBB); answers the stored colour as a platform colour word, 0xFFFFFFFF outside.
    virtual int setPixel(int x, int y, int rgb);
    virtual void setTransparentColor(const Color& color);
    virtual void clearTransparentColor();

    void encodeGif(uint8_t*& buffer, int& capacity, int& length);
    bool hasTransparentColor() const { return transparent; }

    // 0x00RRGGBB <-> 0x00BBGGRR.
    static uint32_t swapRedBlue(uint32_t v) { return (v >> 16 & 0xFF) | (v & 0xFF) << 16 | (v & 0xFF00); }

    NativeBitmap* bitmap = nullptr;
    int directAccess = 0;
    bool transparent = false;
    PixelFormat format = {};

protected:
    // A factory's new image (null when it could not be allocated) once it has its bitmap; when the bitmap cannot
    // be made the image is deleted and the answer is null, never an image without pixels that callers write through.
    static Image* withBitmap(Image* image, int width, int height, int depth);
};
