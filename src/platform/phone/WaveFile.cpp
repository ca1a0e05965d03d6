// The wave file reader: the RIFF chunk walk, bounded by the bytes there are.
#include "platform/phone/WaveFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace plat {

namespace {

// Decides whether a buffer of bytes is a wave sound the player takes, and where its samples lie.
// readFile loads a host file whole, within a size limit, and hands it to parse, which walks the
// chunks from byte 12 and ends at the first "data" chunk. A "fmt " chunk has to come before that
// one, because the frame size read from it trims the data. After false, format may still hold
// fields of a refused chunk, so only the result counts.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t FORMAT_PCM = 1;
constexpr size_t FMT_BYTES = 16;
// The header and the chunk headers a file may have before its samples.
constexpr size_t MAX_HEADER_BYTES = 64 * 1024;

}  // namespace

bool WaveFile::parse(const uint8_t* bytes, size_t size, WaveFormat& format)
{
    format = WaveFormat();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    int blockAlign = 0;
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* chunk = bytes + at;
        const size_t length = le32(chunk + 4);
        const size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The loop condition keeps body at or below size, so size - body cannot wrap, here or
            // further down.
            if (length < FMT_BYTES || size - body < FMT_BYTES)
                return false;
            const uint8_t* f = bytes + body;
            format.channels = le16(f + 2);
            format.samplesPerSecond = (int)le32(f + 4);
            format.bitsPerSample = le16(f + 14);
            blockAlign = le16(f + 12);
            // A rate too large for int turns negative in the cast and fails MIN_RATE. The last
            // test ties the frame size to the format, 2 channels of 16 bits needing 4, and so
            // keeps blockAlign from being zero in the remainder below.
            const bool taken = le16(f) == FORMAT_PCM && (format.channels == 1 || format.channels == 2) &&
                               (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
                               format.samplesPerSecond >= MIN_RATE && format.samplesPerSecond <= MAX_RATE &&
                               blockAlign == format.channels * format.bitsPerSample / 8;
            if (!taken)
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            size_t there = size - body < length ? size - body : length;
            if (there > MAX_DATA_BYTES)
                return false;
            // Cuts a partial frame off the end: with 4-byte frames, 1003 bytes become 1000.
            there -= there % (size_t)blockAlign;
            format.dataOffset = body;
            format.dataBytes = there;
            return there > 0;
        }
        // Chunks are padded to an even length.
        const size_t next = length + (length & 1);
        // A chunk of 5 bytes takes 6. Unlike "data", a chunk passed over has to fit completely,
        // padding included.
        if (next > size - body)
            return false;
        at = body + next;
    }
    return false;
}

bool WaveFile::readFile(const std::string& hostPath, std::vector<uint8_t>& bytes, WaveFormat& format)
{
    format = WaveFormat();
    bytes.clear();
    std::FILE* file = std::fopen(hostPath.c_str(), "rb");
    if (!file)
        return false;
    // A file longer than the chunk headers and the longest data the player takes is refused unread.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < 0 || (size_t)length > MAX_HEADER_BYTES + MAX_DATA_BYTES || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    bytes.resize((size_t)length);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // An empty file gets this far with 0 of 0 bytes read, and parse refuses it as shorter than 12.
    return got == bytes.size() && parse(bytes.data(), got, format);
}

}  // namespace plat
