// Byte strings for tests: bytes written as numbers, ASCII text of a String and of an exception's message.
#pragma once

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

// The text of s, one byte per character (for ASCII texts).
inline std::string narrow(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// The message of e, one byte per character; empty for no exception.
inline std::string messageOf(const Exception* e) { return e ? narrow(e->getMessage()) : std::string(); }
