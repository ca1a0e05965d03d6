// Block reads under a socket's byte-at-a-time readers.
#include "mnet/BlockInputStream.h"

#include <cstring>

#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mnet/SocketInputStream.h"

BlockInputStream::BlockInputStream(InputStream* in, int size)
    : FilterInputStream(in, true), socketIn(nullptr), block(nullptr), blockSize(size > 0 ? size : 1), count(0), pos(0) {
    block = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(blockSize)));
}

BlockInputStream::BlockInputStream(SocketInputStream* in, int size)
    : BlockInputStream(static_cast<InputStream*>(in), size) {
    // Set only by this constructor; a null socketIn makes read go through refill instead of
    // receiveAround.
    socketIn = in;
}

BlockInputStream::~BlockInputStream() {
    mbaseFree(block);
}

int BlockInputStream::receiveAround(unsigned char* buffer, int offset, int length, Exception*& err) {
    // Emptied before the receive, so a failure leaves no stale bytes waiting.
    pos = 0;
    count = 0;
    // n counts the bytes of both buffers together. With length 10 and n 50, the caller gets 10 and
    // the block holds the other 40, which count then records.
    int n = socketIn->readScatter(buffer, offset, length, block, blockSize, err);
    if (n <= 0 || err)
        return -1;
    if (n <= length)
        return n;
    count = n - length;
    return length;
}

bool BlockInputStream::refill(Exception*& err) {
    pos = 0;
    count = 0;
    int n = in->read(block, 0, blockSize, err);
    if (n <= 0 || err)
        return false;
    count = n;
    return true;
}

int BlockInputStream::fill(Exception*& err) {
    if (err)
        return 0;
    if (pos >= count && !refill(err))
        return 0;
    return count - pos;
}

int BlockInputStream::read(Exception*& err) {
    if (err)
        return -1;
    if (pos >= count && !refill(err))
        return -1;
    // The block holds unsigned bytes, so a data byte is 0 to 255 and cannot be mistaken for the -1
    // of an end or error.
    return block[pos++];
}

int BlockInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    if (err || length <= 0)
        return 0;
    if (pos >= count) {
        // A large request needs no copy through the block.
        if (length >= blockSize)
            return in->read(buffer, offset, length, err);
        // A null buffer means the bytes are dropped, so that case takes the refill path and only
        // moves pos.
        if (socketIn && buffer)
            return receiveAround(buffer, offset, length, err);
        if (!refill(err))
            return -1;
    }
    // Gives what is waiting and does not read again to complete the request: 30 waiting bytes
    // answer a request for 100 with 30.
    int n = count - pos < length ? count - pos : length;
    if (buffer)
        std::memcpy(buffer + offset, block + pos, static_cast<size_t>(n));
    pos += n;
    return n;
}

int BlockInputStream::available(Exception*& err) {
    // A negative answer from in counts as 0, so it cannot reduce the number of bytes waiting here.
    int inner = in->available(err);
    return (count - pos) + (inner > 0 ? inner : 0);
}

int64_t BlockInputStream::skip(int64_t n, Exception*& err) {
    if (n <= 0)
        return in->skip(n, err);
    int64_t waiting = count - pos;
    if (waiting >= n) {
        pos += static_cast<int>(n);
        return n;
    }
    // The block is used up before in skips the rest: with 40 waiting, a skip of 100 passes 60 on,
    // and the answer is 40 plus what in skipped.
    pos = count;
    return waiting + in->skip(n - waiting, err);
}

void BlockInputStream::close(Exception*& err) {
    // The waiting bytes are dropped first, so they cannot be read after the close even if closing
    // in fails.
    pos = count;
    in->close(err);
}

bool BlockInputStream::markSupported() {
    return false;
}
