// The typed-value stream's type test and its framing, which does nothing unless a stream frames messages.
#include "mapengine/DataIO.h"

bool DataIO::instanceof(int classId) const {
    return classId == OID_DATAIO || Object::instanceof(classId);
}

void DataIO::beginRead(Exception*& err) {}

void DataIO::beginWrite(Exception*& err) {}

void DataIO::endRead(Exception*& err) {}

void DataIO::endWrite(Exception*& err) {}
