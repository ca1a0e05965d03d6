// Input stream that reads the stream it wraps in blocks of a fixed size.
#pragma once

#include "mbase/FilterInputStream.h"

class BufferedInputStream : public FilterInputStream {
public:
    BufferedInputStream(InputStream* in, bool ownsIn, int size);
    ~BufferedInputStream() override;

    bool instanceof(int classId) const override;

    using FilterInputStream::read;
    // Goes on refilling until the request is met, in has no more or in reported an error.
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(Exception*& err) override;
    // Buffered bytes count and are skipped first.
    int available(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;

protected:
    unsigned char* buf;
    int bufSize;
    int count;
    int pos;

private:
    void refill(Exception*& err);
};
