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
#include <zlib.h>

// The traditional zip decryption of minizip's own header; it predates C++17.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wregister"
#include <crypt.h>
#pragma GCC diagnostic pop
#undef CRC32

namespace {

// minizip's case sensitivity value for "compare without ASCII case" (0 would mean case-sensitive here).
const int CASE_INSENSITIVE = 2;
// The most a deflated stream can expand (about 1032 to 1), plus room for tiny entries.
const int64_t MAX_DEFLATE_RATIO = 1032;
// Added on top of the ratio: a deflated payload of 10 bytes may claim up to 10 * 1032 + 1024 =
// 11344 bytes.
const int64_t SMALL_ENTRY = 1024;

// The header that starts the data of an encrypted entry.
const int ENCRYPTION_HEADER = 12;

// Whether the sizes the directory claims can be true of the stored bytes, and fit in memory.
bool plausibleSize(const ZipEntry& e, bool encrypted) {
    // The encryption header counts in csize but carries no entry data: a csize of 112 leaves a
    // payload of 100, and one below 12 turns negative and is refused.
    int64_t payload = e.csize - (encrypted ? ENCRYPTION_HEADER : 0);
    if (e.size < 0 || e.size > ZipFile::MAX_ENTRY_SIZE || payload < 0 || payload > ZipFile::MAX_ENTRY_SIZE + ENCRYPTION_HEADER)
        return false;
    // Stored data does not expand, so the payload itself is the limit.
    if (e.method == 0)
        return e.size <= payload;
    return e.size <= payload * MAX_DEFLATE_RATIO + SMALL_ENTRY;
}

}  // namespace

// When opening fails, err is set and handle stays null, so later calls on the object report "File
// not open" through ensureOpen.
ZipFile::ZipFile(const File* file, int mode, Exception*& err) : handle(nullptr) {
    open(*file, mode, err);
}

ZipFile::ZipFile(const String& path, int mode, Exception*& err) : handle(nullptr) {
    open(File(path), OPEN_READ, err);
}

// Closes the archive if close was not called; close nulls handle, so it is not released twice.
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

// A second close is an error, not a no-op: the first one nulled handle, so ensureOpen fails.
void ZipFile::close(Exception*& err) {
    ensureOpen(err);
    if (err)
        return;
    unzClose(handle);
    handle = nullptr;
}

// Leaves minizip positioned on the entry found, which getInputStream relies on when it opens the
// current file. The result points to the one member entry, refilled by each successful lookup. A
// name that is not found gives null without setting err.
ZipEntry* ZipFile::getEntry(const String& name, Exception*& err) {
    ensureOpen(err);
    if (err)
        return nullptr;
    std::string bytes = mcsToLatin1String(name.c_str());
    // Names inside a zip use forward slashes, so a\b.txt is looked up as a/b.txt.
    for (char& c : bytes) {
        if (c == '\\')
            c = '/';
    }
    if (unzLocateFile(handle, bytes.c_str(), CASE_INSENSITIVE) != UNZ_OK)
        return nullptr;
    unz_file_info64 info;
    // The first query only learns the lengths of the extra field and the comment; the second one
    // fills the buffers allocated from them.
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
    // The previous lookup's block is released only after both queries succeeded, so a failed
    // lookup leaves entry as it was.
    mbaseFree(entry.extra);
    entry.extra = extra;
    entry.extraLength = static_cast<int>(info.size_file_extra);
    entry.comment.clear();
    // Going through unsigned char keeps high bytes positive: 0xE9 becomes character 0xE9 and is
    // not sign-extended.
    for (unsigned char c : comment)
        entry.comment.append(static_cast<MCHAR>(c));
    return &entry;
}

InputStream* ZipFile::getInputStream(ZipEntry* e, const String* password, Exception*& err) {
    // The name is copied first because e may be the member entry itself, whose name getEntry
    // assigns during the lookup.
    return getInputStream(String(e->name), password, err);
}

