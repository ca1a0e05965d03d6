// The typed-value stream of the map store: big-endian values, IEEE doubles and UTF-8 strings over data streams.
#pragma once

#include "mapengine/DataIO.h"

class DataInputStream;
class DataOutputStream;

// Strings are a signed 16-bit byte count and that many bytes of UTF-8 (one to three bytes per character).
// A string of more than 32767 UTF-8 bytes is refused when written, a negative count when read.
class StoreDataIO : public DataIO {
public:
    static constexpr int MAX_STRING_BYTES = 32767;

    // Either stream may be null (a stream only read or only written); neither is owned.
    StoreDataIO(DataInputStream* in, DataOutputStream* out);
    // Leaves both streams to their creator.
    ~StoreDataIO() override = default;

    bool isFinished() override;
    void open() override;
    void close() override;
    int readByte(Exception*& err) override;
    int readUnsignedByte(Exception*& err) override;
    int readShort(Exception*& err) override;
    int readInt(Exception*& err) override;
    // The 64-bit IEEE 754 pattern, high byte first.
    double readDouble(Exception*& err) override;
    // Returns the byte count; on an error out is left unchanged.
    int readString(String& out, Exception*& err) override;
    void writeString(const String& s, Exception*& err) override;
    void writeDouble(double d, Exception*& err) override;
    void writeInt(int v, Exception*& err) override;
    void writeShort(int v, Exception*& err) override;
    void writeByte(int v, Exception*& err) override;
    // Closes the output stream, which writes out what it holds first.
    void flush(Exception*& err) override;

private:
    // Reads exactly n bytes into bytes; an early end is the input's "EOF" error.
    bool readBytes(unsigned char* bytes, int n, Exception*& err);
    void writeBytes(const unsigned char* bytes, int n, Exception*& err);

    DataInputStream* in;
    DataOutputStream* out;
};
