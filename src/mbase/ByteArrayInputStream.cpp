// Input stream over a byte array.
#include "mbase/ByteArrayInputStream.h"

#include <cstring>

#include "mbase/Exception.h"
#include "mbase/Memory.h"

// Serves bytes straight from the given array without copying it: reads and skip move pos towards
// count, which is the index just past the last readable byte, not a length.
ByteArrayInputStream::ByteArrayInputStream(const unsigned char* buffer, int length, bool ownsBuf)
    : buf(buffer), pos(0), count(length > 0 ? length : 0), ownsBuf(ownsBuf) {}

// count is derived from pos, so pos has to stay declared before it: offset 4 and length 10 give
// pos 4 and count 14.
ByteArrayInputStream::ByteArrayInputStream(const unsigned char* buffer, int offset, int length, bool ownsBuf)
    : buf(buffer), pos(offset > 0 ? offset : 0), count(pos + (length > 0 ? length : 0)), ownsBuf(ownsBuf) {}

ByteArrayInputStream::~ByteArrayInputStream() {
    if (ownsBuf && buf)
        mbaseFree(const_cast<unsigned char*>(buf));
}

int ByteArrayInputStream::read(Exception*& err) {
    if (pos >= count)
        return -1;
    return buf[pos++];
}

int ByteArrayInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    // The end is tested before the length, so a zero-length read answers -1 at the end and 0
    // before it.
    if (pos >= count)
        return -1;
    int n = length < count - pos ? length : count - pos;
    if (n < 1)
        return 0;
    // With a null buffer the bytes are passed over but still counted.
    if (buffer)
        std::memcpy(buffer + offset, buf + pos, static_cast<size_t>(n));
    pos += n;
    return n;
}

int64_t ByteArrayInputStream::skip(int64_t n) {
    if (n < 0)
        return 0;
    int64_t k = n < count - pos ? n : count - pos;
    pos += static_cast<int>(k);
    return k;
}

int ByteArrayInputStream::available() {
    return count - pos;
}

void ByteArrayInputStream::reset() {
    pos = 0;
}
