// fuzz-libs: strokecore
// Fuzz target: the stroke-recognition library over arbitrary point sequences and code texts. A sequence with points
// always gets one known code character; any text, however long, gives a gesture code from -1 to 12.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gesture/stroke/StrokeRecognizer.h"

// Byte 0 chooses the half: even, the rest is points (pairs of little-endian 32-bit x and y); odd, the rest is a
// code text of UTF-16 units.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 14) return 0;
    if ((data[0] & 1) == 0) {
        const int count = (int)((size - 1) / 8);
        std::vector<int32_t> points(2 * (size_t)count + 2, 0);
        if (count > 0) std::memcpy(points.data(), data + 1, (size_t)count * 8);
        char16_t codes[StrokeRecognizer::kCodeCapacity];
        std::memset(codes, 0x55, sizeof codes);
        const bool recognised = StrokeRecognizer::recognize(points.data(), count, codes);
        if (recognised != (count > 0)) std::abort();
        if (!recognised) return 0;
        if (codes[1] != 0) std::abort();
        const int code = StrokeRecognizer::takeAction(codes);
        if (code < -1 || code > StrokeRecognizer::TAP) std::abort();
        return 0;
    }
    const size_t units = (size - 1) / 2;
    std::vector<char16_t> text(units + 1, 0);
    if (units > 0) std::memcpy(text.data(), data + 1, units * 2);
    const int code = StrokeRecognizer::takeAction(text.data());
    if (code < -1 || code > StrokeRecognizer::TAP) std::abort();
    return 0;
}
