// A declared ellipse of a width and height in metres around a centre, drawn as a polygon of 201 points.
#include "peloxmrc/MRCOval.h"

#include <cmath>
#include <cstdint>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mbase/Log.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordColor.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Map units per metre over 100 units between two map points; 0 where the map gives no distance.
double unitsPerMetre(VLKPMap* map, int x1, int y1, int x2, int y2)
{
    double metres = map->getDistance(x1, y1, x2, y2);
    return metres > 0 && std::isfinite(metres) ? 100.0 / metres : 0.0;
}

}  // namespace

MRCOval::MRCOval(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id) : MRCPolygon(owner, painter, id)
{
}

bool MRCOval::instanceof(int classId) const { return classId == OID_MRCOVAL || MRCPolygon::instanceof(classId); }

void MRCOval::readDeclaration(MGeneric* record, bool isUpdate)
{
    if (isUpdate && !record)
        return;
    mgLock.lock();
    MRCPolygon::readDeclaration(record, isUpdate);
    MGeneric* own = parentMGeneric;
    if (!own) {
        Log::getLog()->log(u"parentMGeneric not set", 4);
        mgLock.unlock();
        return;
    }
    for (int i = 0; i < own->getFieldCount(); i++) {
        int type = own->getDescriptor()->getType(i);
        auto is = [&](const MCHAR* name, int wanted) { return type == wanted && RecordFields::named(own, i, name); };
        if (is(u"Center", D::MGENERIC))
            RecordFields::readPair(own->getMGENERIC(i), longitude, latitude);
        else if (is(u"Width", D::INT))
            width = own->getINT(i);
        else if (is(u"Height", D::INT))
            height = own->getINT(i);
        else if (is(u"FillColor", D::MGENERIC))
            RecordColor::replace(fillColor, own->getMGENERIC(i));
        else if (is(u"BorderColor", D::MGENERIC))
            RecordColor::replace(strokeColor, own->getMGENERIC(i));
    }
    getHandlerandPropertiesFromMGeneric();
    mgLock.unlock();
}

void MRCOval::computeMapCoordinates(VLKPMap* map)
{
    mgLock.lock();
    checkPlacement(map);
    if (!map) {
        mgLock.unlock();
        return;
    }
    int cx = mapX(map, longitude), cy = mapY(map, latitude);
    x = maxX = cx;
    y = maxY = cy;
    // Centres are held in the raster (at most 2^30), so 100 units either side stay within the int range.
    double down = unitsPerMetre(map, cx, cy, cx, cy + 100);
    double up = unitsPerMetre(map, cx, cy - 100, cx, cy);
    double toRight = unitsPerMetre(map, cx, cy, cx + 100, cy);
    double toLeft = unitsPerMetre(map, cx - 100, cy, cx, cy);
    int halfHeight = height / 2, halfWidth = width / 2;
    bottom = holdY(map, cy + std::trunc(down * halfHeight));
    top = holdY(map, cy - std::trunc(up * halfHeight));
    right = holdX(map, cx + std::trunc(toRight * halfWidth));
    left = holdX(map, cx - std::trunc(toLeft * halfWidth));
    // Sides held at the largest raster (2^30) add up beyond the int range: the middle is taken in 64 bits.
    int midX = int((int64_t(left) + right) >> 1), midY = int((int64_t(top) + bottom) >> 1);
    int xs[OUTLINE_POINTS], ys[OUTLINE_POINTS];
    double a = 0.0;
    for (int i = 0; i < OUTLINE_POINTS; i++) {
        xs[i] = holdX(map, std::trunc(double(width) * std::cos(a) * 0.5 * toRight) + midX);
        ys[i] = holdY(map, std::trunc(double(height) * std::sin(a) * 0.5 * down) + midY);
        a += MapTransform::PI * 0.01;
    }
    setPoints(xs, ys, OUTLINE_POINTS);
    placed = true;
    mgLock.unlock();
}
