// Input stream that reads a socket's stream in blocks but hands out only what one receive gave, never waiting to fill.
#pragma once

#include "mbase/FilterInputStream.h"

#include <cstdint>

class SocketInputStream;

class BlockInputStream : public FilterInputStream {
public:
    // in is owned; size: the block read from in at a time (requests of at least size bytes go straight to in).
    BlockInputStream(InputStream* in, int size);
    // The same over a socket: a smaller request that finds no bytes waiting is received straight into the caller's
    // buffer, whatever came after it into the block, in one receive.
    BlockInputStream(SocketInputStream* in, int size);
    ~BlockInputStream() override;

    using FilterInputStream::read;
    // The bytes waiting, or else what one read of in gives: a reader of a peer that waits for an answer is never
    // kept waiting for bytes that are not coming.
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(Exception*& err) override;
    int available(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;
    // Drops the waiting bytes and closes in.
    void close(Exception*& err) override;
    bool markSupported() override;

    // For a reader that scans bytes in place: fill, then waiting, then taken for what it used.
    // When no bytes wait, one read of in into the block; answers the bytes then waiting (0 at in's end or on an error).
    int fill(Exception*& err);
    // The waiting bytes (n of them), valid until the next call on this stream.
    const unsigned char* waiting(int& n) const {
        n = count - pos;
        return block + pos;
    }
    // The first n waiting bytes count as read.
    void taken(int n) { pos += n < count - pos ? n : count - pos; }

    BlockInputStream(const BlockInputStream&) = delete;
    BlockInputStream& operator=(const BlockInputStream&) = delete;

private:
    // One read of in into the empty block; false at in's end or on an error.
    bool refill(Exception*& err);
    // With the block empty: one receive of length bytes into buffer and what follows them into the block; answers
    // the count handed to buffer, or -1 at the end or on an error.
    int receiveAround(unsigned char* buffer, int offset, int length, Exception*& err);

    // in when it is a socket's stream, else null.
    SocketInputStream* socketIn;
    unsigned char* block;
    int blockSize;
    int count;
    int pos;
};
