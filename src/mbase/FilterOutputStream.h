// Output stream that passes everything to the stream it wraps; base of the data, buffered and print streams.
#pragma once

#include "mbase/OutputStream.h"

class FilterOutputStream : public OutputStream {
public:
    // ownsOut: delete out together with the filter.
    FilterOutputStream(OutputStream* out, bool ownsOut);
    ~FilterOutputStream() override;

    bool instanceof(int classId) const override;

    // Writes byte by byte through out's single-byte write.
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override;
    void write(const unsigned char* buffer, int length, Exception*& err) override;
    void write(int b, Exception*& err) override;
    void flush(Exception*& err) override;
    // Own flush, then out's close.
    void close(Exception*& err) override;
    // out's dispose, then deletes out whatever ownsOut says; the filter is then only to be deleted.
    void dispose(Exception*& err) override;

    OutputStream* getOut() const { return out; }

protected:
    OutputStream* out;
    bool ownsOut;
};
