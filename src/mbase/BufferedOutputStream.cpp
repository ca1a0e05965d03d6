// Output stream that gathers writes in a fixed buffer.
#include "mbase/BufferedOutputStream.h"

#include <cstring>

#include "mbase/Exception.h"
#include "mbase/Memory.h"

// Gathers bytes in buf so that small writes reach out as one larger write. Both write forms append
// while there is room and call flush when there is not. flush is the step that sets count back to
// zero, which keeps count within bufSize.
BufferedOutputStream::BufferedOutputStream(OutputStream* out, int size)
    : FilterOutputStream(out, false), buf(static_cast<unsigned char*>(mbaseMalloc(size > 0 ? size : 1))),
      bufSize(size > 0 ? size : 1), count(0) {}

BufferedOutputStream::~BufferedOutputStream() {
    mbaseFree(buf);
}

bool BufferedOutputStream::instanceof(int classId) const {
    return classId == OID_BUFFEREDOUTPUTSTREAM || FilterOutputStream::instanceof(classId);
}

void BufferedOutputStream::write(int b, Exception*& err) {
    if (count == bufSize)
        flush(err);
    // There is room even after a failed flush, since flush resets count either way.
    buf[count++] = static_cast<unsigned char>(b);
}

void BufferedOutputStream::write(const unsigned char* buffer, int offset, int length, Exception*& err) {
    if (length <= bufSize - count) {
        if (length > 0) {
            std::memcpy(buf + count, buffer + offset, static_cast<size_t>(length));
            count += length;
        }
        return;
    }
    // The waiting bytes must go first to keep the order: with bufSize 8 and count 6, a write of 3
    // flushes the 6, then passes the 3 straight to out.
    flush(err);
    if (err)
        return;
    out->write(buffer, offset, length, err);
}

void BufferedOutputStream::flush(Exception*& err) {
    out->write(buf, 0, count, err);
    if (!err)
        out->flush(err);
    count = 0;
}

int BufferedOutputStream::getCount() {
    return count;
}
