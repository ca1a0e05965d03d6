// Test-side coder of the service's strings: length bytes and 4-bit codes, written from the rules, not the reader.
#pragma once

#include <string>
#include <vector>

#include "protocol/ProtocolTables.h"

// The 4-bit codes of one character: its table index when useTable is set and it has one, else 15 and the two
// nibbles of a character from 1 to 255, else 15, 0, 0 and the four nibbles of the 16-bit character.
inline std::vector<int> packedCodes(char16_t c, bool useTable) {
    if (useTable) {
        for (int i = 0; i < 15; ++i) {
            if (protocoltables::PACKED_CHARS[i] == c)
                return {i};
        }
    }
    if (c > 0 && c < 256)
        return {15, c >> 4, c & 15};
    return {15, 0, 0, (c >> 12) & 15, (c >> 8) & 15, (c >> 4) & 15, c & 15};
}

// The length (one byte, or 255 and an int16) and the codes packed high nibble first; an odd count leaves a
// low nibble of 0.
inline std::string packedBytes(const std::u16string& text, bool useTable = true) {
    std::string out;
    size_t n = text.size();
    if (n < 255) {
        out += static_cast<char>(n);
    } else {
        out += static_cast<char>(255);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 255);
    }
    std::vector<int> codes;
    for (char16_t c : text) {
        std::vector<int> more = packedCodes(c, useTable);
        codes.insert(codes.end(), more.begin(), more.end());
    }
    for (size_t i = 0; i < codes.size(); i += 2) {
        int low = i + 1 < codes.size() ? codes[i + 1] : 0;
        out += static_cast<char>((codes[i] << 4) | low);
    }
    return out;
}

// The client's masked string, from the rule: length, then each character XORed with its parity's mask.
inline std::string masked(const std::string& s) {
    std::string out(1, static_cast<char>(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        out += static_cast<char>(s[i] ^ ((i & 1) ? protocoltables::STRING_MASK_ODD : protocoltables::STRING_MASK_EVEN));
    return out;
}
