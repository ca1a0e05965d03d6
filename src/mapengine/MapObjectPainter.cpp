// The painter of an object drawn over the map on the map canvas.
#include "mapengine/MapObjectPainter.h"

#include "mapengine/MapObjectClassIds.h"

bool MapObjectPainter::instanceof(int classId) const { return classId == OID_MAPOBJECTPAINTER; }
