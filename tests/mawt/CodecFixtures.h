// Shared by the image codec tests: fixture files, the three pixel formats and reference pixel conversion.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mawt/PixelFormat.h"

namespace codec_test {

inline std::vector<uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mawt/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline PixelFormat format12() { return PixelFormat{8, 4, 4, 4, 0, 4, 2, 12}; }
inline PixelFormat format16() { return PixelFormat{11, 3, 5, 2, 0, 3, 2, 16}; }
inline PixelFormat format24() { return PixelFormat{16, 0, 8, 0, 0, 0, 4, 24}; }

struct NamedFormat {
    const char* name;
    PixelFormat format;
};

inline std::vector<NamedFormat> allFormats() {
    return {{"4:4:4", format12()}, {"5:6:5", format16()}, {"8:8:8", format24()}};
}

// The pixel an independent decoder's 8-bit channels become in format f, truncated.
inline uint32_t truncated(const PixelFormat& f, int r, int g, int b) {
    return (uint32_t)((r >> f.redLoss) << f.redShift | (g >> f.greenLoss) << f.greenShift |
                      (b >> f.blueLoss) << f.blueShift);
}

// A zeroed pixel buffer of w x h pixels in format f with rows rounded up to 4 bytes.
struct PixelBuffer {
    PixelBuffer(const PixelFormat& f, int w, int h)
        : format(f), width(w), height(h), stride(((w * f.bytesPerPixel - 1) & ~3) + 4), bytes(stride * h, 0) {}

    uint32_t at(int x, int y) const {
        const uint8_t* p = bytes.data() + y * stride + x * format.bytesPerPixel;
        return format.bytesPerPixel == 4 ? *(const uint32_t*)p : *(const uint16_t*)p;
    }
    void set(int x, int y, uint32_t v) {
        uint8_t* p = bytes.data() + y * stride + x * format.bytesPerPixel;
        if (format.bytesPerPixel == 4) {
            *(uint32_t*)p = v;
        } else {
            *(uint16_t*)p = (uint16_t)v;
        }
    }
    uint8_t* data() { return bytes.data(); }

    PixelFormat format;
    int width;
    int height;
    int stride;
    std::vector<uint8_t> bytes;
};

}  // namespace codec_test
