// Input stream from a file of the device.
#pragma once

#include <cstdio>

#include "mbase/InputStream.h"
#include "platform/PlatformTypes.h"

class String;

class FileInputStream : public InputStream {
public:
    // Opens path at once; a missing file reports "File not found." and leaves the stream closed.
    FileInputStream(const String& path, Exception*& err);
    FileInputStream(const MCHAR* path, Exception*& err);
    // Not open.
    FileInputStream();
    ~FileInputStream() override;

    bool instanceof(int classId) const override;

    using InputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(Exception*& err) override;
    // Never reports.
    void close(Exception*& err) override;
    // Closes the file.
    void dispose(Exception*& err) override;

    // Closes a file already open first.
    void open(const String& path, Exception*& err);

    bool isOpen() const { return file != nullptr; }

protected:
    FILE* file;
};
