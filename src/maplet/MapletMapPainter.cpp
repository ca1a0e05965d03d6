// A map's entry on the canvas of a maplet: the engine's entry plus the faces that take the map objects' input
// events and give their info texts when they are picked.
#include "maplet/MapletMapPainter.h"

#include "mapengine/MapEventListener.h"
#include "maplet/MapletClassIds.h"

MapletMapPainter::MapletMapPainter(VLKPMap* map, MapEventListener* painter, Object* controller,
                                   ObjectPainter* handler, ObjectInfoProvider* infoProvider)
    : MapPainterBase(map, painter, controller), objectHandler(handler), infoProvider(infoProvider)
{
}

MapletMapPainter::~MapletMapPainter() = default;

bool MapletMapPainter::instanceof(int classId) const
{
    return classId == OID_MAPLETMAPPAINTER || MapPainterBase::instanceof(classId);
}
