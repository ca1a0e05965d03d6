// UTF-8 decoding and encoding of String text, one 16-bit unit per character.
#include "mbase/UTF8.h"

#include "mbase/Memory.h"
#include "mbase/String.h"

namespace {

// Bytes that the lead byte b starts: the continuation bits are never tested.
int sequenceLength(unsigned char b) {
    // Lengths come from the lead byte alone: 65 gives 1, 195 gives 2, and everything else, a stray
    // 128 to 191 or 240 and up included, gives 3.
    if (b < 128)
        return 1;
    if (b >= 192 && b <= 223)
        return 2;
    return 3;
}

} // namespace

void UTF8::fromUTF8(String& s, const unsigned char* bytes, int length) {
    if (!bytes || length <= 0) {
        s.clear();
        return;
    }
    int count = 0;
    // This counting pass must step exactly as the decoding loop below, since it fixes the room
    // that loop writes into. A sequence cut off by the end counts as one character here and
    // becomes one U+FFFD there.
    for (int i = 0; i < length; i += sequenceLength(bytes[i]))
        ++count;
    s.setLength(count);
    MCHAR* out = s.getBuffer();
    int k = 0;
    for (int i = 0; i < length;) {
        unsigned char b1 = bytes[i];
        int n = sequenceLength(b1);
        if (i + n > length) {
            out[k++] = 0xFFFD;
            break;
        }
        // For three bytes, 226 130 172 gives 2 * 4096 + 2 * 64 + 44 = 8364, the euro sign.
        if (n == 1)
            out[k++] = b1;
        else if (n == 2)
            out[k++] = static_cast<MCHAR>((b1 & 31) * 64 + (bytes[i + 1] & 63));
        else
            out[k++] = static_cast<MCHAR>((b1 & 15) * 4096 + (bytes[i + 1] & 63) * 64 + (bytes[i + 2] & 63));
        i += n;
    }
}

int UTF8::toUTF8(const String& s, unsigned char*& out) {
    const MCHAR* text = s.c_str();
    int n = s.length();
    int size = 0;
    // The thresholds must match those of the encoding loop, because the buffer gets no spare room.
    // A surrogate pair takes 3 + 3 bytes.
    for (int i = 0; i < n; ++i)
        size += text[i] < 128 ? 1 : text[i] < 2048 ? 2 : 3;
    // An empty string still gets a one-byte buffer, so the caller has something to free in every
    // case.
    unsigned char* buffer = static_cast<unsigned char*>(mbaseMalloc(size > 0 ? static_cast<size_t>(size) : 1));
    int k = 0;
    for (int i = 0; i < n; ++i) {
        unsigned c = text[i];
        if (c < 128) {
            buffer[k++] = static_cast<unsigned char>(c);
        } else if (c < 2048) {
            buffer[k++] = static_cast<unsigned char>(192 + c / 64);
            buffer[k++] = static_cast<unsigned char>(128 + (c & 63));
        } else {
            buffer[k++] = static_cast<unsigned char>(224 + c / 4096);
            buffer[k++] = static_cast<unsigned char>(128 + ((c / 64) & 63));
            buffer[k++] = static_cast<unsigned char>(128 + (c & 63));
        }
    }
    out = buffer;
    return size;
}
