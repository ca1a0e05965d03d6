// Small user files whole: written through a temporary file and an atomic replace, read up to a bound.
#include "mbase/WholeFile.h"

#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileInputStream.h"
#include "mbase/FileOutputStream.h"
#include "mbase/IOException.h"
#include "mbase/String.h"
#include "platform/fs/FileSystem.h"

void WholeFile::write(const String& path, const std::function<void(OutputStream*, Exception*&)>& writer,
                      Exception*& err)
{
    String temporary = path + u".tmp";
    File leftover(temporary);
    // A temporary file left by an interrupted write may carry other permissions: it is made anew.
    leftover.deleteFile();
    Exception* error = nullptr;
    FileOutputStream out(temporary, error);
    if (!error)
        writer(&out, error);
    if (!error)
        out.flush(error);
    Exception* closing = nullptr;
    if (out.isOpen())
        out.close(closing);
    if (!error)
        error = closing;
    else
        delete closing;
    if (!error && plat::replaceFile(temporary.c_str(), path.c_str()) != 0)
        error = new IOException(String(u"cannot replace ") + path);
    if (!error)
        return;
    leftover.deleteFile();
    err = error;
}

int WholeFile::readAtMost(const String& path, unsigned char* bytes, int capacity, Exception*& err)
{
    int count = 0;
    FileInputStream in(path, err);
    while (!err && count < capacity) {
        const int n = in.read(bytes, count, capacity - count, err);
        if (n <= 0)
            break;
        count += n;
    }
    Exception* closing = nullptr;
    in.close(closing);
    delete closing;
    return count;
}
