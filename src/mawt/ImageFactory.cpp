// Images from encoded data: format recognition, decoding into an image's pixels, factories over bytes, streams, files.
#include <cstring>

#include "mawt/Color.h"
#include "mawt/GifCodec.h"
#include "mawt/Image.h"
#include "mawt/JpegCodec.h"
#include "mbase/FileInputStream.h"
#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/Memory.h"

namespace {

const int FORMAT_GIF = 1;
const int FORMAT_JPEG = 2;
const int FORMAT_PNG = 3;
const int FORMAT_BMP = 4;

// Pictures of encoded data get images of at most this many pixels a side; larger headers are refused before
// anything is allocated.
const int MAX_DECODED_SIDE = 4096;
// Encoded data read from a stream is refused beyond this size rather than grown without end.
const int MAX_STREAM_BYTES = 64 * 1024 * 1024;
const int STREAM_CHUNK = 4096;

bool lettersAt(const uint8_t* bytes, int offset, const char* letters) {
    return memcmp(bytes + offset, letters, strlen(letters)) == 0;
}

bool sizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= MAX_DECODED_SIDE && height <= MAX_DECODED_SIDE;
}

// Decodes into a new image of the picture's size; null (and no image) when the data does not decode.
Image* decodeNew(const uint8_t* bytes, int length, int width, int height, int depth) {
    Image* image = Image::createImage(width, height, depth);
    if (image != nullptr && image->decode(bytes, length)) {
        return image;
    }
    delete image;
    return nullptr;
}

}  // namespace

int Image::sniffFormat(const uint8_t* bytes, int length) {
    if (bytes == nullptr || length < 10) {
        return 0;
    }
    if (lettersAt(bytes, 0, "GIF8")) return FORMAT_GIF;
    if (lettersAt(bytes, 6, "JFIF")) return FORMAT_JPEG;
    if (lettersAt(bytes, 1, "PNG")) return FORMAT_PNG;
    if (lettersAt(bytes, 0, "BM")) return FORMAT_BMP;
    return 0;
}

bool Image::decode(const uint8_t* bytes, int length) {
    if (bitmap == nullptr || bitmap->pixels == nullptr) {
        return false;
    }
    int stride = bitmap->stride();
    int transparent = -1;
    int width = 0, height = 0;
    bool result = false;
    switch (sniffFormat(bytes, length)) {
    case FORMAT_GIF:
        // The decoder checks the image it decodes against this image's size.
        result = GifCodec::decode(bytes, length, bitmap->pixels, format, stride, getWidth(), getHeight(), transparent);
        break;
    case FORMAT_JPEG:
        // The JPEG decoder knows only the stride: the picture must fit this image before it writes.
        if (JpegCodec::readSize(bytes, length, width, height) && width <= getWidth() && height <= getHeight()) {
            result = JpegCodec::decode(bytes, length, bitmap->pixels, format, stride);
        }
        break;
    default:
        break;
    }
    if (transparent >= 0) {
        Color key;
        key.setRGB(transparent);
        setTransparentColor(key);
    }
    return result;
}

Image* Image::createImage(const uint8_t* bytes, int length, int depth, Exception*& error) {
    int width = 0, height = 0;
    switch (sniffFormat(bytes, length)) {
    case FORMAT_GIF: {
        if (!GifCodec::readSize(bytes, length, width, height)) {
            error = new IOException(String("No GIF"));
            return nullptr;
        }
        Image* image = sizeAllowed(width, height) ? decodeNew(bytes, length, width, height, depth) : nullptr;
        if (image == nullptr) {
            error = new IOException(String("GIF corrupt"));
        }
        return image;
    }
    case FORMAT_JPEG: {
        // A picture that does not decode is an error, not a blank image.
        Image* image = nullptr;
        if (JpegCodec::readSize(bytes, length, width, height) && sizeAllowed(width, height)) {
            image = decodeNew(bytes, length, width, height, depth);
        }
        if (image == nullptr) {
            error = new IOException(String("JPG corrupt"));
        }
        return image;
    }
    default:
        return nullptr;
    }
}

Image* Image::createImage(InputStream* stream, int depth, Exception*& error) {
    uint8_t* buffer = (uint8_t*)mbaseMalloc(STREAM_CHUNK);
    int total = 0;
    int room = STREAM_CHUNK;
    while (error == nullptr) {
        int n = stream->read(buffer, total, room, error);
        if (n <= 0) {
            break;
        }
        total += n;
        room -= n;
        if (room == 0) {
            if (total > MAX_STREAM_BYTES / 2) {
                error = new IOException(String("Image data too large"));
                break;
            }
            uint8_t* grown = (uint8_t*)mbaseMalloc(2 * total);
            memcpy(grown, buffer, total);
            mbaseFree(buffer);
            buffer = grown;
            room = total;
        }
    }
    Image* image = nullptr;
    if (error == nullptr) {
        image = createImage(buffer, total, depth, error);
    }
    mbaseFree(buffer);
    return image;
}

Image* Image::createImage(const String& path, int depth) {
    Exception* error = nullptr;
    FileInputStream stream(path, error);
    Image* image = nullptr;
    if (error == nullptr) {
        image = createImage(&stream, depth, error);
    }
    delete error;
    return image;
}

int Image::readStream(uint8_t* buffer, int length, InputStream* stream) {
    Exception* error = nullptr;
    int n = stream->read(buffer, 0, length, error);
    if (error != nullptr) {
        delete error;
        return 0;
    }
    return n < 0 ? 0 : n;
}
