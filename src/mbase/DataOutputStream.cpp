// Big-endian typed writes with a byte count.
#include "mbase/DataOutputStream.h"

#include "mbase/Double.h"
#include "mbase/Exception.h"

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

void DataOutputStream::writeShort(int v, Exception*& err) {
    out->write((v >> 8) & 0xFF, err);
    out->write(v & 0xFF, err);
    if (!err)
        written += 2;
}

void DataOutputStream::writeInt(int v, Exception*& err) {
    uint32_t u = static_cast<uint32_t>(v);
    out->write((u >> 24) & 0xFF, err);
    out->write((u >> 16) & 0xFF, err);
    out->write((u >> 8) & 0xFF, err);
    out->write(u & 0xFF, err);
    if (!err)
        written += 4;
}

void DataOutputStream::writeDouble(double v, Exception*& err) {
    uint64_t bits = static_cast<uint64_t>(Double::doubleToLongBits(v));
    writeInt(static_cast<int>(static_cast<uint32_t>(bits >> 32)), err);
    writeInt(static_cast<int>(static_cast<uint32_t>(bits)), err);
}
