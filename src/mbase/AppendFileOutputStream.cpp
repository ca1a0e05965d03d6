// Log sink over a file that is emptied at start; the buffered bytes are appended at each flush.
#include "mbase/AppendFileOutputStream.h"

#include <cstdio>

#include "platform/fs/FileSystem.h"

AppendFileOutputStream::AppendFileOutputStream(const String& path) : path(path) {
    FILE* file = plat::openFile(this->path.c_str(), "wb");
    if (file) fclose(file);
}

void AppendFileOutputStream::write(int b, Exception*& err) {
    if (count == static_cast<int>(sizeof buffer)) flush(err);
    buffer[count++] = static_cast<unsigned char>(b);
}

void AppendFileOutputStream::flush(Exception*&) {
    lock.lock();
    FILE* file = plat::openFile(path.c_str(), "ab");
    if (file) {
        fwrite(buffer, 1, static_cast<size_t>(count), file);
        fclose(file);
    }
    // Without the file the bytes are dropped.
    count = 0;
    lock.unlock();
}

void AppendFileOutputStream::close(Exception*& err) { flush(err); }
