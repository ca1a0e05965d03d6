// Input stream that passes everything to the stream it wraps; base of the data, buffered and pushback streams.
#pragma once

#include "mbase/InputStream.h"

class FilterInputStream : public InputStream {
public:
    // ownsIn: delete in together with the filter.
    FilterInputStream(InputStream* in, bool ownsIn);
    ~FilterInputStream() override;

    bool instanceof(int classId) const override;

    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    // The filter's own buffer read with offset 0.
    int read(unsigned char* buffer, int length, Exception*& err) override;
    int read(Exception*& err) override;
    // Closes in; in stays set.
    void close(Exception*& err) override;
    // in's dispose, then deletes in whatever ownsIn says; the filter is then only to be deleted.
    void dispose(Exception*& err) override;
    int available(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;
    void mark(int readLimit) override;
    void reset(Exception*& err) override;
    bool markSupported() override;

    InputStream* getIn() const { return in; }

protected:
    InputStream* in;
    bool ownsIn;
};
