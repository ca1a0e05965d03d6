// Root of the byte sources: reads (-1 at the end), skip, mark/reset and the chain release.
#pragma once

#include <cstdint>

#include "mbase/Object.h"

class Exception;

class InputStream : public Object {
public:
    InputStream() = default;
    ~InputStream() override = default;

    bool instanceof(int classId) const override;

    // Bytes read, or -1 at the end. Reads at least 1 byte when asked for any; 0 only for length 0
    // or when err already held an exception. A null buffer reads and drops the bytes.
    virtual int read(unsigned char* buffer, int offset, int length, Exception*& err);
    // The form above with offset 0.
    virtual int read(unsigned char* buffer, int length, Exception*& err);
    // The next byte 0 to 255, or -1 at the end.
    virtual int read(Exception*& err) = 0;
    virtual void close(Exception*& err);
    // Releases a whole chain: filters pass it down and delete the stream they wrap; file streams close.
    virtual void dispose(Exception*& err);
    virtual int available(Exception*& err);
    // Reads and drops up to n bytes (n >= 0); returns the number dropped.
    virtual int64_t skip(int64_t n, Exception*& err);
    virtual void mark(int readLimit);
    // Reports "mark/reset not supported".
    virtual void reset(Exception*& err);
    virtual bool markSupported();

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
};
