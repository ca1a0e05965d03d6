// EOFException type test.
#include "mbase/EOFException.h"

// Answers its own id, then defers to IOException's ids.
bool EOFException::instanceof(int classId) const {
    return classId == OID_EOFEXCEPTION || IOException::instanceof(classId);
}
