// Input stream over a byte array in memory.
#pragma once

#include "mbase/InputStream.h"

class ByteArrayInputStream : public InputStream {
public:
    // ownsBuf: free buffer (made with the global allocator) with the stream.
    ByteArrayInputStream(const unsigned char* buffer, int length, bool ownsBuf);
    ByteArrayInputStream(const unsigned char* buffer, int offset, int length, bool ownsBuf);
    ~ByteArrayInputStream() override;

    using InputStream::read;
    using InputStream::skip;
    using InputStream::available;
    using InputStream::reset;
    // Neither read looks at err.
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(Exception*& err) override;

    // These three take no err and do not replace the inherited forms: through an InputStream
    // pointer the stream answers 0 available, skips by reading and cannot reset.
    virtual int64_t skip(int64_t n);
    virtual int available();
    // Back to the start of the array.
    virtual void reset();

protected:
    const unsigned char* buf;
    int pos;
    int count;
    bool ownsBuf;
};
