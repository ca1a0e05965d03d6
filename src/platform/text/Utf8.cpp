// UTF-16 <-> UTF-8 conversion with U+FFFD for anything malformed.
#include "platform/text/Utf8.h"

#include <cstring>
#include <string>

namespace plat {
namespace {

// Converts text both ways through whole code points: each loop decodes one from its input, puts
// REPLACEMENT in place of what is malformed, and appends it in the other encoding. putUtf8 and
// putUtf16 check nothing, so the loops must hand them only valid code points. The overloads
// without a length measure the text up to its terminator, while those with one also convert zeros
// inside it.
constexpr char32_t REPLACEMENT = 0xFFFD;

void putUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The lead byte takes the top 4 bits and the two others 6 each: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void putUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    // The 20 bits left are split in halves: U+1F600 leaves 0xF600, which gives D83D and DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
}

}  // namespace

std::string toUtf8(const MCHAR* text, size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // The length test comes before the look at the next unit, so a high surrogate at the very
        // end counts as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low surrogate has been used up along with the high one.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = REPLACEMENT;
        }
        putUtf8(out, c);
    }
    return out;
}

std::string toUtf8(const MCHAR* text) {
    return text ? toUtf8(text, std::char_traits<MCHAR>::length(text)) : std::string();
}

std::u16string fromUtf8(const char* bytes, size_t length) {
    std::u16string out;
    if (!bytes) return out;
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        int need;
        char32_t c;
        // The allowed range of the second byte rules out overlong forms, surrogates and values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1; c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2; c = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            // ED A0 80 would spell the surrogate D800. A0 fails here, then A0 and 80 each fail as
            // lead bytes, so three replacements come out.
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3; c = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += static_cast<char16_t>(REPLACEMENT);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            unsigned char t = j < length ? p[j] : 0;
            unsigned char tlo = k == 0 ? lo : 0x80;
            unsigned char thi = k == 0 ? hi : 0xBF;
            if (j >= length || t < tlo || t > thi) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        // A malformed sequence becomes one replacement and reading resumes at the offending byte.
        putUtf16(out, ok ? c : REPLACEMENT);
        // After E2 82 41 this is the index of 41, so the output is one replacement and then "A".
        // It is at least i + 1, which keeps the loop moving.
        i = j;
    }
    return out;
}

std::u16string fromUtf8(const char* bytes) {
    return bytes ? fromUtf8(bytes, std::strlen(bytes)) : std::u16string();
}

}  // namespace plat
