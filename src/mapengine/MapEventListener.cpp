// The painter of a map on the canvas: which layers a view shows, and how the map is drawn and picked.
#include "mapengine/MapEventListener.h"

#include "mapengine/MapViewClassIds.h"

bool MapEventListener::instanceof(int classId) const
{
    return classId == OID_MAPEVENTLISTENER || Object::instanceof(classId);
}

void MapEventListener::setMap(VLKPMap*, MapCanvas*) {}

void MapEventListener::paintMap(Graphics*, MapTransform*) {}

bool MapEventListener::paintLayer(VLKObjectCursor*, int)
{
    return true;
}

bool MapEventListener::pickObjects(VLKObjectCursor*, MapTransform*, int, int, int, int, VLKObject*& result)
{
    result = nullptr;
    return true;
}

bool MapEventListener::getLayerRequest(MapTransform*, unsigned char*, int*, int*)
{
    return false;
}

bool MapEventListener::getDisplacement(int, int& dx, int& dy)
{
    dx = 0;
    dy = 0;
    return false;
}
