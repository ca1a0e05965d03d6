// Output stream that gathers small writes in a buffer of fixed size before passing them on.
#pragma once

#include "mbase/FilterOutputStream.h"

class BufferedOutputStream : public FilterOutputStream {
public:
    // Never owns out. Bytes not flushed when the stream is destroyed are lost.
    BufferedOutputStream(OutputStream* out, int size);
    ~BufferedOutputStream() override;

    bool instanceof(int classId) const override;

    using FilterOutputStream::write;
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override;
    void write(int b, Exception*& err) override;
    // Writes the waiting bytes, then flushes out; the waiting bytes are dropped even when the write fails.
    void flush(Exception*& err) override;

    // Bytes waiting in the buffer.
    virtual int getCount();

protected:
    unsigned char* buf;
    int bufSize;
    int count;
};
