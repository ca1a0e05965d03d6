// Input stream that reads the wrapped stream in blocks.
#include "mbase/BufferedInputStream.h"

#include <cstring>

#include "mbase/Exception.h"
#include "mbase/Memory.h"

BufferedInputStream::BufferedInputStream(InputStream* in, bool ownsIn, int size)
    : FilterInputStream(in, ownsIn), buf(static_cast<unsigned char*>(mbaseMalloc(size > 0 ? size : 1))),
      bufSize(size > 0 ? size : 1), count(0), pos(0) {}

BufferedInputStream::~BufferedInputStream() {
    mbaseFree(buf);
}

bool BufferedInputStream::instanceof(int classId) const {
    return classId == OID_BUFFEREDINPUTSTREAM || FilterInputStream::instanceof(classId);
}

void BufferedInputStream::refill(Exception*& err) {
    pos = 0;
    int n = in->read(buf, 0, bufSize, err);
    count = n > 0 ? n : 0;
}

int BufferedInputStream::read(Exception*& err) {
    if (pos >= count) {
        refill(err);
        if (pos >= count)
            return -1;
    }
    return buf[pos++];
}

int BufferedInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    if (length == 0)
        return 0;
    if (length < 0)
        return -1;
    int total = 0;
    while (total < length) {
        if (pos >= count) {
            // A stream that failed is not asked again; bytes it handed over with the error still go out.
            if (err)
                break;
            refill(err);
            if (pos >= count)
                break;
        }
        int n = count - pos;
        if (n > length - total)
            n = length - total;
        if (buffer)
            std::memcpy(buffer + offset + total, buf + pos, static_cast<size_t>(n));
        pos += n;
        total += n;
    }
    return total > 0 ? total : -1;
}

int BufferedInputStream::available(Exception*& err) {
    int inner = in->available(err);
    int buffered = count - pos;
    return inner > 0 ? buffered + inner : buffered;
}

int64_t BufferedInputStream::skip(int64_t n, Exception*& err) {
    // A negative count is the wrapped stream's to refuse.
    if (n < 0)
        return in->skip(n, err);
    if (n == 0)
        return 0;
    // Bytes already buffered come first, so that what follows stays in order.
    int64_t buffered = count - pos;
    if (buffered >= n) {
        pos += static_cast<int>(n);
        return n;
    }
    pos = count;
    return buffered + in->skip(n - buffered, err);
}
