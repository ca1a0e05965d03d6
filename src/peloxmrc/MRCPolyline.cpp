// A declared map object drawn as a line through world coordinates: its line paint rules (stroke and icon rules)
// and their lookups by resolution, its points in map units and the hit test along its corridor.
#include "peloxmrc/MRCPolyline.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/MapletClassIds.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordColor.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Corridors wider than this (map units) are held to it, so the widened segment stays within the int range.
constexpr int64_t MAX_CORRIDOR = int64_t(1) << 29;

}  // namespace

// Turns a declaration record into a line that can be drawn and hit. readDeclaration gathers
// coordinates, colours and rule records, computeMapCoordinates converts the coordinates to map
// points, and containsPoint misses until that has been done for the latest declaration. The
// lookups by rule go through detailFor, which picks a detail by metres per pixel, or through
// phaseOf. mgLock guards this state and must be reentrant, since MRCPolygon calls the reading here
// with the lock already held. The constructor makes the object its own info provider and gives
// hitQuad the four slots that containsPoint fills directly.
MRCPolyline::MRCPolyline(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id)
    : MRCLocation(owner, painter, nullptr, nullptr, id), canvasPainter(painter)
{
    infoProvider = this;
    hitQuad.ensureCapacity(4, false);
}

MRCPolyline::~MRCPolyline()
{
    mgLock.lock();
    // In a destructor this call reaches this class's version, not one of a derived class; that
    // version calls the base's in turn.
    releaseRecordParts();
    delete strokeColor;
    delete arrowColor;
    delete fillColor;
    delete[] longitudes;
    delete[] latitudes;
    mgLock.unlock();
}

// The painter casts a template to MRCPolyline on the strength of this answer. MRCPolygon passes
// the question on to here, so a polygon counts as a polyline as well.
bool MRCPolyline::instanceof(int classId) const
{
    return classId == OID_MRCPOLYLINE || classId == OID_OBJECTINFOPROVIDER || MRCLocation::instanceof(classId);
}

const MCHAR* MRCPolyline::className() const { return u"MRCPolyline"; }

void MRCPolyline::deleteRecords(Vector& rules)
{
    for (int i = 0; i < rules.size(); i++)
        delete static_cast<MGeneric*>(rules.elementAt(i));
    rules.removeAllElements(false);
}

// The rule records were taken out of the declaration record, so this object owns them and has to
// delete them separately.
void MRCPolyline::releaseRecordParts()
{
    MRCLocation::releaseRecordParts();
    deleteRecords(fillRules);
    deleteRecords(strokeRules);
    deleteRecords(iconRules);
}

// Ownership of each rule moves from the record to the vector. Null entries are skipped and the
// later rules move up: with entry 1 of three missing, entry 2 becomes rule 1.
void MRCPolyline::takeRules(MGeneric* record, int i, Vector& rules)
{
    for (int e = 0; e < record->getARRLength(i); e++) {
        if (MGeneric* rule = record->takeARRMGENERIC(i, e))
            rules.addElement(rule);
    }
}

// Missing arrays or an empty one leave the former coordinates in place. With unequal lengths the
// shorter one counts, so 5 longitudes and 4 latitudes give 4 points and a log line.
void MRCPolyline::readCoordinates(const MGeneric* coordinates)
{
    if (!RecordFields::has(coordinates, 0, D::DOUBLE_ARR) || !RecordFields::has(coordinates, 1, D::DOUBLE_ARR))
        return;
    int lengths[2] = {coordinates->getARRLength(0), coordinates->getARRLength(1)};
    int n = lengths[0] < lengths[1] ? lengths[0] : lengths[1];
    if (lengths[0] != lengths[1]) {
        String text(u"Coordinates: ");
        text.append(lengths[0]).append(u" longitudes but ").append(lengths[1]).append(u" latitudes, using ");
        Log::getLog()->log(text.append(n), 4);
    }
    if (n <= 0)
        return;
    delete[] longitudes;
    delete[] latitudes;
    longitudes = new double[n];
    latitudes = new double[n];
    for (int i = 0; i < n; i++) {
        longitudes[i] = coordinates->getARRDOUBLE(0, i);
        latitudes[i] = coordinates->getARRDOUBLE(1, i);
    }
    coordinateCount = n;
}

