// Exception type test.
#include "mbase/Exception.h"

// Matches its own id and leaves others to Object.
bool Exception::instanceof(int classId) const {
    return classId == OID_EXCEPTION || Object::instanceof(classId);
}
