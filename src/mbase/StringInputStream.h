// Input stream over a copy of a text: each character gives the low 8 bits of its code.
#pragma once

#include "mbase/InputStream.h"
#include "mbase/String.h"

class StringInputStream : public InputStream {
public:
    explicit StringInputStream(const String& text);

    bool instanceof(int classId) const override;

    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(unsigned char* buffer, int length, Exception*& err) override;
    int read(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;
    // Back to the start; never fails.
    void reset(Exception*& err) override;

    using InputStream::available;
    int available() const { return count - pos; }

protected:
    String text;
    int pos;
    int count;
};
