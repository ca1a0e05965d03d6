// Test helper: the system's String to and from UTF-16 text, one code unit per character.
#pragma once

#include <string>

#include "mbase/String.h"

inline String text16(const std::u16string& s) {
    String out;
    for (char16_t c : s)
        out.append(static_cast<MCHAR>(c));
    return out;
}

inline std::u16string chars16(const String& s) {
    return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}
