// Output stream into a growing memory buffer.
#include "mbase/ByteArrayOutputStream.h"

#include <climits>
#include <cstring>

#include "mbase/Assert.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"

// Collects written bytes in one contiguous heap buffer that grows on demand. Both write forms
// check that the new count fits an int, have ensureRoom provide the space and then append at
// count. The result can be copied out, passed to another stream, viewed in place or detached, and
// the stream can be filled again afterwards.
ByteArrayOutputStream::ByteArrayOutputStream() : ByteArrayOutputStream(32) {}

ByteArrayOutputStream::ByteArrayOutputStream(int initialCapacity)
    : buf(nullptr), count(0), capacity(initialCapacity > 0 ? initialCapacity : 0) {
    if (capacity > 0)
        buf = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(capacity)));
}

ByteArrayOutputStream::~ByteArrayOutputStream() {
    if (buf)
        mbaseFree(buf);
}

void ByteArrayOutputStream::ensureRoom(int needed) {
    if (needed <= capacity && buf)
        return;
    // Doubling keeps repeated small writes from copying each time: capacity 32 grows to 64 for 33
    // bytes, but to 100 for 100. Above 2^29 it grows only to what is needed, which keeps the
    // doubling from overflowing int.
    int grown = capacity > (1 << 29) ? needed : capacity * 2;
    int newCapacity = needed > grown ? needed : grown;
    unsigned char* bigger = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(newCapacity)));
    if (count > 0)
        std::memcpy(bigger, buf, static_cast<size_t>(count));
    if (buf)
        mbaseFree(buf);
    buf = bigger;
    capacity = newCapacity;
}

void ByteArrayOutputStream::write(const unsigned char* buffer, int offset, int length, Exception*& err) {
    if (length <= 0)
        return;
    // A memory stream cannot hold 2 GB; running past that would corrupt memory, so it stops the program.
    MASSERT(length <= INT_MAX - count);
    ensureRoom(count + length);
    std::memcpy(buf + count, buffer + offset, static_cast<size_t>(length));
    count += length;
}

void ByteArrayOutputStream::write(int b, Exception*& err) {
    MASSERT(count < INT_MAX);
    ensureRoom(count + 1);
    buf[count++] = static_cast<unsigned char>(b);
}

void ByteArrayOutputStream::writeTo(OutputStream* out, Exception*& err) {
    out->write(buf, 0, count, err);
}

void ByteArrayOutputStream::reset() {
    count = 0;
}

unsigned char* ByteArrayOutputStream::toByteArray(unsigned char* dest) {
    // An empty stream still allocates one byte.
    if (!dest)
        dest = static_cast<unsigned char*>(mbaseMalloc(count > 0 ? static_cast<size_t>(count) : 1));
    if (count > 0)
        std::memcpy(dest, buf, static_cast<size_t>(count));
    return dest;
}

unsigned char* ByteArrayOutputStream::getBuffer() {
    return buf;
}

// Read size() before this call, because count is cleared here. The result is null if no buffer was
// allocated. Capacity drops to 0 so that the next write allocates afresh.
unsigned char* ByteArrayOutputStream::detachBuffer() {
    unsigned char* detached = buf;
    buf = nullptr;
    count = 0;
    capacity = 0;
    return detached;
}

int ByteArrayOutputStream::size() {
    return count;
}
