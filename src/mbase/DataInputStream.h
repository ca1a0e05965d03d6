// Input stream of big-endian typed values.
#pragma once

#include "mbase/FilterInputStream.h"

class DataInputStream : public FilterInputStream {
public:
    DataInputStream(InputStream* in, bool ownsIn);

    bool instanceof(int classId) const override;

    using FilterInputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(unsigned char* buffer, int length, Exception*& err) override;

    // The typed reads return -1 (all ones) when the stream ends inside the value; an end that
    // cuts a value of more than one byte is also reported through err as an EOFException.
    int readByte(Exception*& err);
    int readShort(Exception*& err);
    int readInt(Exception*& err);
    // Double::longBitsToDouble of the 64 bits, high half first.
    double readDouble(Exception*& err);
    // Reads exactly length bytes; a premature end reports an IOException "EOF".
    void readFully(unsigned char* buffer, int offset, int length, Exception*& err);
    void readFully(unsigned char* buffer, int length, Exception*& err);
};
