// The painter of a map on the canvas, as the map views call it: which layers a view shows.
#include "mapengine/MapEventListener.h"

#include "mapengine/MapViewClassIds.h"

bool MapEventListener::instanceof(int classId) const
{
    return classId == OID_MAPEVENTLISTENER || Object::instanceof(classId);
}
