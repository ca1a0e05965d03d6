// fuzz-libs: mbase platform
// Fuzz target: String::fromUTF8 over arbitrary bytes. One character per lead byte, never a 0 unit, never a
// read past the given length (the bytes are an exact-size heap copy), and the text survives toUTF8 and
// fromUTF8 unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mbase/Memory.h"
#include "mbase/String.h"

namespace {

// Characters by the lead-byte rule: a byte below 128 stands alone, 192 to 223 takes one more, any other two.
int expectedLength(const uint8_t* data, int length) {
    int count = 0;
    for (int i = 0; i < length; ++count) i += data[i] < 128 ? 1 : (data[i] >= 192 && data[i] <= 223 ? 2 : 3);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const int length = static_cast<int>(size);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(exact.get(), data, size);

    String text;
    text.fromUTF8(exact.get(), length);
    if (text.length() != expectedLength(exact.get(), length)) std::abort();
    for (int i = 0; i < text.length(); ++i) {
        if (text[i] == 0) std::abort();
    }
    if (text.c_str()[text.length()] != 0) std::abort();

    unsigned char* encoded = nullptr;
    int n = text.toUTF8(encoded);
    String again;
    again.fromUTF8(encoded, n);
    mbaseFree(encoded);
    if (!again.equals(&text)) std::abort();
    return 0;
}
