// Named input streams from the entries of a zip archive.
#include "mzip/ZipInputStreamDictionary.h"

#include "mbase/IOException.h"
#include "mzip/ZipFile.h"

// Opens the archive anew for each request, reads the named entry whole and closes the archive when
// open returns. The stream stays usable because its bytes are in memory.
ZipInputStreamDictionary::ZipInputStreamDictionary(const String& zipPath) : zip(zipPath) {}

ZipInputStreamDictionary::ZipInputStreamDictionary(const File& zipFile) : zip(zipFile) {}

ZipInputStreamDictionary::~ZipInputStreamDictionary() = default;

void ZipInputStreamDictionary::setPassword(const String& pw) {
    password = pw;
}

InputStream* ZipInputStreamDictionary::open(const String& name, Exception*& err) {
    ZipFile file(&zip, ZipFile::OPEN_READ, err);
    if (err)
        return nullptr;
    InputStream* in = file.getInputStream(name, password.length() >= 1 ? &password : nullptr, err);
    // A missing entry comes back as null without an error, so one is made here.
    if (!in && !err)
        err = new IOException(String("File ") + name + "not found in ZIP file " + zip.getPath() + ".");
    return in;
}
