// The map store's typed-value stream over big-endian data streams.
#include "mapengine/StoreDataIO.h"

#include <cstring>

#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/IOException.h"
#include "mbase/Memory.h"
#include "mbase/String.h"

namespace {

// Texts up to this many bytes are read through a buffer on the stack.
constexpr int SMALL_STRING_BYTES = 256;

// Each byte is widened to uint32_t before its shift, because a byte of 128 or more shifted left by
// 24 as an int would run into the sign bit. The bytes 00 00 01 02 give 258.
uint32_t bigEndian32(const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

void storeBigEndian32(unsigned char* b, uint32_t v) {
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

} // namespace

StoreDataIO::StoreDataIO(DataInputStream* in, DataOutputStream* out) : in(in), out(out) {}

bool StoreDataIO::isFinished() {
    return true;
}

void StoreDataIO::open() {}

void StoreDataIO::close() {}

// An error already pending returns false before the stream is touched, so a caller can chain
// several reads and check err once at the end. The typed readers turn false into 0, which is also
// a valid value: only err tells them apart.
bool StoreDataIO::readBytes(unsigned char* bytes, int n, Exception*& err) {
    if (err)
        return false;
    if (!in) {
        err = new IOException("no input stream");
        return false;
    }
    in->readFully(bytes, n, err);
    return !err;
}

void StoreDataIO::writeBytes(const unsigned char* bytes, int n, Exception*& err) {
    if (err)
        return;
    if (!out) {
        err = new IOException("no output stream");
        return;
    }
    out->write(bytes, 0, n, err);
}

int StoreDataIO::readByte(Exception*& err) {
    unsigned char b[1];
    // The cast through signed char extends the sign: the byte FF gives -1 here and 255 in
    // readUnsignedByte.
    return readBytes(b, 1, err) ? static_cast<signed char>(b[0]) : 0;
}

int StoreDataIO::readUnsignedByte(Exception*& err) {
    unsigned char b[1];
    return readBytes(b, 1, err) ? b[0] : 0;
}

int StoreDataIO::readShort(Exception*& err) {
    unsigned char b[2];
    // The two bytes are joined as an int, then narrowed to restore the sign: FF FE is 65534, which
    // becomes -2.
    return readBytes(b, 2, err) ? static_cast<int16_t>((b[0] << 8) | b[1]) : 0;
}

int StoreDataIO::readInt(Exception*& err) {
    unsigned char b[4];
    return readBytes(b, 4, err) ? static_cast<int32_t>(bigEndian32(b)) : 0;
}

double StoreDataIO::readDouble(Exception*& err) {
    unsigned char b[8];
    if (!readBytes(b, 8, err))
        return 0.0;
    uint64_t bits = (uint64_t(bigEndian32(b)) << 32) | bigEndian32(b + 4);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int StoreDataIO::readString(String& text, Exception*& err) {
    int n = readShort(err);
    if (err)
        return 0;
    if (n < 0) {
        err = new IOException("negative string length");
        return 0;
    }
    // Short texts use the stack; longer ones (up to 32 KB) the heap, which threads with small stacks can afford.
    unsigned char small[SMALL_STRING_BYTES];
    // The count came from a signed short, so n is at most 32767 here; 256 bytes still fit the
    // stack buffer, 257 go to the heap.
    unsigned char* bytes = n <= SMALL_STRING_BYTES ? small : static_cast<unsigned char*>(mbaseMalloc(n));
    bool read = readBytes(bytes, n, err);
    if (read)
        text.fromUTF8(bytes, n);
    if (bytes != small)
        mbaseFree(bytes);
    return read ? n : 0;
}

void StoreDataIO::writeString(const String& s, Exception*& err) {
    if (err)
        return;
    unsigned char* utf8 = nullptr;
    int n = s.toUTF8(utf8);
    // Checked before the count is written, so a refused string leaves nothing in the stream. A
    // count of 32768 would be stored as 80 00 and read back as -32768.
    if (n > MAX_STRING_BYTES) {
        mbaseFree(utf8);
        err = new IOException("string longer than 32767 bytes");
        return;
    }
    // If writing the count fails, writeBytes sees the pending error and skips the text; the buffer
    // is freed either way.
    writeShort(n, err);
    writeBytes(utf8, n, err);
    mbaseFree(utf8);
}

void StoreDataIO::writeDouble(double d, Exception*& err) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    unsigned char b[8];
    storeBigEndian32(b, static_cast<uint32_t>(bits >> 32));
    storeBigEndian32(b + 4, static_cast<uint32_t>(bits));
    writeBytes(b, 8, err);
}

void StoreDataIO::writeInt(int v, Exception*& err) {
    unsigned char b[4];
    storeBigEndian32(b, static_cast<uint32_t>(v));
    writeBytes(b, 4, err);
}

void StoreDataIO::writeShort(int v, Exception*& err) {
    // Only the low 16 bits are kept, without a range check: 65535 and -1 both become FF FF.
    unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    writeBytes(b, 2, err);
}

void StoreDataIO::writeByte(int v, Exception*& err) {
    unsigned char b[1] = {static_cast<unsigned char>(v)};
    writeBytes(b, 1, err);
}

void StoreDataIO::flush(Exception*& err) {
    if (err || !out)
        return;
    out->close(err);
}
