// The face through which an object picked on the map takes the input events meant for it.
#include "maplet/ObjectPainter.h"

#include "maplet/MapletClassIds.h"

bool ObjectPainter::instanceof(int classId) const { return classId == OID_OBJECTPAINTER; }

int ObjectPainter::handleKeyEvent(VLKObject*, int, int, int) { return 0; }
