// Input stream over a C stream of a device file.
#include "mbase/FileInputStream.h"

#include "mbase/IOException.h"
#include "mbase/String.h"
#include "platform/fs/FileSystem.h"

FileInputStream::FileInputStream(const String& path, Exception*& err) : file(nullptr) {
    open(path, err);
}

FileInputStream::FileInputStream(const MCHAR* path, Exception*& err) : file(nullptr) {
    open(String(path), err);
}

FileInputStream::FileInputStream() : file(nullptr) {}

FileInputStream::~FileInputStream() {
    Exception* err = nullptr;
    close(err);
    delete err;
}

bool FileInputStream::instanceof(int classId) const {
    return classId == OID_FILEINPUTSTREAM || InputStream::instanceof(classId);
}

void FileInputStream::open(const String& path, Exception*& err) {
    if (file) {
        close(err);
        if (err)
            return;
    }
    file = plat::openFile(path.c_str(), "rb");
    if (!file)
        err = new IOException("File not found.");
}

int FileInputStream::read(Exception*& err) {
    if (!file) {
        err = new IOException("FileInputStream::read : invalid file handle");
        return 0;
    }
    int c = std::fgetc(file);
    // The C runtime answers a failed read like the end of the file; only the error flag tells them apart.
    if (c == EOF && std::ferror(file))
        err = new IOException("File read error");
    return c;
}

int FileInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    if (!file) {
        err = new IOException("FileInputStream::read : invalid file handle");
        return 0;
    }
    if (length <= 0)
        return 0;
    // Without a buffer the bytes are read and dropped, as the base read does.
    if (!buffer)
        return InputStream::read(buffer, offset, length, err);
    size_t n = std::fread(buffer + offset, 1, static_cast<size_t>(length), file);
    if (n == static_cast<size_t>(length))
        return length;
    int result = n > 0 ? static_cast<int>(n) : -1;
    if (std::feof(file))
        return result;
    err = new IOException("File read error");
    return result;
}

void FileInputStream::close(Exception*& err) {
    if (!file)
        return;
    std::fclose(file);
    file = nullptr;
}

void FileInputStream::dispose(Exception*& err) {
    close(err);
}
