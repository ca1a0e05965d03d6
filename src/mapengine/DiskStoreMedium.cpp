// Store files on the device's disk.
#include "mapengine/DiskStoreMedium.h"

#include "mapengine/StoreMediumFile.h"
#include "mbase/File.h"
#include "mbase/RandomAccessFile.h"
#include "mbase/String.h"
#include "platform/fs/FileSystem.h"

namespace {

// Adapts a RandomAccessFile to the positioned calls of a store file, and opens, deletes and
// folder-syncs such files by path. Each read and write seeks first, so calls need no order among
// themselves but share one file position. The adapter owns the file and deletes it with itself.
class DiskStoreFile : public StoreMediumFile {
public:
    explicit DiskStoreFile(RandomAccessFile* file) : file(file) {}
    ~DiskStoreFile() override { delete file; }

    int64_t length() override { return file->length(); }

    int read(int64_t position, unsigned char* buffer, int length) override {
        if (length <= 0)
            return 0;
        file->seek(position);
        int n = file->read(buffer, length);
        // The file's read gives -1 both at the end and on failure; at or past the end it is the end.
        if (n < 0 && position >= file->length())
            return 0;
        // Still negative when the read failed before the end, so a caller can tell failure from
        // the 0 of the end.
        return n;
    }

    bool write(int64_t position, const unsigned char* buffer, int length) override {
        file->seek(position);
        return file->write(buffer, length);
    }

    bool setLength(int64_t length) override {
        file->setLength(length);
        // The length is read back because it decides whether the change worked.
        return file->length() == length;
    }

    bool sync() override { return file->flush(); }

private:
    RandomAccessFile* file;
};

} // namespace

StoreMediumFile* DiskStoreMedium::open(const String& path, int mode, bool& created) {
    // Asked before the open, which may itself create the file.
    bool existed = File(path).exists();
    RandomAccessFile* file = new RandomAccessFile(path, mode);
    // A negative length means that the file did not open.
    if (file->length() < 0) {
        delete file;
        return nullptr;
    }
    created = !existed;
    return new DiskStoreFile(file);
}

bool DiskStoreMedium::remove(const String& path) {
    // A file that is already gone counts as removed.
    return !File(path).exists() || plat::deleteFile(path.c_str()) == 0;
}

bool DiskStoreMedium::syncFolder(const String& path) {
    return plat::syncParentFolder(path.c_str()) == 0;
}
