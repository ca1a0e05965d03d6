// Input stream that inflates the compressed bytes of the stream it wraps through a caller-made Inflater.
#pragma once

#include "mbase/FilterInputStream.h"

#include <cstdint>

class Inflater;

class InflaterInputStream : public FilterInputStream {
public:
    // in and inf stay the caller's; size is the input buffer size (at least 1).
    InflaterInputStream(InputStream* in, Inflater* inf, int size);
    // The stream must have been closed.
    ~InflaterInputStream() override;

    bool instanceof(int classId) const override;

    using FilterInputStream::read;
    // Decompressed bytes, or -1 at the end of the compressed stream; 0 for a length of 0 or less.
    int read(unsigned char* buf, int off, int len, Exception*& err) override;
    int read(Exception*& err) override;
    void close(Exception*& err) override;
    // 0 after the end was reached, otherwise 1.
    int available(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;

private:
    void fill(Exception*& err);
    void ensureOpen(Exception*& err);

    Inflater* inf;
    unsigned char* buf;
    int bufSize;
    int len;
    bool closed;
    bool reachEOF;
};
