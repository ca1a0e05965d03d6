// Small user files whole: written through a temporary file and an atomic replace, read up to a bound.
#include "mbase/WholeFile.h"

#include <atomic>

#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileInputStream.h"
#include "mbase/FileOutputStream.h"
#include "mbase/IOException.h"
#include "mbase/String.h"
#include "platform/fs/FileSystem.h"

namespace {

// Writes of this process so far: with the process id they name each write's temporary file.
std::atomic<unsigned> writesMade{0};

// A new temporary file beside path, made for this write alone (for the user only); its name, or empty when none
// could be made.
String newTemporary(const String& path)
{
    constexpr int TRIES = 16;
    for (int i = 0; i < TRIES; ++i) {
        String name(path);
        name.append(u".").append(plat::processId()).append(u"-").append(static_cast<int>(++writesMade & 0x7FFFFFFF));
        name.append(u".tmp");
        // A name left by an earlier process of the same id is passed over.
        if (plat::createNewFile(name.c_str()) == 0)
            return name;
    }
    return String();
}

} // namespace

void WholeFile::write(const String& path, const std::function<void(OutputStream*, Exception*&)>& writer,
                      Exception*& err)
{
    // Each write has a temporary file of its own: two writers of one file each replace it whole.
    const String temporary = newTemporary(path);
    if (temporary.length() == 0) {
        err = new IOException(String(u"cannot make a temporary file for ") + path);
        return;
    }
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
    File(temporary).deleteFile();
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
