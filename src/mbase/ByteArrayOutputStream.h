// Output stream into a growing byte buffer in memory.
#pragma once

#include "mbase/OutputStream.h"

class ByteArrayOutputStream : public OutputStream {
public:
    ByteArrayOutputStream();
    explicit ByteArrayOutputStream(int initialCapacity);
    ~ByteArrayOutputStream() override;

    using OutputStream::write;
    // Neither write looks at or sets err.
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override;
    void write(int b, Exception*& err) override;

    // Writes the bytes so far to out with its buffer write.
    virtual void writeTo(OutputStream* out, Exception*& err);
    // Empties the stream; the buffer stays.
    virtual void reset();
    // Copies the bytes into dest, or into a new buffer (global allocator, owned by the caller) when dest is null.
    virtual unsigned char* toByteArray(unsigned char* dest);
    // The internal buffer, still owned by the stream.
    virtual unsigned char* getBuffer();
    // Hands the internal buffer to the caller (who frees it with mbaseFree) and leaves the stream empty.
    virtual unsigned char* detachBuffer();
    virtual int size();

protected:
    unsigned char* buf;
    int count;
    int capacity;

private:
    void ensureRoom(int needed);
};
