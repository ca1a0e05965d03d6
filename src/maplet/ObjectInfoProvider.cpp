// The face through which an object picked on the map gives its info text.
#include "maplet/ObjectInfoProvider.h"

#include "maplet/MapletClassIds.h"

bool ObjectInfoProvider::instanceof(int classId) const { return classId == OID_OBJECTINFOPROVIDER; }
