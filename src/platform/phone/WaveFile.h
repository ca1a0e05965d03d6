// The wave files the player takes: RIFF "WAVE" with a PCM "fmt " chunk (1 or 2 channels, 8 or 16 bits, 8000 to
// 48000 samples a second) and a "data" chunk; other chunks are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct WaveFormat {
    int channels = 0;
    int samplesPerSecond = 0;
    int bitsPerSample = 0;
    // Where the samples start in the file, and how many bytes of whole sample frames follow.
    size_t dataOffset = 0;
    size_t dataBytes = 0;
};

class WaveFile {
public:
    static constexpr int MIN_RATE = 8000;
    static constexpr int MAX_RATE = 48000;
    // Longer files are not played: a prompt lasts seconds.
    static constexpr size_t MAX_DATA_BYTES = 16u << 20;

    // Reads the format of the size bytes at bytes; false when the player does not take them. A data chunk that
    // claims more than there is counts as far as the bytes go.
    static bool parse(const uint8_t* bytes, size_t size, WaveFormat& format);
    // The same for the file at a host path, whose bytes go to bytes; a file longer than its chunk headers and the
    // longest data is refused unread.
    static bool readFile(const std::string& hostPath, std::vector<uint8_t>& bytes, WaveFormat& format);
    static bool parseFile(const std::string& hostPath, WaveFormat& format)
    {
        std::vector<uint8_t> bytes;
        return readFile(hostPath, bytes, format);
    }
};

}  // namespace plat
