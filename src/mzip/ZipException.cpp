// Error of the compressed streams.
#include "mzip/ZipException.h"

ZipException::ZipException(const String& message) : IOException(message) {}

bool ZipException::instanceof(int classId) const {
    return classId == OID_ZIPEXCEPTION || IOException::instanceof(classId);
}
