// Positioned, unbuffered access to one file; typed values are stored least significant byte first.
#pragma once

#include <cstdint>

#include "mbase/Object.h"

class String;
class File;

class RandomAccessFile : public Object {
public:
    enum { MODE_READ = 1, MODE_WRITE = 2, MODE_READWRITE = 3 };

    // Opens at once; a failure is logged and leaves length() at -1.
    RandomAccessFile(const String& path, int mode);
    // A null file opens nothing.
    RandomAccessFile(const File* file, int mode);
    ~RandomAccessFile() override;

    bool instanceof(int classId) const override;

    virtual void close();
    virtual bool writeInt(int v);
    virtual bool writeShort(int v);
    virtual bool write(int b);
    virtual bool write(const unsigned char* buffer, int length);
    virtual bool writeFloat(float v);
    // Double::doubleToLongBits of the value.
    virtual bool writeDouble(double v);
    virtual bool writeLong(int64_t v);
    // Bytes read, or -1 when none could be read (end of file or failure).
    virtual int read(unsigned char* buffer, int length);
    virtual bool readFully(unsigned char* buffer, int length);
    // The typed reads take missing bytes past the end of the file as 0.
    virtual int readInt();
    virtual int readShort();
    virtual int readByte();
    virtual float readFloat();
    virtual double readDouble();
    virtual int64_t readLong();
    virtual int readUnsignedByte();

    void pdOpen(const String& path, int mode);
    void seek(int64_t position);
    int64_t getFilePointer();
    // -1 when not open.
    int64_t length();
    // Cuts or extends the file; the position becomes the greater of the old one and newLength.
    void setLength(int64_t newLength);
    // False when the system reports that the data could not be made durable.
    bool flush();

private:
    struct Handle;
    bool readValue(unsigned char* bytes, int size);
    Handle* handle;
};
