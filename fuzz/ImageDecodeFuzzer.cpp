// Fuzz target: Image::decode of arbitrary bytes into fixed images of each depth, and the factory over small pictures.
#include <cstddef>
#include <cstdint>

#include "ImageRuntime.h"
#include "mawt/GifCodec.h"
#include "mawt/Image.h"
#include "mawt/JpegCodec.h"
#include "mbase/Exception.h"

namespace {

// The runtime an image needs, and an image of each depth to decode into.
Image** images() {
    static Image* made[3] = {nullptr, nullptr, nullptr};
    if (made[0] == nullptr) {
        startImageRuntime();
        made[0] = Image::createImage(64, 48, 12);
        made[1] = Image::createImage(64, 48, 16);
        made[2] = Image::createImage(64, 48, 24);
    }
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    int length = (int)size;
    Image** targets = images();
    for (int i = 0; i < 3; i++) {
        targets[i]->clearTransparentColor();
        targets[i]->decode(data, length);
    }
    // The factory over pictures small enough to keep runs fast.
    int width = 0, height = 0;
    int kind = Image::sniffFormat(data, length);
    bool small = (kind == 1 && GifCodec::readSize(data, length, width, height)) ||
                 (kind == 2 && JpegCodec::readSize(data, length, width, height));
    if (small && width <= 256 && height <= 256) {
        Exception* error = nullptr;
        delete Image::createImage(data, length, 16, error);
        delete error;
    }
    return 0;
}
