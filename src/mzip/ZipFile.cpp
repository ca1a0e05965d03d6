// Read-only zip archive over minizip.
#include "mzip/ZipFile.h"

#include "mbase/Assert.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/File.h"
#include "mbase/IOException.h"
#include "mbase/Mcs.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "platform/fs/DevicePath.h"

#include <cstring>
#include <string>
#include <unzip.h>

namespace {

// minizip's case sensitivity value for "compare without ASCII case" (0 would mean case-sensitive here).
const int CASE_INSENSITIVE = 2;
// The most a deflated stream can expand (about 1032 to 1), plus room for tiny entries.
const int64_t MAX_DEFLATE_RATIO = 1032;
const int64_t SMALL_ENTRY = 1024;

// One byte per character, '?' above 255.
std::string latin1(const String& text) {
    char* bytes = nullptr;
    mcsToLatin1New(bytes, text.c_str());
    std::string out(bytes);
    delete[] bytes;
    return out;
}

// Whether the sizes the directory claims can be true of the stored bytes, and fit in memory.
bool plausibleSize(const ZipEntry& e) {
    if (e.size < 0 || e.size > ZipFile::MAX_ENTRY_SIZE)
        return false;
    if (e.method == 0)
        return e.size <= e.csize;
    return e.size <= e.csize * MAX_DEFLATE_RATIO + SMALL_ENTRY;
}

}  // namespace

ZipFile::ZipFile(const File* file, int mode, Exception*& err) : handle(nullptr) {
    open(*file, mode, err);
}

ZipFile::ZipFile(const String& path, int mode, Exception*& err) : handle(nullptr) {
    open(File(path), OPEN_READ, err);
}

ZipFile::~ZipFile() {
    if (handle)
        unzClose(handle);
}

bool ZipFile::instanceof(int classId) const {
    return classId == OID_ZIPFILE || Object::instanceof(classId);
}

void ZipFile::open(const File& file, int mode, Exception*& err) {
    MASSERT(mode == OPEN_READ);
    const String& path = file.getPath();
    std::string host = plat::hostPath(path.c_str(), path.length());
    handle = unzOpen64(host.c_str());
    if (!handle)
        err = new IOException(String("ZipFile::ZipFile: file could not be opened."));
}

void ZipFile::ensureOpen(Exception*& err) {
    if (!handle)
        err = new IOException(String("File not open"));
}

void ZipFile::close(Exception*& err) {
    ensureOpen(err);
    if (err)
        return;
    unzClose(handle);
    handle = nullptr;
}

ZipEntry* ZipFile::getEntry(const String& name, Exception*& err) {
    ensureOpen(err);
    if (err)
        return nullptr;
    std::string bytes = latin1(name);
    for (char& c : bytes) {
        if (c == '\\')
            c = '/';
    }
    if (unzLocateFile(handle, bytes.c_str(), CASE_INSENSITIVE) != UNZ_OK)
        return nullptr;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return nullptr;
    // Both lengths are 16-bit fields of the directory record.
    unsigned char* extra = info.size_file_extra > 0 ? static_cast<unsigned char*>(mbaseMalloc(info.size_file_extra)) : nullptr;
    std::string comment(info.size_file_comment, '\0');
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, extra, info.size_file_extra, comment.empty() ? nullptr : &comment[0],
                                info.size_file_comment) != UNZ_OK) {
        mbaseFree(extra);
        return nullptr;
    }
    entry.name = name;
    entry.time = static_cast<int64_t>(info.dosDate & 0xFFFFFFFFu);
    entry.crc = static_cast<int64_t>(info.crc & 0xFFFFFFFFu);
    entry.size = static_cast<int64_t>(info.uncompressed_size);
    entry.csize = static_cast<int64_t>(info.compressed_size);
    entry.method = static_cast<int>(info.compression_method);
    entry.flag = static_cast<int>(info.flag);
    entry.version = static_cast<int>(info.version);
    mbaseFree(entry.extra);
    entry.extra = extra;
    entry.extraLength = static_cast<int>(info.size_file_extra);
    entry.comment.clear();
    for (unsigned char c : comment)
        entry.comment.append(static_cast<MCHAR>(c));
    return &entry;
}

InputStream* ZipFile::getInputStream(ZipEntry* e, const String* password, Exception*& err) {
    return getInputStream(String(e->name), password, err);
}

InputStream* ZipFile::getInputStream(const String& name, const String* password, Exception*& err) {
    ensureOpen(err);
    if (err)
        return nullptr;
    ZipEntry* e = getEntry(name, err);
    if (err || !e)
        return nullptr;
    std::string pw = password ? latin1(*password) : std::string();
    if (unzOpenCurrentFilePassword(handle, password ? pw.c_str() : nullptr) != UNZ_OK) {
        err = new IOException(String("ZipFile::getInputStream: open error"));
        return nullptr;
    }
    const char* refusal = nullptr;
    if ((e->flag & 1) && !password)
        refusal = "ZipFile::getInputStream: password needed";
    else if (!(e->flag & 1) && password)
        refusal = "ZipFile::getInputStream: password NOT needed";
    else if (!plausibleSize(*e))
        refusal = "ZipFile::getInputStream: entry too large";
    if (refusal) {
        unzCloseCurrentFile(handle);
        err = new IOException(String(refusal));
        return nullptr;
    }
    int size = static_cast<int>(e->size);
    unsigned char* buf = static_cast<unsigned char*>(mbaseMalloc(size > 0 ? static_cast<size_t>(size) : 1));
    int got = size > 0 ? unzReadCurrentFile(handle, buf, static_cast<unsigned>(size)) : 0;
    // The close compares the CRC-32 only when the whole entry was read, so a short read is checked here.
    int closed = unzCloseCurrentFile(handle);
    if (closed != UNZ_OK || got != size) {
        mbaseFree(buf);
        err = new IOException(String("ZipFile::getInputStream: CRC error"));
        return nullptr;
    }
    return new ByteArrayInputStream(buf, size, true);
}
