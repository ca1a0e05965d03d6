// Fuzz target: the GIF decoder over arbitrary bytes, writing into a buffer exactly as large as the size it reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mawt/GifCodec.h"
#include "mawt/PixelFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    int length = (int)size;
    int width = 0, height = 0;
    if (!GifCodec::readSize(data, length, width, height) || width < 1 || height < 1 || width > 1024 ||
        height > 1024) {
        return 0;
    }
    static const PixelFormat formats[] = {{16, 0, 8, 0, 0, 0, 4, 24}, {11, 3, 5, 2, 0, 3, 2, 16}};
    for (const PixelFormat& f : formats) {
        // Tight rows and no spare bytes, so that a stray write lands outside the allocation.
        int stride = width * f.bytesPerPixel;
        std::vector<uint8_t> pixels((size_t)stride * height);
        int transparent = -1;
        GifCodec::decode(data, length, pixels.data(), f, stride, width, height, transparent);
    }
    return 0;
}
