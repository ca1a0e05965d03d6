// The typed-value stream that records and map headers are read from and written to, whatever carries the bytes.
#pragma once

#include <cstdint>

#include "mbase/Object.h"

class Exception;
class String;

// Every read and write takes a trailing error slot: with an error already there it does nothing and returns 0;
// a failing operation stores a new exception there and returns 0. Integers are big-endian on every stream;
// strings and doubles have the encoding of the concrete stream.
//
// A stream may expose a read window and a write window (bytes it already holds, room it already has). The
// inline next... and put... forms use a window when it is large enough and otherwise call the virtual
// operation, so they always give the same result as the virtual forms; record codecs use them to avoid a call
// per field. A stream without windows leaves them empty.
class DataIO : public Object {
public:
    static constexpr int OID_DATAIO = 205;

    DataIO() = default;
    ~DataIO() override = default;

    bool instanceof(int classId) const override;

    // True when no background work of the stream runs any more (it may be deleted).
    virtual bool isFinished() = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    // Message framing; nothing by default.
    virtual void beginRead(Exception*& err);
    virtual void beginWrite(Exception*& err);
    virtual void endRead(Exception*& err);
    virtual void endWrite(Exception*& err);
    // -128 to 127.
    virtual int readByte(Exception*& err) = 0;
    // 0 to 255.
    virtual int readUnsignedByte(Exception*& err) = 0;
    // -32768 to 32767.
    virtual int readShort(Exception*& err) = 0;
    virtual int readInt(Exception*& err) = 0;
    virtual double readDouble(Exception*& err) = 0;
    // Replaces out's text with the next string; returns its length in the stream's own unit.
    virtual int readString(String& out, Exception*& err) = 0;
    virtual void writeString(const String& s, Exception*& err) = 0;
    virtual void writeDouble(double d, Exception*& err) = 0;
    virtual void writeInt(int v, Exception*& err) = 0;
    // The low 16 bits.
    virtual void writeShort(int v, Exception*& err) = 0;
    // The low 8 bits.
    virtual void writeByte(int v, Exception*& err) = 0;
    virtual void flush(Exception*& err) = 0;

    int nextByte(Exception*& err) {
        if (readEnd - readCursor >= 1 && !err)
            return static_cast<signed char>(*readCursor++);
        return readByte(err);
    }
    int nextUnsignedByte(Exception*& err) {
        if (readEnd - readCursor >= 1 && !err)
            return *readCursor++;
        return readUnsignedByte(err);
    }
    int nextShort(Exception*& err) {
        if (readEnd - readCursor >= 2 && !err) {
            int v = static_cast<int16_t>((readCursor[0] << 8) | readCursor[1]);
            readCursor += 2;
            return v;
        }
        return readShort(err);
    }
    int nextInt(Exception*& err) {
        if (readEnd - readCursor >= 4 && !err) {
            uint32_t v = (uint32_t(readCursor[0]) << 24) | (uint32_t(readCursor[1]) << 16) |
                         (uint32_t(readCursor[2]) << 8) | readCursor[3];
            readCursor += 4;
            return static_cast<int32_t>(v);
        }
        return readInt(err);
    }
    void putByte(int v, Exception*& err) {
        if (writeEnd - writeCursor >= 1 && !err) {
            *writeCursor++ = static_cast<unsigned char>(v);
            return;
        }
        writeByte(v, err);
    }
    void putShort(int v, Exception*& err) {
        if (writeEnd - writeCursor >= 2 && !err) {
            writeCursor[0] = static_cast<unsigned char>(v >> 8);
            writeCursor[1] = static_cast<unsigned char>(v);
            writeCursor += 2;
            return;
        }
        writeShort(v, err);
    }
    void putInt(int v, Exception*& err) {
        if (writeEnd - writeCursor >= 4 && !err) {
            uint32_t u = static_cast<uint32_t>(v);
            writeCursor[0] = static_cast<unsigned char>(u >> 24);
            writeCursor[1] = static_cast<unsigned char>(u >> 16);
            writeCursor[2] = static_cast<unsigned char>(u >> 8);
            writeCursor[3] = static_cast<unsigned char>(u);
            writeCursor += 4;
            return;
        }
        writeInt(v, err);
    }

    // n bytes straight from the read window (which moves past them), or null when it holds fewer.
    const unsigned char* takeReadWindow(int n) {
        if (readEnd - readCursor < n)
            return nullptr;
        const unsigned char* p = readCursor;
        readCursor += n;
        return p;
    }
    // Room for n bytes straight in the write window (counted as written), or null when it has less.
    unsigned char* takeWriteWindow(int n) {
        if (writeEnd - writeCursor < n)
            return nullptr;
        unsigned char* p = writeCursor;
        writeCursor += n;
        return p;
    }

    DataIO(const DataIO&) = delete;
    DataIO& operator=(const DataIO&) = delete;

protected:
    // Bytes held for reading: [readCursor, readEnd). Room held for writing: [writeCursor, writeEnd).
    const unsigned char* readCursor = nullptr;
    const unsigned char* readEnd = nullptr;
    unsigned char* writeCursor = nullptr;
    unsigned char* writeEnd = nullptr;
};
