// Big-endian typed reads.
#include "mbase/DataInputStream.h"

#include "mbase/Double.h"
#include "mbase/EOFException.h"
#include "mbase/IOException.h"

namespace {

// Reads size bytes high byte first. A value cut off by the end reads as all ones and, unlike a
// clean end before its first byte, is reported: a caller must not take a cut value for data.
int64_t readBigEndian(InputStream* in, int size, Exception*& err) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        int c = in->read(err);
        if (err)
            return -1;
        if (c < 0) {
            if (i > 0)
                err = new EOFException("EOF");
            return -1;
        }
        value = (value << 8) | static_cast<unsigned>(c);
    }
    return static_cast<int64_t>(value);
}

} // namespace

DataInputStream::DataInputStream(InputStream* in, bool ownsIn) : FilterInputStream(in, ownsIn) {}

bool DataInputStream::instanceof(int classId) const {
    return classId == OID_DATAINPUTSTREAM || FilterInputStream::instanceof(classId);
}

int DataInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    return in->read(buffer, offset, length, err);
}

int DataInputStream::read(unsigned char* buffer, int length, Exception*& err) {
    return in->read(buffer, 0, length, err);
}

int DataInputStream::readByte(Exception*& err) {
    int c = in->read(err);
    return static_cast<int>(static_cast<signed char>(c));
}

int DataInputStream::readShort(Exception*& err) {
    int64_t v = readBigEndian(in, 2, err);
    if (err || v < 0)
        return -1;
    return static_cast<int>(static_cast<int16_t>(v));
}

int DataInputStream::readInt(Exception*& err) {
    int64_t v = readBigEndian(in, 4, err);
    if (err || v < 0)
        return -1;
    return static_cast<int>(static_cast<uint32_t>(v));
}

double DataInputStream::readDouble(Exception*& err) {
    int64_t high = readBigEndian(in, 4, err);
    uint32_t highBits = err || high < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(high);
    uint32_t lowBits = 0xFFFFFFFFu;
    if (!err) {
        int64_t low = readBigEndian(in, 4, err);
        // The end between the halves also cuts the value.
        if (!err && low < 0 && high >= 0)
            err = new EOFException("EOF");
        if (!err && low >= 0)
            lowBits = static_cast<uint32_t>(low);
    }
    return Double::longBitsToDouble(static_cast<int64_t>((static_cast<uint64_t>(highBits) << 32) | lowBits));
}

void DataInputStream::readFully(unsigned char* buffer, int offset, int length, Exception*& err) {
    if (length < 1)
        return;
    int done = 0;
    while (done < length) {
        int n = in->read(buffer, offset + done, length - done, err);
        if (err)
            return;
        // A stream that stops delivering without an end is taken as ended rather than polled for ever.
        if (n <= 0) {
            err = new IOException("EOF");
            return;
        }
        done += n;
    }
}

void DataInputStream::readFully(unsigned char* buffer, int length, Exception*& err) {
    readFully(buffer, 0, length, err);
}
