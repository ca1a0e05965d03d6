// Read-only zip archive over minizip: entry lookup without case, whole-entry reads with CRC and password checks.
#pragma once

#include "mbase/Object.h"
#include "mzip/ZipEntry.h"

#include <string>

class Exception;
class File;
class InputStream;
class String;

class ZipFile : public Object {
public:
    static const int OPEN_READ = 1;
    // Largest uncompressed entry read into memory.
    static const int64_t MAX_ENTRY_SIZE = 64 * 1024 * 1024;

    ZipFile(const File* file, int mode, Exception*& err);
    // Opens path for reading whatever mode is given.
    ZipFile(const String& path, int mode, Exception*& err);
    ~ZipFile() override;

    bool instanceof(int classId) const override;

    void close(Exception*& err);
    // The current entry filled for name (valid until the next lookup), or null when there is none.
    ZipEntry* getEntry(const String& name, Exception*& err);
    // A new stream over the entry's uncompressed bytes, or null; password null means none.
    InputStream* getInputStream(const String& name, const String* password, Exception*& err);
    InputStream* getInputStream(ZipEntry* e, const String* password, Exception*& err);
    void ensureOpen(Exception*& err);

    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

private:
    void open(const File& file, int mode, Exception*& err);
    // The whole current entry (opened by minizip), or null when it comes back short or fails its CRC-32.
    unsigned char* readPlain(int size);
    // The whole current entry, opened raw, decrypted with password and inflated; null on any mismatch.
    unsigned char* readEncrypted(const ZipEntry& e, const std::string& password);

    ZipEntry entry;
    void* handle;  // minizip's archive handle
};
