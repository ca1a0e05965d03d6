// Log sink that buffers bytes and appends them to its file on each flush.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"

class AppendFileOutputStream : public OutputStream {
public:
    // Creates or empties the file at path.
    explicit AppendFileOutputStream(const String& path);
    // Does not flush (the log flushes before).
    ~AppendFileOutputStream() override = default;

    // Flushes first when the buffer is full; takes no lock (the log holds the global lock).
    void write(int b, Exception*& err) override;
    // Appends the buffered bytes to the file; they are dropped when it cannot be opened.
    void flush(Exception*& err) override;
    void close(Exception*& err) override;
    void dispose(Exception*& err) override {}

private:
    unsigned char buffer[1024];
    int count = 0;
    Mutex lock;
    String path;
};
