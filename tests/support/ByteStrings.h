// Byte strings for stream tests: bytes written as numbers, and an exception's (ASCII) message.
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

// The message of e, one byte per character; empty for no exception.
inline std::string messageOf(Exception* e) {
    std::string s;
    for (int i = 0; e && i < e->getMessage().length(); ++i)
        s += static_cast<char>(e->getMessage()[i]);
    return s;
}
