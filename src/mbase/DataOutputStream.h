// Output stream of big-endian typed values that counts the bytes written.
#pragma once

#include <cstdint>

#include "mbase/FilterOutputStream.h"

class DataOutputStream : public FilterOutputStream {
public:
    DataOutputStream(OutputStream* out, bool ownsOut);

    bool instanceof(int classId) const override;

    using FilterOutputStream::write;
    // Passes the whole buffer to out's buffer write; counts length when no error came back.
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override;
    void write(int b, Exception*& err) override;
    void flush(Exception*& err) override;

    void writeByte(int v, Exception*& err);
    void writeShort(int v, Exception*& err);
    void writeInt(int v, Exception*& err);
    // The 64-bit pattern of Double::doubleToLongBits, high half first.
    void writeDouble(double v, Exception*& err);

    // Bytes written without a reported error.
    int size() const { return written; }

protected:
    int written;

private:
    void writeBigEndian(uint32_t v, int size, Exception*& err);
};
