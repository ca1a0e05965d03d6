// Fuzzing helper: an input stream over a byte array that hands out at most a set number of bytes per read, and
// at its end either ends or fails, as a socket or a file cut short would.
#pragma once

#include <cstring>

#include "mbase/IOException.h"
#include "mbase/InputStream.h"

class PiecesInputStream : public InputStream {
public:
    // piece >= 1: the most one read hands out; failAtEnd: the end is a read error instead of -1.
    PiecesInputStream(const unsigned char* data, int size, int piece, bool failAtEnd)
        : data(data), size(size), piece(piece > 0 ? piece : 1), failAtEnd(failAtEnd) {}

    using InputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override {
        if (length <= 0)
            return 0;
        if (pos >= size) {
            if (failAtEnd && !err)
                err = new IOException(String("read on socket failed"));
            return -1;
        }
        int n = size - pos;
        if (n > piece)
            n = piece;
        if (n > length)
            n = length;
        if (buffer)
            std::memcpy(buffer + offset, data + pos, static_cast<size_t>(n));
        pos += n;
        return n;
    }
    int read(Exception*& err) override {
        unsigned char b;
        return read(&b, 0, 1, err) == 1 ? b : -1;
    }

private:
    const unsigned char* data;
    int size;
    int piece;
    bool failAtEnd;
    int pos = 0;
};
