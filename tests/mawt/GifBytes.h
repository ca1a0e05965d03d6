// Builds small GIF byte arrays for the decoder tests, with hand-chosen LZW codes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace codec_test {

class GifBytes {
public:
    std::vector<uint8_t> bytes;

    GifBytes& raw(std::initializer_list<int> values) {
        for (int v : values) bytes.push_back((uint8_t)v);
        return *this;
    }
    GifBytes& shortLe(int v) { return raw({v & 0xFF, (v >> 8) & 0xFF}); }

    // Signature and logical screen; colorBits gives a table of 2^colorBits entries in the flags.
    GifBytes& header(int screenWidth, int screenHeight, int colorBits, int background = 0,
                     const char* signature = "GIF89a") {
        for (int i = 0; i < 6; i++) bytes.push_back((uint8_t)signature[i]);
        shortLe(screenWidth);
        shortLe(screenHeight);
        return raw({0x80 | 0x70 | (colorBits - 1), background, 0});
    }
    GifBytes& colors(std::initializer_list<uint32_t> rgbs) {
        for (uint32_t c : rgbs) raw({(int)(c >> 16 & 0xFF), (int)(c >> 8 & 0xFF), (int)(c & 0xFF)});
        return *this;
    }
    // count entries of a grey ramp 0x101010 * i + 0x202020, none of them black.
    GifBytes& rampColors(int count) {
        for (int i = 0; i < count; i++) raw({0x20 + i, 0x20 + i, 0x20 + i});
        return *this;
    }
    GifBytes& graphicControl(int flags, int transparentIndex) {
        return raw({0x21, 0xF9, 4, flags, 0, 0, transparentIndex, 0});
    }
    GifBytes& extension(int label, const std::vector<std::vector<uint8_t>>& subBlocks) {
        raw({0x21, label});
        for (const auto& b : subBlocks) {
            bytes.push_back((uint8_t)b.size());
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        return raw({0});
    }
    GifBytes& descriptor(int w, int h, int flags = 0) {
        raw({0x2C, 0, 0, 0, 0});
        shortLe(w);
        shortLe(h);
        return raw({flags});
    }
    // The code size byte, then codes packed at the given widths into sub-blocks, then the block terminator.
    GifBytes& codes(int minCodeSize, const std::vector<std::pair<int, int>>& codeAndSize, bool terminate = true) {
        bytes.push_back((uint8_t)minCodeSize);
        std::vector<uint8_t> packed;
        uint64_t acc = 0;
        int n = 0;
        for (auto& cs : codeAndSize) {
            acc |= (uint64_t)cs.first << n;
            n += cs.second;
            while (n >= 8) {
                packed.push_back((uint8_t)acc);
                acc >>= 8;
                n -= 8;
            }
        }
        if (n > 0) packed.push_back((uint8_t)acc);
        for (size_t i = 0; i < packed.size(); i += 255) {
            size_t len = packed.size() - i < 255 ? packed.size() - i : 255;
            bytes.push_back((uint8_t)len);
            bytes.insert(bytes.end(), packed.begin() + i, packed.begin() + i + len);
        }
        if (terminate) bytes.push_back(0);
        return *this;
    }
    // Codes at the widths a decoder reads them: starts at minCodeSize + 1, widens when the table reaches the limit.
    GifBytes& autoCodes(int minCodeSize, const std::vector<int>& list, bool terminate = true) {
        int clear = 1 << minCodeSize, size = minCodeSize + 1, limit = 1 << size, next = clear + 2;
        bool afterClear = false;
        std::vector<std::pair<int, int>> sized;
        for (int c : list) {
            sized.push_back({c, size});
            if (c == clear) {
                size = minCodeSize + 1;
                limit = 1 << size;
                next = clear + 2;
                afterClear = true;
                continue;
            }
            if (afterClear) {
                afterClear = false;
                continue;
            }
            if (next < limit) next++;
            if (next == limit && size < 12) {
                size++;
                limit <<= 1;
            }
        }
        return codes(minCodeSize, sized, terminate);
    }
    // The indices as literal codes after a clear, with a clear again before the code width would grow.
    GifBytes& literals(int minCodeSize, const std::vector<int>& indices) {
        int clear = 1 << minCodeSize;
        int perClear = (1 << (minCodeSize + 1)) - (clear + 2);
        if (perClear < 1) perClear = 1;
        std::vector<int> list;
        for (size_t i = 0; i < indices.size(); i++) {
            if (i % perClear == 0) list.push_back(clear);
            list.push_back(indices[i]);
        }
        list.push_back(clear + 1);
        return autoCodes(minCodeSize, list);
    }
    GifBytes& trailer() { return raw({0x3B}); }
};

}  // namespace codec_test
