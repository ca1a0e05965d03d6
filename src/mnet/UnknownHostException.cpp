// A host name that no lookup resolves.
#include "mnet/UnknownHostException.h"

UnknownHostException::UnknownHostException(const String& message, int errorCode)
    : Exception(message), errorCode(errorCode) {}

bool UnknownHostException::instanceof(int classId) const {
    return classId == OID_UNKNOWNHOSTEXCEPTION || Exception::instanceof(classId);
}
