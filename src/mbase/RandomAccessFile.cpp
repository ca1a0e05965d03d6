// Positioned file access over a platform file handle; typed values least significant byte first.
#include "mbase/RandomAccessFile.h"

#include <cstring>

#include "mbase/Double.h"
#include "mbase/File.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "platform/fs/FileSystem.h"

// Wraps one platform file handle and builds the typed reads and writes on two raw byte operations.
// Writes turn a value into a small byte array and pass it to the buffer write; reads go through
// readValue and readFully, which repeat the raw read until the bytes are complete. All of them
// share the platform's file position, so each call goes on where the last one stopped unless seek
// intervenes. The object is usable only while handle is set and its fd is valid, which the
// operations test first.
struct RandomAccessFile::Handle {
    int fd;
};

RandomAccessFile::RandomAccessFile(const String& path, int mode) : handle(nullptr) {
    pdOpen(path, mode);
}

// With a null file handle stays null, so later reads give -1, writes give false and the destructor
// has nothing to close.
RandomAccessFile::RandomAccessFile(const File* file, int mode) : handle(nullptr) {
    if (file)
        pdOpen(file->getPath(), mode);
}

RandomAccessFile::~RandomAccessFile() {
    if (handle)
        close();
}

bool RandomAccessFile::instanceof(int classId) const {
    return classId == OID_RANDOMACCESSFILE || Object::instanceof(classId);
}

// Opening again on the same object closes the earlier file first, so its handle is not lost.
void RandomAccessFile::pdOpen(const String& path, int mode) {
    if (handle)
        close();
    // A mode outside the three constants becomes access 0.
    int access = mode == MODE_READ ? 1 : mode == MODE_WRITE ? 2 : mode == MODE_READWRITE ? 3 : 0;
    int error = 0;
    // The Handle is allocated even when opening fails. A non-null handle therefore does not prove
    // an open file, and fd has to be checked as well.
    handle = new Handle{plat::openHandle(path.c_str(), access, (mode & 2) != 0, error)};
    if (handle->fd == plat::INVALID_FILE_HANDLE)
        Log::getLog()->log(String("RandomAccessFile::pdOpen, winerror: ") + error, 4);
}

// Clearing handle makes a second close, or the destructor after a close, do nothing.
void RandomAccessFile::close() {
    if (!handle)
        return;
    plat::closeHandle(handle->fd);
    delete handle;
    handle = nullptr;
}

bool RandomAccessFile::write(const unsigned char* buffer, int length) {
    if (!handle || handle->fd == plat::INVALID_FILE_HANDLE || length < 0)
        return false;
    // A partial write counts as failure, though some of the bytes may already be in the file.
    return plat::writeHandle(handle->fd, buffer, length) == length;
}

bool RandomAccessFile::write(int b) {
    unsigned char byte = static_cast<unsigned char>(b);
    return write(&byte, 1);
}