// Rules are replaced as a whole, while colours and coordinates that the record does not name keep
// their former values. The base is told false even for an update, because the copy is read as a
// full declaration. The fill rules are just cleared here; MRCPolygon refills them after this call.
void MRCPolyline::readDeclaration(MGeneric* record, bool isUpdate)
{
    if (isUpdate) {
        // The sender deletes an update record after the update: the object reads and keeps its own copy.
        if (!record)
            return;
        record = RecordFields::copy(record);
    }
    mgLock.lock();
    MRCLocation::readDeclaration(record, false);
    // The points still belong to the former declaration, so hits are refused until
    // computeMapCoordinates runs again.
    placed = false;
    deleteRecords(fillRules);
    deleteRecords(strokeRules);
    deleteRecords(iconRules);
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        int type = record->getDescriptor()->getType(i);
        auto is = [&](const MCHAR* name, int wanted) { return type == wanted && RecordFields::named(record, i, name); };
        if (is(u"Coordinates", D::MGENERIC))
            readCoordinates(record->getMGENERIC(i));
        else if (is(u"StrokeColor", D::MGENERIC) || is(u"Color", D::MGENERIC) || is(u"BorderColor", D::MGENERIC))
            RecordColor::replace(strokeColor, record->getMGENERIC(i));
        else if (is(u"ArrowColor", D::MGENERIC))
            RecordColor::replace(arrowColor, record->getMGENERIC(i));
        else if (is(u"StrokePaintRules", D::MGENERIC_ARR))
            takeRules(record, i, strokeRules);
        else if (is(u"IconPaintRules", D::MGENERIC_ARR))
            takeRules(record, i, iconRules);
    }
    mgLock.unlock();
}

// The placement check runs even for a null map, before the early return.
void MRCPolyline::computeMapCoordinates(VLKPMap* map)
{
    mgLock.lock();
    checkPlacement(map);
    if (!map) {
        mgLock.unlock();
        return;
    }
    // These locals hide the members of the same names. They are deleted right after placePoints,
    // which therefore must not keep the pointers.
    int* xs = new int[coordinateCount > 0 ? coordinateCount : 1];
    int* ys = new int[coordinateCount > 0 ? coordinateCount : 1];
    for (int i = 0; i < coordinateCount; i++) {
        xs[i] = mapX(map, longitudes[i]);
        ys[i] = mapY(map, latitudes[i]);
    }
    placePoints(xs, ys, coordinateCount);
    delete[] xs;
    delete[] ys;
    placed = true;
    mgLock.unlock();
}

int MRCPolyline::decodeGeometry(PointBuffer& buffer) const
{
    buffer.ensureCapacity(pointCount, false);
    for (int i = 0; i < pointCount; i++) {
        buffer.x[i] = xs[i];
        buffer.y[i] = ys[i];
    }
    buffer.count = pointCount;
    return pointCount;
}

// A line is drawn from its points and rules, so there is no icon to prepare when the painter uses
// it as the template of a point.
void MRCPolyline::prepareIcon(MapTransform* view) {}

