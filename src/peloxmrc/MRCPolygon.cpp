// A declared map object drawn as a filled area: the polyline's declaration plus fill colour and fill rules,
// hit by the crossing-number test.
#include "peloxmrc/MRCPolygon.h"

#include "mapengine/VLKPMap.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordColor.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

}  // namespace

MRCPolygon::MRCPolygon(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id)
    : MRCPolyline(owner, painter, id)
{
}

bool MRCPolygon::instanceof(int classId) const { return classId == OID_MRCPOLYGON || MRCPolyline::instanceof(classId); }

const MCHAR* MRCPolygon::className() const { return u"MRCPolygon"; }

void MRCPolygon::readDeclaration(MGeneric* record, bool isUpdate)
{
    if (isUpdate && !record)
        return;
    mgLock.lock();
    MRCPolyline::readDeclaration(record, isUpdate);
    // An update was read from the object's own copy: the fields come from there.
    MGeneric* own = parentMGeneric;
    int n = own ? own->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        int type = own->getDescriptor()->getType(i);
        if (type == D::MGENERIC && RecordFields::named(own, i, u"FillColor"))
            RecordColor::replace(fillColor, own->getMGENERIC(i));
        else if (type == D::MGENERIC_ARR && RecordFields::named(own, i, u"FillPaintRules"))
            takeRules(own, i, fillRules);
    }
    if (!strokeColor)
        strokeColor = new Color(0, 0, 0, 255);
    mgLock.unlock();
}

bool MRCPolygon::containsPoint(MapTransform* view, int px, int py)
{
    mgLock.lock();
    bool inside = pointCount > 0 && pointInPolygon(xs, ys, pointCount, px, py);
    mgLock.unlock();
    return inside;
}
