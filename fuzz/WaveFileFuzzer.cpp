// fuzz-libs: platform
// Fuzz target: a wave file the player reads, from arbitrary bytes. A taken file's samples lie inside the bytes, in
// whole frames of a format the player plays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/phone/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the input shows.
    std::vector<uint8_t> bytes(data, data + size);
    plat::WaveFormat format;
    if (!plat::WaveFile::parse(bytes.data(), bytes.size(), format))
        return 0;
    const size_t frame = (size_t)format.channels * (size_t)format.bitsPerSample / 8;
    if (format.dataBytes == 0 || format.dataOffset > size || format.dataBytes > size - format.dataOffset ||
        frame == 0 || format.dataBytes % frame != 0 || format.samplesPerSecond < plat::WaveFile::MIN_RATE ||
        format.samplesPerSecond > plat::WaveFile::MAX_RATE)
        std::abort();
    return 0;
}