bool MRCPolyline::containsPoint(MapTransform* view, int px, int py)
{
    mgLock.lock();
    hitSegment = -1;
    if (!visible || !placed || pointCount == 0 || !view) {
        mgLock.unlock();
        return false;
    }
    int zoom = owner ? owner->getZoomLevel() : 0;
    // The corridor's full width is the map length of zoom level + 1 pixels: at level 4 that is
    // five pixels, half of them on each side of the line. Adding in 64 bits keeps the largest int
    // from wrapping.
    int64_t w = view->screenToMapLength(Math::clampToInt(int64_t(zoom) + 1));
    w = w < 0 ? 0 : w > MAX_CORRIDOR ? MAX_CORRIDOR : w;
    bool hit = false;
    for (int i = 0; i + 1 < pointCount && !hit; i++) {
        // Held in 64 bits, as the difference of two int coordinates can leave the int range.
        int64_t x0 = xs[i], y0 = ys[i], x1 = xs[i + 1], y1 = ys[i + 1];
        int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
        bool outsideX = px < (x0 < x1 ? x0 : x1) || px > (x0 > x1 ? x0 : x1);
        bool outsideY = py < (y0 < y1 ? y0 : y1) || py > (y0 > y1 ? y0 : y1);
        // A slanted segment, longer than the corridor's width on both axes, accepts only points
        // inside its bounding box.
        if (dx > w && dy > w && (outsideX || outsideY))
            continue;
        // Cheap rejection for a segment narrow in x. Its corridor stays within 1.5 widths of the
        // end point, so a cut at two widths loses no hit: for w = 100 the corridor reaches 150 at
        // most and the cut is at 200. The next test does the same for y.
        if (dx <= w && std::llabs(x1 - px) > 2 * w)
            continue;
        if (dy <= w && std::llabs(y1 - py) > 2 * w)
            continue;
        // Turning the direction by a quarter circle gives the offset across the segment. From
        // (0,0) to (100,0) with w = 10 the angle is PI, hx is 0 and hy is -5, so the corners are
        // (0,-5), (0,5), (100,5) and (100,-5).
        double a = std::atan2(double(x1 - x0), double(y1 - y0)) + MapTransform::PI / 2;
        int hx = ViewMath::truncInt(w * std::sin(a) * 0.5);
        int hy = ViewMath::truncInt(w * std::cos(a) * 0.5);
        int* qx = hitQuad.x;
        int* qy = hitQuad.y;
        qx[0] = int(x0 + hx), qy[0] = int(y0 + hy);
        qx[1] = int(x0 - hx), qy[1] = int(y0 - hy);
        qx[2] = int(x1 - hx), qy[2] = int(y1 - hy);
        qx[3] = int(x1 + hx), qy[3] = int(y1 + hy);
        hitQuad.count = 4;
        if (pointInPolygon(qx, qy, 4, px, py)) {
            hitSegment = i;
            hit = true;
        }
    }
    mgLock.unlock();
    return hit;
}

// Text is appended, not replaced, and other modes leave it as it was.
void MRCPolyline::getObjectInfo(int mode, VLKObject* object, String& text)
{
    if (mode == 0)
        text.append(className());
    else if (mode == 1)
        text.append(getDescription());
}

// Details stand in descending order of their minimum, so the first one below mpp is the closest
// fit. With a rule maximum of 100 and minimums 50, 10 and 0, mpp 20 finds the second detail, mpp
// 10 the third because the minimum is exclusive, and mpp 101 none. A detail without the wanted
// field is passed over, so two fields of one rule may come from different details. The result
// still belongs to the rule and is read under mgLock.
MGeneric* MRCPolyline::detailFor(const Vector& rules, int rule, double mpp, int field, int type)
{
    if (rule < 0 || rule >= rules.size())
        return nullptr;
    MGeneric* r = static_cast<MGeneric*>(rules.elementAt(rule));
    if (!RecordFields::has(r, 1, D::INT) || !RecordFields::has(r, 2, D::MGENERIC_ARR))
        return nullptr;
    if (mpp > r->getINT(1))
        return nullptr;
    for (int e = 0; e < r->getARRLength(2); e++) {
        MGeneric* detail = r->getARRMGENERIC(2, e);
        if (!RecordFields::has(detail, 0, D::INT) || !RecordFields::has(detail, field, type))
            continue;
        if (detail->getINT(0) < mpp)
            return detail;
    }
    return nullptr;
}

