// Wave files made byte by byte for the player's tests: a RIFF header, a "fmt " chunk, chunks before the data.
#pragma once

#include <cstdint>
#include <string>

namespace wavebytes {

inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

// A chunk with its id, length and body, padded to an even length.
inline std::string chunk(const std::string& id, const std::string& body)
{
    return id + le32((uint32_t)body.size()) + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
}

// The 16-byte format body: PCM unless told.
inline std::string fmt(int channels, int rate, int bits, int formatTag = 1)
{
    const int align = channels * bits / 8;
    return le16((uint16_t)formatTag) + le16((uint16_t)channels) + le32((uint32_t)rate) +
           le32((uint32_t)(rate * align)) + le16((uint16_t)align) + le16((uint16_t)bits);
}

// RIFF "WAVE" around chunks.
inline std::string riff(const std::string& chunks) { return "RIFF" + le32((uint32_t)(4 + chunks.size())) + "WAVE" + chunks; }

// A mono 16-bit file of 22050 samples a second with samples bytes of silence.
inline std::string pcm(size_t samples = 200)
{
    return riff(chunk("fmt ", fmt(1, 22050, 16)) + chunk("data", std::string(samples, '\0')));
}

}  // namespace wavebytes
