// Byte strings for tests: bytes written as numbers, big-endian integers, ASCII text of a String and of an exception's message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "mbase/Exception.h"
#include "mbase/String.h"

// The bytes 0 to 255 given as numbers, e.g. bytesOf({255, 0, 1}).
inline std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The low 16 and 32 bits of v, high byte first.
inline std::string be16(int v) { return bytesOf({(v >> 8) & 255, v & 255}); }
inline std::string be32(int64_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return bytesOf({int(u >> 24), int((u >> 16) & 255), int((u >> 8) & 255), int(u & 255)});
}

// The text of s, one byte per character (for ASCII texts).
inline std::string narrow(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// The message of e, one byte per character; empty for no exception.
inline std::string messageOf(const Exception* e) { return e ? narrow(e->getMessage()) : std::string(); }
