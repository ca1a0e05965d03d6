// Malformed compressed data.
#include "mzip/DataFormatException.h"

// Passes its message to Exception and answers type queries for its own id as well as its
// ancestors'.
DataFormatException::DataFormatException(const String& message) : Exception(message) {}

bool DataFormatException::instanceof(int classId) const {
    return classId == OID_DATAFORMATEXCEPTION || Exception::instanceof(classId);
}
