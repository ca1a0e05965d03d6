// A map's entry on the canvas of a maplet: the engine's entry plus the faces that take the map objects' input
// events and give their info texts when they are picked.
#pragma once

#include "mapengine/MapPainterBase.h"

class MapEventListener;
class ObjectInfoProvider;
class ObjectPainter;

class MapletMapPainter : public MapPainterBase {
public:
    // map, painter and controller as the base takes them (controller owned); the faces are not owned and may be null.
    MapletMapPainter(VLKPMap* map, MapEventListener* painter, Object* controller, ObjectPainter* handler,
                     ObjectInfoProvider* infoProvider);
    ~MapletMapPainter() override;
    bool instanceof(int classId) const override;

    ObjectPainter* objectHandler;
    ObjectInfoProvider* infoProvider;
};
