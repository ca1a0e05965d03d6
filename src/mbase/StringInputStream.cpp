// Input stream over a text, one byte per character.
#include "mbase/StringInputStream.h"

#include <climits>

#include "mbase/Exception.h"

// Serves its text as bytes through one index, pos, which both array reads, the single read and
// skip move forward but never past count, and which reset alone moves back.
StringInputStream::StringInputStream(const String& text) : text(text), pos(0), count(text.length()) {}

bool StringInputStream::instanceof(int classId) const {
    return classId == OID_STRINGINPUTSTREAM || InputStream::instanceof(classId);
}

int StringInputStream::read(Exception*& err) {
    if (pos >= count)
        return -1;
    return text[pos++] & 0xFF;
}

int StringInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    // Subtracting from INT_MAX tests the sum of offset and length without overflowing it.
    if (!buffer || offset < 0 || length < 0 || offset > INT_MAX - length)
        return 0;
    // A read of length 0 therefore gives -1 at the end of the text but 0 before it.
    if (pos >= count)
        return -1;
    int n = length < count - pos ? length : count - pos;
    if (n < 1)
        return 0;
    for (int i = 0; i < n; ++i)
        buffer[offset + i] = static_cast<unsigned char>(text[pos + i] & 0xFF);
    pos += n;
    return n;
}

int StringInputStream::read(unsigned char* buffer, int length, Exception*& err) {
    return read(buffer, 0, length, err);
}

int64_t StringInputStream::skip(int64_t n, Exception*& err) {
    if (n < 0)
        return 0;
    // The minimum is taken in 64 bits, so k fits an int before the cast below.
    int64_t k = n < count - pos ? n : count - pos;
    pos += static_cast<int>(k);
    return k;
}

void StringInputStream::reset(Exception*& err) {
    pos = 0;
}
