// Input stream over a connected socket.
#include "mnet/SocketInputStream.h"

#include "mbase/IOException.h"
#include "mbase/Memory.h"
#include "mnet/Socket.h"

// Translates the socket's counts into stream results: a positive count passes through, while 0 and
// negative ones become -1, with err set only for the negative. Both bulk reads share eof, which is
// set by the end of data or a failure and never cleared, so a failure is reported once and later
// reads return -1 without touching the socket. close ends the whole connection, not just this
// direction.
SocketInputStream::SocketInputStream(Socket* s) : eof(false), socket(s) {}

// Call it directly after the failed receive, because it judges by the socket's last error.
Exception* SocketInputStream::readFailure() const {
    return new IOException(String(socket->timedOut() ? "read on socket timed out" : "read on socket failed"));
}

int SocketInputStream::read(unsigned char* buf, int off, int len, Exception*& err) {
    if (eof)
        return -1;
    // Asking for nothing receives nothing and is not the end of the data.
    if (len <= 0)
        return 0;
    int n = socket->socketRead(buf + off, len);
    if (n > 0)
        return n;
    eof = true;
    if (n < 0)
        err = readFailure();
    return -1;
}

int SocketInputStream::readScatter(unsigned char* buf, int off, int len, unsigned char* spare, int spareLen,
                                   Exception*& err) {
    if (eof)
        return -1;
    if (len <= 0 && spareLen <= 0)
        return 0;
    // Negative lengths become 0, so a caller with no room in buf can still receive into spare. A
    // result of 130 with len 100 means 30 bytes went to spare.
    int n = socket->socketReadScatter(buf + off, len > 0 ? len : 0, spare, spareLen > 0 ? spareLen : 0);
    if (n > 0)
        return n;
    eof = true;
    if (n < 0)
        err = readFailure();
    return -1;
}

int SocketInputStream::read(Exception*& err) {
    unsigned char b;
    int n = read(&b, 0, 1, err);
    // The byte is unsigned, so 0xFF returns 255 and stays distinct from -1.
    return n == 1 ? b : -1;
}

int SocketInputStream::available(Exception*& err) {
    return socket->socketAvailable();
}

int64_t SocketInputStream::skip(int64_t n, Exception*& err) {
    if (n <= 0)
        return n;
    // Skipping reads and discards. For n = 2500 the requests are at most 1024 bytes each; if the
    // data ends after 2000, the result is 2000.
    int size = n < 1024 ? static_cast<int>(n) : 1024;
    unsigned char* buf = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(size)));
    int64_t remaining = n;
    while (remaining > 0 && !err) {
        int want = remaining < size ? static_cast<int>(remaining) : size;
        int got = read(buf, 0, want, err);
        if (got < 0)
            break;
        remaining -= got;
    }
    mbaseFree(buf);
    return n - remaining;
}

void SocketInputStream::close(Exception*& err) {
    socket->socketClose();
}
