// Root of the byte sinks: buffer and single-byte writes, flush, close and the chain release.
#pragma once

#include "mbase/Object.h"

class Exception;

class OutputStream : public Object {
public:
    OutputStream() = default;
    ~OutputStream() override = default;

    bool instanceof(int classId) const override;

    // Writes each byte with the single-byte write; stops after the first byte that leaves err set.
    virtual void write(const unsigned char* buffer, int offset, int length, Exception*& err);
    // The form above with offset 0 (through the virtual form, so overrides apply).
    virtual void write(const unsigned char* buffer, int length, Exception*& err);
    // Writes the low 8 bits of b.
    virtual void write(int b, Exception*& err) = 0;
    virtual void flush(Exception*& err);
    virtual void close(Exception*& err);
    // Releases a whole chain: filters pass it down, then delete the stream they wrap.
    virtual void dispose(Exception*& err);

    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
};
