// Bounded reading of settings files and keeping an unusable one aside.
#include "mbase/SettingsFile.h"

#include "mbase/ByteArrayInputStream.h"
#include "mbase/File.h"
#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/Memory.h"
#include "mbase/Properties.h"
#include "mbase/String.h"

void SettingsFile::load(Properties& table, InputStream* in, Exception*& err, bool* oversized) {
    if (oversized)
        *oversized = false;
    if (err || !in)
        return;
    // One byte past the bound tells a text that is too long.
    const int capacity = MAX_BYTES + 1;
    unsigned char* bytes = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(capacity)));
    int size = 0;
    while (size < capacity) {
        int n = in->read(bytes, size, capacity - size, err);
        // A file stream answers 0, not -1, at the end of a file.
        if (n <= 0 || err)
            break;
        size += n;
    }
    if (!err && size > MAX_BYTES) {
        err = new IOException(String("settings file larger than ") + MAX_BYTES + " bytes");
        if (oversized)
            *oversized = true;
    }
    if (err) {
        mbaseFree(bytes);
        return;
    }
    ByteArrayInputStream text(bytes, size, true);
    table.load(&text, err);
}

bool SettingsFile::setAside(const String& path) {
    const File aside(path + ".bad");
    aside.deleteFile();
    return File(path).renameTo(aside);
}
