// Input stream that can take bytes back so that they are read again next.
#pragma once

#include "mbase/FilterInputStream.h"

class PushbackInputStream : public FilterInputStream {
public:
    // size > 0: the most bytes that can wait to be read again.
    PushbackInputStream(InputStream* in, bool ownsIn, int size);
    ~PushbackInputStream() override;

    bool instanceof(int classId) const override;

    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(unsigned char* buffer, int length, Exception*& err) override;
    int read(Exception*& err) override;
    void close(Exception*& err) override;
    int available(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;
    bool markSupported() override;

    // Pushes b back; "PushbackInputStream::unread : buffer overflow" when full.
    void unread(int b, Exception*& err);
    // Pushes length bytes back, to be read again in their order.
    void unread(const unsigned char* buffer, int offset, int length, Exception*& err);

protected:
    unsigned char* buf;
    int bufSize;
    int pos;

private:
    bool checkOpen(Exception*& err);
};
