// Output stream into a C stream of a device file.
#include "mbase/FileOutputStream.h"

#include "mbase/IOException.h"
#include "mbase/String.h"
#include "platform/fs/FileSystem.h"

FileOutputStream::FileOutputStream(const String& path, Exception*& err, bool update) : file(nullptr) {
    open(path, err, update);
}

FileOutputStream::FileOutputStream(const MCHAR* path, Exception*& err, bool update) : file(nullptr) {
    open(String(path), err, update);
}

FileOutputStream::~FileOutputStream() {
    if (!file)
        return;
    Exception* err = nullptr;
    close(err);
    delete err;
}

bool FileOutputStream::instanceof(int classId) const {
    return classId == OID_FILEOUTPUTSTREAM || OutputStream::instanceof(classId);
}

void FileOutputStream::open(const String& path, Exception*& err, bool update) {
    // A stream opened before is not leaked by a second open.
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    file = plat::openFile(path.c_str(), update ? "wb+" : "wb");
    if (!file)
        err = new IOException("cannot open file");
}

void FileOutputStream::write(const unsigned char* buffer, int offset, int length, Exception*& err) {
    if (!file) {
        err = new IOException("file not opened");
        return;
    }
    if (length <= 0)
        return;
    if (std::fwrite(buffer + offset, 1, static_cast<size_t>(length), file) < static_cast<size_t>(length))
        err = new IOException("cannot write to file");
}

void FileOutputStream::write(const unsigned char* buffer, int length, Exception*& err) {
    write(buffer, 0, length, err);
}

void FileOutputStream::write(int b, Exception*& err) {
    unsigned char byte = static_cast<unsigned char>(b);
    write(&byte, 0, 1, err);
}

void FileOutputStream::flush(Exception*& err) {
    if (!file)
        return;
    // Buffered bytes that cannot go out are lost; the C runtime drops them and would close without a word.
    if (std::fflush(file) != 0)
        err = new IOException("cannot write to file");
}

void FileOutputStream::close(Exception*& err) {
    if (!file) {
        err = new IOException("cannot close file");
        return;
    }
    // A write that failed before (in a flush) leaves the error flag set: the file is not whole.
    bool failedBefore = std::ferror(file) != 0;
    int rc = std::fclose(file);
    file = nullptr;
    if (rc != 0 || failedBefore)
        err = new IOException("cannot close file");
}
