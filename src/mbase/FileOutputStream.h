// Output stream into a file of the device; new files are readable by the user only.
#pragma once

#include <cstdio>

#include "mbase/OutputStream.h"
#include "platform/PlatformTypes.h"

class String;

class FileOutputStream : public OutputStream {
public:
    // Opens path at once (see open); a failure is reported through err and leaves the stream closed.
    FileOutputStream(const String& path, Exception*& err, bool update = false);
    FileOutputStream(const MCHAR* path, Exception*& err, bool update = false);
    // Closes when open; a failure of that close is dropped.
    ~FileOutputStream() override;

    bool instanceof(int classId) const override;

    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override;
    void write(const unsigned char* buffer, int length, Exception*& err) override;
    void write(int b, Exception*& err) override;
    // Flushes the file's buffer when open.
    // Reports "cannot write to file" when the buffered bytes cannot go out.
    void flush(Exception*& err) override;
    // Reports "cannot close file" when not open, when the close fails or when an earlier flush lost bytes;
    // closed afterwards in any case.
    void close(Exception*& err) override;

    // Creates the file or cuts it to length 0; update also permits reading.
    virtual void open(const String& path, Exception*& err, bool update);

    bool isOpen() const { return file != nullptr; }

protected:
    FILE* file;
};
