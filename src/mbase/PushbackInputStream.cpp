// Input stream with a buffer of bytes to be read again.
#include "mbase/PushbackInputStream.h"

#include <cstring>

#include "mbase/Assert.h"
#include "mbase/IOException.h"
#include "mbase/Memory.h"

// Serves reads from a private buffer first and from the wrapped stream once that buffer is
// drained. The buffer fills from its end downward: the bytes from pos up to bufSize wait to be
// read, so pos equal to bufSize means nothing waits and pos at 0 means full. Unreading moves pos
// down, reading and skipping move it up. After a successful close the buffer is gone, and the
// reading and unreading calls then report "Stream closed" through checkOpen.
PushbackInputStream::PushbackInputStream(InputStream* in, bool ownsIn, int size)
    : FilterInputStream(in, ownsIn), buf(nullptr), bufSize(size), pos(size) {
    MASSERT(size > 0);
    buf = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(size)));
}

PushbackInputStream::~PushbackInputStream() {
    // close may have freed the buffer already.
    if (buf)
        mbaseFree(buf);
}

bool PushbackInputStream::instanceof(int classId) const {
    return classId == OID_PUSHBACKINPUTSTREAM || FilterInputStream::instanceof(classId);
}

bool PushbackInputStream::checkOpen(Exception*& err) {
    if (in && buf)
        return true;
    // An error already pending is kept, so the first cause reaches the caller.
    if (!err)
        err = new IOException("Stream closed");
    return false;
}

int PushbackInputStream::read(Exception*& err) {
    if (err || !checkOpen(err))
        return 0;
    if (pos < bufSize)
        return buf[pos++];
    return in->read(err);
}

int PushbackInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    if (err || !checkOpen(err))
        return 0;
    if (length <= 0)
        return 0;
    int copied = 0;
    int waiting = bufSize - pos;
    if (waiting > 0) {
        copied = waiting < length ? waiting : length;
        // A null buffer still uses up the waiting bytes, but nothing is copied.
        if (buffer)
            std::memcpy(buffer + offset, buf + pos, static_cast<size_t>(copied));
        pos += copied;
        offset += copied;
        length -= copied;
    }
    if (length == 0)
        return copied;
    int n = in->read(buffer, offset, length, err);
    // Bytes already copied are reported before an end or failure of the inner stream; -1 comes
    // back only when there were none.
    if (n < 0 || err)
        return copied > 0 ? copied : -1;
    return copied + n;
}

int PushbackInputStream::read(unsigned char* buffer, int length, Exception*& err) {
    return read(buffer, 0, length, err);
}

void PushbackInputStream::unread(int b, Exception*& err) {
    if (!checkOpen(err))
        return;
    if (pos == 0) {
        err = new IOException("PushbackInputStream::unread : buffer overflow");
        return;
    }
    buf[--pos] = static_cast<unsigned char>(b);
}

void PushbackInputStream::unread(const unsigned char* buffer, int offset, int length, Exception*& err) {
    if (!checkOpen(err))
        return;
    if (length < 0)
        return;
    if (length > pos) {
        err = new IOException("PushbackInputStream::unread : buffer overflow");
        return;
    }
    // With pos 8 and length 3, pos becomes 5 and the bytes land at 5 to 7, so they are read again
    // in their original order.
    pos -= length;
    if (length > 0)
        std::memcpy(buf + pos, buffer + offset, static_cast<size_t>(length));
}

int PushbackInputStream::available(Exception*& err) {
    if (err || !checkOpen(err))
        return 0;
    int inner = in->available(err);
    if (err)
        return 0;
    return (bufSize - pos) + (inner > 0 ? inner : 0);
}

int64_t PushbackInputStream::skip(int64_t n, Exception*& err) {
    if (!checkOpen(err))
        return 0;
    MASSERT(n >= 0);
    if (n == 0)
        return 0;
    int64_t waiting = bufSize - pos;
    int64_t dropped = waiting < n ? waiting : n;
    pos += static_cast<int>(dropped);
    if (dropped == n)
        return dropped;
    // With 3 bytes waiting and n 5, the buffer gives up 3 and the inner stream is asked to skip 2.
    return dropped + in->skip(n - dropped, err);
}

void PushbackInputStream::close(Exception*& err) {
    if (!in || !buf)
        return;
    // A failed inner close returns before the buffer is freed, so the stream still counts as open
    // here and close can be called again.
    in->close(err);
    if (err)
        return;
    // The buffer is released once here; the destructor sees it gone.
    mbaseFree(buf);
    buf = nullptr;
    pos = bufSize;
}

bool PushbackInputStream::markSupported() {
    return false;
}
