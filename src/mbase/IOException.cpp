// IOException type test.
#include "mbase/IOException.h"

// Answers true for its own class id, then asks Exception.
bool IOException::instanceof(int classId) const {
    return classId == OID_IOEXCEPTION || Exception::instanceof(classId);
}