namespace {

// For v 0x1234 and size 2 the bytes are 0x34, 0x12; bits above the given size are dropped.
void putLittleEndian(unsigned char* bytes, uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Starts at the highest byte and shifts it up as lower ones join: 0x34, 0x12 gives 0x12, then
// 0x1234.
uint64_t getLittleEndian(const unsigned char* bytes, int size) {
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | bytes[i];
    return v;
}

} // namespace

bool RandomAccessFile::writeShort(int v) {
    unsigned char bytes[2];
    putLittleEndian(bytes, static_cast<uint32_t>(v), 2);
    return write(bytes, 2);
}

bool RandomAccessFile::writeInt(int v) {
    unsigned char bytes[4];
    putLittleEndian(bytes, static_cast<uint32_t>(v), 4);
    return write(bytes, 4);
}

bool RandomAccessFile::writeLong(int64_t v) {
    unsigned char bytes[8];
    putLittleEndian(bytes, static_cast<uint64_t>(v), 8);
    return write(bytes, 8);
}

bool RandomAccessFile::writeFloat(float v) {
    int32_t bits;
    // Copies the bit pattern without numeric conversion: 1.0f is stored as the int 0x3F800000.
    std::memcpy(&bits, &v, sizeof(bits));
    return writeInt(bits);
}

bool RandomAccessFile::writeDouble(double v) {
    return writeLong(Double::doubleToLongBits(v));
}

int RandomAccessFile::read(unsigned char* buffer, int length) {
    if (!handle || handle->fd == plat::INVALID_FILE_HANDLE || length < 0)
        return -1;
    if (length == 0)
        return 0;
    int64_t n = plat::readHandle(handle->fd, buffer, length);
    // End of file and a failed read both come back as -1, so callers cannot tell them apart.
    return n > 0 ? static_cast<int>(n) : -1;
}

bool RandomAccessFile::readFully(unsigned char* buffer, int length) {
    if (length == 0)
        return true;
    // A negative length fails, as the buffer read does; it must not pass for a full read.
    if (length < 0)
        return false;
    int done = 0;
    while (done < length) {
        // One read may deliver fewer bytes than asked, so the loop asks for the remainder. On
        // failure, the bytes already read stay in buffer and the position has moved past them.
        int n = read(buffer + done, length - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The typed reads ignore this result, so a 0 from them may be data or the end of the file. An int
// with only the bytes 0x01, 0x02 left reads as 0x0201, which is 513.
bool RandomAccessFile::readValue(unsigned char* bytes, int size) {
    // Bytes missing past the end read as 0, never as whatever the caller's memory held.
    std::memset(bytes, 0, static_cast<size_t>(size));
    return readFully(bytes, size);
}

int RandomAccessFile::readByte() {
    unsigned char b;
    readValue(&b, 1);
    // The cast restores the sign: byte 0xFF gives -1 here and 255 from readUnsignedByte.
    return static_cast<signed char>(b);
}

int RandomAccessFile::readUnsignedByte() {
    unsigned char b;
    readValue(&b, 1);
    return b;
}

int RandomAccessFile::readShort() {
    unsigned char bytes[2];
    readValue(bytes, 2);
    // Narrowing to 16 bits first extends the sign, so bytes 0xFF, 0xFF give -1 and not 65535.
    return static_cast<int16_t>(getLittleEndian(bytes, 2));
}

int RandomAccessFile::readInt() {
    unsigned char bytes[4];
    readValue(bytes, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(getLittleEndian(bytes, 4)));
}

int64_t RandomAccessFile::readLong() {
    unsigned char bytes[8];
    readValue(bytes, 8);
    return static_cast<int64_t>(getLittleEndian(bytes, 8));
}

float RandomAccessFile::readFloat() {
    int32_t bits = readInt();
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

double RandomAccessFile::readDouble() {
    return Double::longBitsToDouble(readLong());
}

void RandomAccessFile::seek(int64_t position) {
    if (handle && handle->fd != plat::INVALID_FILE_HANDLE)
        plat::seekHandle(handle->fd, position, 0);
}

int64_t RandomAccessFile::getFilePointer() {
    if (!handle || handle->fd == plat::INVALID_FILE_HANDLE)
        return -1;
    return plat::seekHandle(handle->fd, 0, 1);
}

int64_t RandomAccessFile::length() {
    if (!handle || handle->fd == plat::INVALID_FILE_HANDLE)
        return -1;
    return plat::handleSize(handle->fd);
}

void RandomAccessFile::setLength(int64_t newLength) {
    if (!handle || handle->fd == plat::INVALID_FILE_HANDLE || newLength < 0)
        return;
    // The old position is taken before the size changes, because the final seek compares it with
    // newLength.
    int64_t position = plat::seekHandle(handle->fd, 0, 1);
    if (!plat::truncateHandle(handle->fd, newLength))
        return;
    // Cutting to 40 from position 100 leaves the position at 100, beyond the new end; from
    // position 10 it moves to 40.
    plat::seekHandle(handle->fd, position > newLength ? position : newLength, 0);
}

bool RandomAccessFile::flush() {
    return handle && handle->fd != plat::INVALID_FILE_HANDLE && plat::flushHandle(handle->fd);
}
