// Big-endian typed writes with a byte count.
#include "mbase/DataOutputStream.h"

#include "mbase/Double.h"
#include "mbase/Exception.h"

// Splits typed values into single bytes, high byte first, and passes them straight to the wrapped
// stream. The integer writes share one shifting loop, and a double goes out as two integers.
// Callers must enter with err empty, since a leftover exception keeps the count from advancing.
DataOutputStream::DataOutputStream(OutputStream* out, bool ownsOut) : FilterOutputStream(out, ownsOut), written(0) {}

bool DataOutputStream::instanceof(int classId) const {
    return classId == OID_DATAOUTPUTSTREAM || FilterOutputStream::instanceof(classId);
}

void DataOutputStream::write(const unsigned char* buffer, int offset, int length, Exception*& err) {
    out->write(buffer, offset, length, err);
    if (!err)
        written += length;
}

void DataOutputStream::write(int b, Exception*& err) {
    out->write(b, err);
    if (!err)
        written += 1;
}

void DataOutputStream::flush(Exception*& err) {
    out->flush(err);
}

void DataOutputStream::writeByte(int v, Exception*& err) {
    out->write(v & 0xFF, err);
    if (!err)
        written += 1;
}

// Writes size bytes high byte first; stops at the first error so that no exception is overwritten.
void DataOutputStream::writeBigEndian(uint32_t v, int size, Exception*& err) {
    // For size 2 the shifts are 8 and 0, so 0x1234 goes out as 0x12, 0x34; higher bits of v are
    // dropped.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
        out->write(static_cast<int>((v >> shift) & 0xFF), err);
        if (err)
            return;
    }
    // Reached only when the whole value went out: bytes sent before a failure stay uncounted.
    written += size;
}

void DataOutputStream::writeShort(int v, Exception*& err) {
    writeBigEndian(static_cast<uint32_t>(v), 2, err);
}

void DataOutputStream::writeInt(int v, Exception*& err) {
    writeBigEndian(static_cast<uint32_t>(v), 4, err);
}

void DataOutputStream::writeDouble(double v, Exception*& err) {
    uint64_t bits = static_cast<uint64_t>(Double::doubleToLongBits(v));
    writeInt(static_cast<int>(static_cast<uint32_t>(bits >> 32)), err);
    if (err)
        return;
    writeInt(static_cast<int>(static_cast<uint32_t>(bits)), err);
}