// A width of 0 means that no detail of the rule applies or that the detail itself says 0.
int MRCPolyline::getStrokeWidth(int rule, double mpp)
{
    mgLock.lock();
    MGeneric* d = detailFor(strokeRules, rule, mpp, 1, D::INT);
    int width = d ? d->getINT(1) : 0;
    mgLock.unlock();
    return width;
}

int MRCPolyline::getStrokeOffset(int rule, double mpp)
{
    mgLock.lock();
    MGeneric* d = detailFor(strokeRules, rule, mpp, 3, D::INT);
    int offset = d ? d->getINT(3) : 0;
    mgLock.unlock();
    return offset;
}

Color* MRCPolyline::getStrokeColor(int rule, double mpp)
{
    mgLock.lock();
    MGeneric* d = detailFor(strokeRules, rule, mpp, 2, D::MGENERIC);
    // Written into a member that the next stroke colour lookup overwrites, so a caller needing two
    // colours at once has to copy the first.
    Color* color = d ? RecordColor::setColor(ruleStrokeColor, d->getMGENERIC(2)) : nullptr;
    mgLock.unlock();
    return color;
}

int MRCPolyline::getIconWidth(int rule, double mpp) { return getIconInt(rule, 1, mpp, 0); }

int MRCPolyline::getIconOffset(int rule, double mpp) { return getIconInt(rule, 5, mpp, 0); }

int MRCPolyline::getIconInt(int rule, int field, double mpp, int fallback)
{
    mgLock.lock();
    MGeneric* d = detailFor(iconRules, rule, mpp, field, D::INT);
    int value = d ? d->getINT(field) : fallback;
    mgLock.unlock();
    return value;
}

const String& MRCPolyline::getIconText(int rule, int field, double mpp)
{
    mgLock.lock();
    MGeneric* d = detailFor(iconRules, rule, mpp, field, D::STRING);
    ruleText = d ? d->getSTRING(field) : u"";
    mgLock.unlock();
    return ruleText;
}

Color* MRCPolyline::getFillColor(int rule, double mpp)
{
    mgLock.lock();
    MGeneric* d = detailFor(fillRules, rule, mpp, 1, D::MGENERIC);
    Color* color = d ? RecordColor::setColor(ruleFillColor, d->getMGENERIC(1)) : nullptr;
    // Falls back to the declared fill colour, which is itself null if none was declared.
    if (!color)
        color = fillColor;
    mgLock.unlock();
    return color;
}

// An index out of range, a missing name and an unknown name all give PHASE_OTHER; PHASE_EMPTY is
// kept for a null record. Case is ignored in the names.
int MRCPolyline::phaseOf(const Vector& rules, int rule)
{
    if (rule < 0 || rule >= rules.size())
        return PHASE_OTHER;
    MGeneric* r = static_cast<MGeneric*>(rules.elementAt(rule));
    if (!r)
        return PHASE_EMPTY;
    const MCHAR* phase = RecordFields::stringAt(r, 0);
    String name = String::borrow(phase);
    if (name.equalsIgnoreCase(u"AREAS"))
        return PHASE_AREAS;
    if (name.equalsIgnoreCase(u"ROADS"))
        return PHASE_ROADS;
    return PHASE_OTHER;
}

int MRCPolyline::getStrokePhase(int rule)
{
    mgLock.lock();
    int phase = phaseOf(strokeRules, rule);
    mgLock.unlock();
    return phase;
}

int MRCPolyline::getIconPhase(int rule)
{
    mgLock.lock();
    int phase = phaseOf(iconRules, rule);
    mgLock.unlock();
    return phase;
}

int MRCPolyline::getFillPhase(int rule)
{
    mgLock.lock();
    int phase = phaseOf(fillRules, rule);
    mgLock.unlock();
    return phase;
}

// The count can be outdated once the lock is released; a lookup with an index that no longer
// exists gets its default, since detailFor and phaseOf check the range.
int MRCPolyline::getIconRuleCount()
{
    mgLock.lock();
    int n = iconRules.size();
    mgLock.unlock();
    return n;
}