// Looks up the entry, checks it and reads it whole into memory, so the archive need not stay open
// for the returned stream. Null without err means that getEntry found nothing.
InputStream* ZipFile::getInputStream(const String& name, const String* password, Exception*& err) {
    ensureOpen(err);
    if (err)
        return nullptr;
    ZipEntry* e = getEntry(name, err);
    if (err || !e)
        return nullptr;
    bool encrypted = (e->flag & 1) != 0;
    // An encrypted entry is opened raw and decrypted here: this minizip build reads no encrypted data.
    int method = 0;
    int level = 0;
    int opened = encrypted ? unzOpenCurrentFile3(handle, &method, &level, 1, nullptr) : unzOpenCurrentFile(handle);
    // Other methods would come back raw, still compressed, as if they were stored.
    if (opened != UNZ_OK || (e->method != 0 && e->method != 8)) {
        if (opened == UNZ_OK)
            unzCloseCurrentFile(handle);
        err = new IOException(String("ZipFile::getInputStream: open error"));
        return nullptr;
    }
    // The entry is already open at this point, so a refusal has to close it again. The first
    // condition that applies gives the message.
    const char* refusal = nullptr;
    if (encrypted && !password)
        refusal = "ZipFile::getInputStream: password needed";
    else if (!encrypted && password)
        refusal = "ZipFile::getInputStream: password NOT needed";
    else if (!plausibleSize(*e, encrypted))
        refusal = "ZipFile::getInputStream: entry too large";
    if (refusal) {
        unzCloseCurrentFile(handle);
        err = new IOException(String(refusal));
        return nullptr;
    }
    // plausibleSize has capped the size at MAX_ENTRY_SIZE, so the cast to int loses nothing.
    int size = static_cast<int>(e->size);
    unsigned char* buf = encrypted ? readEncrypted(*e, mcsToLatin1String(password->c_str())) : readPlain(size);
    if (!buf) {
        err = new IOException(String("ZipFile::getInputStream: CRC error"));
        return nullptr;
    }
    return new ByteArrayInputStream(buf, size, true);
}

// Expects the current file to be open and closes it on success and failure alike.
unsigned char* ZipFile::readPlain(int size) {
    // An empty entry still gets one byte, because a null result means failure to the caller.
    unsigned char* buf = static_cast<unsigned char*>(mbaseMalloc(size > 0 ? static_cast<size_t>(size) : 1));
    int got = size > 0 ? unzReadCurrentFile(handle, buf, static_cast<unsigned>(size)) : 0;
    // The close compares the CRC-32 only when the whole entry was read, so a short read is checked here.
    int closed = unzCloseCurrentFile(handle);
    if (closed != UNZ_OK || got != size) {
        mbaseFree(buf);
        return nullptr;
    }
    return buf;
}

// Reads all stored bytes, decrypts them in place, skips the encryption header, then copies or
// inflates the rest and checks the CRC-32. It counts on plausibleSize having ensured that csize is
// at least 12.
unsigned char* ZipFile::readEncrypted(const ZipEntry& e, const std::string& password) {
    int csize = static_cast<int>(e.csize);
    int size = static_cast<int>(e.size);
    unsigned char* raw = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(csize)));
    int got = unzReadCurrentFile(handle, raw, static_cast<unsigned>(csize));
    unzCloseCurrentFile(handle);
    if (got != csize) {
        mbaseFree(raw);
        return nullptr;
    }
    // A wrong password is not detected here: it decrypts to bytes whose CRC-32 does not match.
    unsigned long crcTable[256];
    // zlib's table elements are 32 bits wide while the decryption works on unsigned long, so the
    // values are copied one by one.
    const z_crc_t* zlibTable = get_crc_table();
    for (int i = 0; i < 256; ++i)
        crcTable[i] = zlibTable[i];
    // The keys are running state: init_keys seeds them from the password and each decoded byte
    // changes them. Decoding therefore starts at the header's first byte and goes strictly in
    // order, though the header is dropped afterwards.
    unsigned long keys[3];
    init_keys(password.c_str(), keys, crcTable);
    for (int i = 0; i < csize; ++i) {
        int c = raw[i];
        zdecode(keys, crcTable, c);
        raw[i] = static_cast<unsigned char>(c);
    }
    const unsigned char* data = raw + ENCRYPTION_HEADER;
    int dataLength = csize - ENCRYPTION_HEADER;
    // The spare byte exposes an entry longer than claimed: with size 100, data that inflates to
    // 101 bytes ends with total_out 101 and is refused.
    unsigned char* plain = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(size) + 1));
    bool ok;
    if (e.method == 0) {
        ok = dataLength == size;
        if (ok)
            std::memcpy(plain, data, static_cast<size_t>(size));
    } else {
        z_stream z = z_stream();
        // Negative window bits select raw deflate data, since zip entries carry no zlib header or
        // trailer.
        ok = inflateInit2(&z, -MAX_WBITS) == Z_OK;
        if (ok) {
            z.next_in = const_cast<Bytef*>(data);
            z.avail_in = static_cast<uInt>(dataLength);
            z.next_out = plain;
            z.avail_out = static_cast<uInt>(size) + 1;
            // All input and the full output room are present, so one finishing call must reach the
            // stream's end; any other result is a failure.
            ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == static_cast<uLong>(size);
            inflateEnd(&z);
        }
    }
    mbaseFree(raw);
    // Checked only when the length matched, as plain may otherwise be partly unfilled.
    if (ok)
        ok = (crc32(0L, plain, static_cast<uInt>(size)) & 0xFFFFFFFFu) == static_cast<uLong>(e.crc);
    if (!ok) {
        mbaseFree(plain);
        return nullptr;
    }
    return plain;
}
