// The map widget that animates two layers of one dynamic map: moving dashes along the flow lines of layer "7269"
// and blinking teardrop markers of layer "7271", coloured by speed.
#include "peloxmrc/TMDMapAnimation.h"

#include <algorithm>
#include <cmath>

#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/Math.h"
#include "mbase/System.h"
#include "peloxmrc/FixedRotation.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MGenericDescriptor.h"

namespace {

// Draws one animation frame per call to paint, which takes the binding lock, then the map's lock,
// and walks both layers with one cursor. Every object's speed or heading is read from its string
// attributes and turned into a colour, a size and a place; the clock decides how far dashes have
// moved and whether markers show. The shapes are made once in the constructor and only turned,
// scaled and shifted afterwards. Point buffers, head position and label text are members reused
// from object to object, so each holds only the object painted last. Nothing is drawn until link
// has supplied a painter and a map.
const MCHAR* const FLOW_LAYER = u"7269";
const MCHAR* const MARKER_LAYER = u"7271";

// The teardrop in pixels: head round (0, 0), tip at (30, 0), pointing east.
constexpr int TEARDROP[27][2] = {{-15, -2}, {-14, -6}, {-12, -9}, {-9, -12}, {-6, -14}, {-2, -15}, {2, -15},
                                 {7, -14},  {10, -13}, {15, -11}, {18, -9},  {21, -7},  {24, -5},  {30, 0},
                                 {30, 0},   {24, 5},   {21, 7},   {18, 9},   {15, 11},  {10, 13},  {7, 14},
                                 {2, 15},   {-2, 15},  {-6, 14},  {-9, 12},  {-12, 9},  {-14, 6}};
constexpr int TEARDROP_POINTS = 27;
constexpr int DISC_POINTS = 24;
constexpr double DISC_RADIUS = 13.0;
// Heads and disc scales within these leave a marker's points in the int range without holding each one.
constexpr int HEAD_LIMIT = 1 << 30;
constexpr double DISC_SCALE_LIMIT = 1048576.0;

// A double held in the int range (NaN as 0) before it becomes an int.
int toInt(double v)
{
    // Only NaN differs from itself. Without this test the limits below would turn it into the
    // lowest int instead of 0.
    if (!(v == v))
        return 0;
    // Converting a double outside the int range is undefined, so the limits come before the cast.
    // The cast cuts towards zero: 10.9 gives 10 and -10.9 gives -10.
    return static_cast<int>(std::max(-2147483648.0, std::min(v, 2147483647.0)));
}

// Appends one point, doubling the room when it is full (at least 4). placeDashes reserves room
// beforehand, but its estimate stops at 1000 while 1001 dashes are allowed, so growth can still be
// needed here.
void push(PointBuffer& b, double x, double y)
{
    if (b.count == b.capacity)
        b.ensureCapacity(std::max(4, b.capacity * 2), true);
    b.x[b.count] = toInt(x);
    b.y[b.count] = toInt(y);
    b.count++;
}

// The first layer of that name wins, empty slots are passed over, and null means the map has no
// such layer. The result belongs to the map, so paint uses it only while it holds the map's lock.
VLKPLayer* findLayer(VLKPMap* map, const MCHAR* name)
{
    String wanted(name);
    for (int i = 0; i < map->layerCount; i++)
        if (map->layers[i] && map->layers[i]->name.equals(&wanted))
            return map->layers[i];
    return nullptr;
}

}  // namespace

bool TMDMapAnimationObject::instanceof(int classId) const
{
    return classId == OID_TMDMAPANIMATIONOBJECT || CanvasObject::instanceof(classId);
}

TMDMapAnimation::TMDMapAnimation() : canvasObject(this)
{
    teardrop.ensureCapacity(TEARDROP_POINTS, false);
    for (int i = 0; i < 27; i++) {
        // The outline is kept in 16.16 fixed point, so 30 is held as 1966080. shapeMarker divides
        // its size by 65536 to take this factor out again.
        teardrop.x[i] = TEARDROP[i][0] * 65536;
        teardrop.y[i] = TEARDROP[i][1] * 65536;
    }
    teardrop.count = 27;
    disc.ensureCapacity(DISC_POINTS, false);
    for (int i = 0; i < DISC_POINTS; i++) {
        // Twenty-four points lie 15 degrees apart; point 6, for example, is at 90 degrees, which
        // is (0, 13) but for rounding.
        double a = MapTransform::PI * (1.0 / 12.0) * i;
        disc.x[i] = DISC_RADIUS * std::cos(a);
        disc.y[i] = DISC_RADIUS * std::sin(a);
    }
    disc.count = DISC_POINTS;
    // The turn is applied to a copy, so disc itself keeps its unturned points.
    FixedRotation::copy(discTurned, disc);
    FixedRotation(1.0, 1.0).rotateAll(discTurned);
}

// The painter's pointer is taken under the lock, but the painter is called with the lock released,
// so that call can itself use methods that take bindingLock. The closing unbind clears whatever is
// left, whether or not there was a painter.
TMDMapAnimation::~TMDMapAnimation()
{
    bindingLock.lock();
    MRCPainter* painter = layerPainter;
    bindingLock.unlock();
    if (painter)
        painter->releaseAnimation(this);
    unbind();
}

bool TMDMapAnimation::instanceof(int classId) const
{
    return classId == OID_TMDMAPANIMATION || MapletComponent::instanceof(classId);
}

void TMDMapAnimation::initSkin(MWTComponent* parent, const String* skinName)
{
    MapletComponent::initSkin(parent, skinName);
    const String* name = getSkinString(String(u"DMAPANIMATION_DMAPNAME"));
    // Emptied before the test, so that a skin without this entry does not leave the name from an
    // earlier skin in place.
    dynamicMapName.clear();
    if (name)
        dynamicMapName.append(*name);
}

void TMDMapAnimation::setSkinString(const String& key, const String& value)
{
    MapletComponent::setSkinString(key, value);
    if (!key.equals(u"TEARDROP_DESCRIPTION"))
        return;
    // paintMarker reads this choice for every marker: 0 prints the speed in miles per hour, any
    // other number the text of LU_DELAY.
    if (value.equals(u"TD_SPEED"))
        markerText = 0;
    else if (value.equals(u"TD_DELAY"))
        markerText = 1;
}

// Stores the component only. Painting stays off until link, because paint looks at the map and the
// painter and not at the component.
void TMDMapAnimation::bind(MRC* component)
{
    bindingLock.lock();
    mrc = component;
    bindingLock.unlock();
}

// Both pointers change under one lock, so paint never meets a painter paired with the map of an
// earlier binding.
void TMDMapAnimation::link(MRCPainter* painter, VLKPMap* dynamic)
{
    bindingLock.lock();
    layerPainter = painter;
    dynamicMap = dynamic;
    bindingLock.unlock();
}

void TMDMapAnimation::unbind()
{
    bindingLock.lock();
    mrc = nullptr;
    layerPainter = nullptr;
    dynamicMap = nullptr;
    bindingLock.unlock();
}

// Goes by the map alone, so it stays false after bind until link has passed a map. The answer can
// be out of date as soon as the lock is released.
bool TMDMapAnimation::isBound()
{
    bindingLock.lock();
    bool bound = dynamicMap != nullptr;
    bindingLock.unlock();
    return bound;
}

bool TMDMapAnimation::claimsLayer(const VLKPLayer* layer) { return layer && layer->name.equals(MARKER_LAYER); }

double TMDMapAnimation::sizeFactor(double metresPerPixel) const
{
    // Linear in 1/m from (0.001, minSize) to (0.125, 1.0), held at 1.0 above. The view's resolution may be 0 (the
    // finest of all, held like every one up to 8 m without dividing by it) or no number (no size: nothing drawn).
    const double x0 = 0.001, x1 = 0.125;
    if (std::isnan(metresPerPixel))
        return 0.0;
    const double x = metresPerPixel >= 0.0 && metresPerPixel <= 1.0 / x1 ? x1 : 1.0 / metresPerPixel;
    // With minSize 0.3, 16 metres per pixel gives x = 0.0625 and a factor of about 0.65; 100
    // metres per pixel gives x = 0.01 and about 0.35.
    return (1.0 - minSize) / (x1 - x0) * (x - x0) + minSize;
}

// Faster traffic gets wider gaps, and zooming out narrows them. 50 km/h gives 80 pixels at 50
// metres per pixel and 48 at 100; 8 km/h at 100 would give 7 and is raised to 10. The lower limit
// also keeps the spacing positive, which flowShift and placeDashes rely on.
int TMDMapAnimation::flowSpacing(int64_t speedKmh, double metresPerPixel)
{
    double factor = metresPerPixel > 338.0 ? 0.48 : metresPerPixel > 75.0 ? 0.96 : 1.6;
    return std::max(MIN_SPACING, toInt(std::trunc(static_cast<double>(speedKmh) * factor)));
}

int64_t TMDMapAnimation::flowShift(int64_t speedKmh, int spacing, int64_t elapsedMs, int objectNumber)
{
    int64_t moved = 0;
    if (speedKmh != 0) {
        // The second remainder keeps the phase between 0 and 2999 even when the elapsed time is
        // negative, as after the system clock was set back.
        int64_t phase = ((elapsedMs % FLOW_PERIOD_MS) + FLOW_PERIOD_MS) % FLOW_PERIOD_MS;
        // The result stays below one spacing, so the jump back to 0 at the end of a period
        // continues the same pattern. Phase 1000 with spacing 50 gives 16; object number 7 then
        // makes the shift 23.
        moved = static_cast<int64_t>(static_cast<double>(phase) * spacing * (1.0 / FLOW_PERIOD_MS));
    }
    return moved + objectNumber;
}

// Rounds to the nearest whole mile per hour for speeds from 0 up: 15 km/h becomes 9 and 16 km/h
// becomes 10, which is just where speedColour changes from slow to medium.
int64_t TMDMapAnimation::mphOf(int64_t speedKmh)
{
    return static_cast<int64_t>(std::trunc(static_cast<double>(speedKmh) * KMH_TO_MPH + 0.5));
}

// Slow ends at 9, medium covers 10 to 19 and fast begins at 20. A missing speed is read as 0 by
// the callers and so gets the slow colour.
const Color& TMDMapAnimation::speedColour(int64_t mph) const
{
    return mph < 10 ? slowColor : mph < 20 ? mediumColor : fastColor;
}

bool TMDMapAnimation::markersShown(int64_t nowMs)
{
    int64_t phase = ((nowMs % BLINK_PERIOD_MS) + BLINK_PERIOD_MS) % BLINK_PERIOD_MS;
    // Phases 0 to 999 show the markers and 1000 to 1999 hide them. The phase comes from the time
    // of day and not from the object, so all markers blink together.
    return phase * 0.0005 < 0.5;
}

// Walks the line with a moving point (cx, cy) and the distance still to go to the next head. On a
// line from (0, 0) to (100, 0) with shift 24 and spacing 48, heads fall at x = 24 and 72 with
// tails at 14 and 62; the remaining 28 pixels count towards the next head, which is due 20 pixels
// into the following segment.
bool TMDMapAnimation::placeDashes(const PointBuffer& line, int64_t shift, int spacing, PointBuffer& heads,
                                  PointBuffer& tails)
{
    heads.count = 0;
    tails.count = 0;
    if (line.count < 2 || spacing <= 0)
        return false;
    // A negative shift (object numbers may be negative) still starts inside the first spacing.
    double start = static_cast<double>(((shift % spacing) + spacing) % spacing);
    // The sum of the horizontal and vertical steps is never shorter than the line itself, so it
    // serves as an upper estimate without square roots. The limit of 1000 keeps a very long line
    // from reserving huge buffers.
    double estimate = 0;
    for (int i = 1; i < line.count; i++)
        estimate += std::fabs(static_cast<double>(line.x[i]) - line.x[i - 1]) +
                    std::fabs(static_cast<double>(line.y[i]) - line.y[i - 1]);
    int capacity = static_cast<int>(std::min(estimate / spacing + 1.0, 1000.0));
    heads.ensureCapacity(capacity, false);
    tails.ensureCapacity(capacity, false);
    double cx = line.x[0], cy = line.y[0], remaining = start;
    for (int i = 1; i < line.count;) {
        double dx = line.x[i] - cx, dy = line.y[i] - cy;
        double d = std::sqrt(dx * dx + dy * dy);
        // Repeated points, or a head that fell exactly on a corner, leave no length to divide by.
        // The walk moves on with the remaining distance unchanged.
        if (d == 0) {
            i++;
            continue;
        }
        if (remaining > d) {
            remaining -= d;
            cx = line.x[i];
            cy = line.y[i];
            i++;
            continue;
        }
        // Both buffers are emptied, so a line that is too long shows no dashes rather than a part
        // of them.
        if (heads.count == MAX_DASHES) {
            heads.count = 0;
            tails.count = 0;
            return false;
        }
        double ux = dx / d, uy = dy / d;
        double hx = cx + ux * remaining, hy = cy + uy * remaining;
        push(heads, hx, hy);
        // The tail lies back along the current segment's direction. It does not follow a bend just
        // passed, and the first tail can lie before the start of the line.
        push(tails, hx - ux * DASH_LENGTH, hy - uy * DASH_LENGTH);
        cx = hx;
        cy = hy;
        // The walk goes on from the unrounded head, so the rounding in push does not add up along
        // the line. A positive spacing is what makes the loop advance and end.
        remaining = spacing;
    }
    return true;
}

// Names and values are both string fields of the object: for the strings "LU_SPEED", "45" the name
// LU_SPEED gives "45". Fields of other types in between are skipped. out is emptied first, so it
// is empty after a false answer, including when the name is the last string and has no value
// behind it.
bool TMDMapAnimation::attribute(const VLKObject* object, const MCHAR* name, String& out)
{
    out.clear();
    const MGenericDescriptor* d = object && object->layer ? object->layer->attributes : nullptr;
    if (!d)
        return false;
    String field;
    for (int i = 0; i + 1 < d->size(); i++) {
        if (d->getType(i) != MGenericDescriptor::STRING)
            continue;
        object->getString(i, field);
        if (!field.equals(name))
            continue;
        for (int j = i + 1; j < d->size(); j++) {
            if (d->getType(j) == MGenericDescriptor::STRING) {
                object->getString(j, out);
                return true;
            }
        }
        return false;
    }
    return false;
}

// Accepts an optional minus sign and one to nine digits, which keeps the value within 999999999
// and the sum from overflowing. "-090" gives -90; a lone "-", a plus sign, a space or a decimal
// point gives the fallback.
int64_t TMDMapAnimation::intAttribute(const VLKObject* object, const MCHAR* name, int64_t fallback)
{
    String value;
    if (!attribute(object, name, value) || value.length() == 0)
        return fallback;
    bool negative = value[0] == u'-';
    int start = negative ? 1 : 0;
    if (value.length() == start || value.length() - start > 9)
        return fallback;
    int64_t v = 0;
    for (int i = start; i < value.length(); i++) {
        if (value[i] < u'0' || value[i] > u'9')
            return fallback;
        v = v * 10 + (value[i] - u'0');
    }
    return negative ? -v : v;
}

void TMDMapAnimation::shapeMarker(double size, double radians, int sx, int sy)
{
    FixedRotation turn(size / 65536.0, radians);
    // Turning the tip alone tells how far it lies from the head's centre. At size 1 and angle 0
    // that is (30, 0), so the head is placed 30 pixels left of the position.
    int tx = 30 * 65536, ty = 0;
    turn.rotate(tx, ty);
    // The tip touches the position and the head trails behind; differences in doubles, held in the int range.
    headX = toInt(static_cast<double>(sx) - tx);
    headY = toInt(static_cast<double>(sy) - ty);
    markerDisc.ensureCapacity(discTurned.count, false);
    markerDisc.count = discTurned.count;
    bool headNear = headX >= -HEAD_LIMIT && headX <= HEAD_LIMIT && headY >= -HEAD_LIMIT && headY <= HEAD_LIMIT;
    // The general way, with every point held in range, serves far-off heads, very large sizes and
    // coefficients with fewer than 16 fraction bits, for which n below would be negative. The size
    // test is written as a negation so that NaN ends up here too.
    if (!headNear || turn.shift < 16 || !(std::fabs(size) <= DISC_SCALE_LIMIT)) {
        FixedRotation::copy(markerOutline, teardrop);
        turn.rotateAll(markerOutline);
        FixedRotation::translateAll(markerOutline, headX, headY);
        // The disc's turn by 1 radian is the same for every marker: it was made once; here it is only scaled.
        for (int i = 0; i < discTurned.count; i++) {
            markerDisc.x[i] = Math::clampToInt(int64_t(toInt(discTurned.x[i] * size)) + headX);
            markerDisc.y[i] = Math::clampToInt(int64_t(toInt(discTurned.y[i] * size)) + headY);
        }
        return;
    }
    // The usual marker, in one pass per shape: the teardrop's points are whole pixels below 2^5 and the
    // coefficients below 2^15, so the turned 16.16 point has no fraction bits and its rounding is a shift of the
    // whole-pixel sums, all within 32 bits; a head within 2^30 and the small turned points never leave the int
    // range, nor does a disc point scaled by a size within 2^20, so nothing needs holding.
    markerOutline.ensureCapacity(TEARDROP_POINTS, false);
    markerOutline.count = TEARDROP_POINTS;
    // The points below are whole pixels and not 16.16 values, so 16 of the shift's bits are
    // already accounted for. half rounds to the nearest pixel; with n = 0 there is nothing to
    // round, and a shift by -1 would be undefined.
    const int n = turn.shift - 16;
    const int half = n > 0 ? 1 << (n - 1) : 0;
    const int cosY = turn.cosY, sinX = turn.sinX, sinY = turn.sinY, cosX = turn.cosX;
    int* outX = markerOutline.x;
    int* outY = markerOutline.y;
    for (int i = 0; i < TEARDROP_POINTS; i++) {
        int x = TEARDROP[i][0], y = TEARDROP[i][1];
        outX[i] = ((x * cosY - y * sinX + half) >> n) + headX;
        outY[i] = ((x * sinY + y * cosX + half) >> n) + headY;
    }
    int* discX = markerDisc.x;
    int* discY = markerDisc.y;
    const double* turnedX = discTurned.x;
    const double* turnedY = discTurned.y;
    for (int i = 0; i < markerDisc.count; i++) {
        discX[i] = static_cast<int>(turnedX[i] * size) + headX;
        discY[i] = static_cast<int>(turnedY[i] * size) + headY;
    }
}

void TMDMapAnimation::paint(int phase, MapTransform* view, Graphics* graphics)
{
    if (phase != 0 || !view || !graphics)
        return;
    // Held to the end of the method, so unbind cannot take the map or painter away in mid-frame.
    // The order is this lock first and the map's lock second; code that takes both must keep it,
    // and every early return must release what it holds.
    bindingLock.lock();
    VLKPMap* map = dynamicMap;
    if (!map || !layerPainter) {
        bindingLock.unlock();
        return;
    }
    Rectangle area = *view->getVisibleRect();
    // Taken in 64 bits: the stopwatch's int reading stops at 24.8 days, and the flow runs as long as the panel.
    const double elapsed = static_cast<double>(System::currentTimeMillis() - clock.getStartTime());
    map->mapLock.lock();
    VLKObjectCursor* cursor = map->createCursor();
    // The flow comes first, so that markers are painted over the dashes. A map without this layer
    // can still show its markers.
    if (VLKPLayer* flow = findLayer(map, FLOW_LAYER)) {
        cursor->init(flow, &area, 1, 0);
        for (VLKObject* o = cursor->next(); o; o = cursor->next())
            paintFlow(o, view, graphics, elapsed);
    }
    VLKPLayer* markers = findLayer(map, MARKER_LAYER);
    // Markers need three things: the layer, the visible half of the blink, and the painter's word
    // that the layer is forced. The flow layer depends on none of this.
    if (markers && markersShown(System::currentTimeMillis()) && layerPainter->isLayerForced(markers->index)) {
        cursor->init(markers, &area, 1, 0);
        for (VLKObject* o = cursor->next(); o; o = cursor->next())
            paintMarker(o, view, graphics);
    }
    delete cursor;
    map->mapLock.unlock();
    bindingLock.unlock();
}

void TMDMapAnimation::paintFlow(VLKObject* object, MapTransform* view, Graphics* graphics, double elapsedMs)
{
    // An object without a usable speed counts as 0: its dashes stand still, 10 pixels apart, in
    // the slow colour.
    int64_t speed = intAttribute(object, u"LU_SPEED", 0);
    double m = view->getMetresPerPixel();
    int spacing = flowSpacing(speed, m);
    int64_t shift = flowShift(speed, spacing, static_cast<int64_t>(elapsedMs), object->id);
    const Color& colour = speedColour(mphOf(speed));
    graphics->setColor(colour);
    geometry.count = object->decodeGeometry(geometry);
    if (geometry.count < 2 || m > NO_DASHES_ABOVE_MPP)
        return;
    int last = geometry.count - 1;
    // The larger scale of the two ends counts, so a line is dropped only when both ends are too
    // small. At 200 metres per pixel the size factor is about 0.32, and a scale below about 0.93
    // already drops it.
    double perspective = std::max(view->getPointScale(geometry.x[0], geometry.y[0], 0),
                                  view->getPointScale(geometry.x[last], geometry.y[last], 0));
    if (perspective * sizeFactor(m) < minSize)
        return;
    // Dashes are placed on the projected line, so their spacing and length are in screen pixels
    // whatever the zoom or perspective.
    if (!view->projectPolyline(geometry.x, geometry.y, geometry.count, 0, screenLine, false, 0, 2, clipWork) ||
        screenLine.count < 2)
        return;
    graphics->setStroke(1, &colour, 1);
    if (!placeDashes(screenLine, shift, spacing, dashHeads, dashTails))
        return;
    for (int i = 0; i < dashHeads.count; i++)
        graphics->drawLine(dashTails.x[i], dashTails.y[i], dashHeads.x[i], dashHeads.y[i]);
}

void TMDMapAnimation::paintMarker(VLKObject* object, MapTransform* view, Graphics* graphics)
{
    int64_t heading = intAttribute(object, u"LU_HEADING", 0);
    // This attribute is already in miles per hour and needs no mphOf. The limit applies to the
    // label as well: 120 is shown as 95.
    int64_t mph = std::min<int64_t>(intAttribute(object, u"LU_SPEED_MPH", 0), MAX_MARKER_MPH);
    int sx = 0, sy = 0;
    view->mapToScreen(object->x, object->y, 0, sx, sy);
    const Color& colour = speedColour(mph);
    graphics->setColor(colour);
    double m = view->getMetresPerPixel();
    if (m >= NO_MARKERS_FROM_MPP)
        return;
    double s = view->getPointScale(object->x, object->y, 0) * sizeFactor(m);
    if (s < minSize)
        return;
    // The heading is clockwise from north; the unturned teardrop points east. On a turned map north is turned with
    // it, and so is the marker.
    const double turn = view->instanceof(OID_MAPVIEW3D) ? static_cast<MapView*>(view)->getRotationZ() : 0.0;
    // Taking off 90 degrees joins the two conventions: heading 90 gives angle 0, pointing east,
    // and heading 0 gives -90 degrees, pointing up on an unturned map.
    shapeMarker(s, turn + static_cast<double>(heading - 90) * MapTransform::PI / 180.0, sx, sy);
    // The order builds the marker in layers: the coloured outline, the white disc on its head,
    // then the black text.
    graphics->fillPolygon(markerOutline.x, markerOutline.y, markerOutline.count, false);
    graphics->setColor(Color(255, 255, 255, 255));
    graphics->fillPolygon(markerDisc.x, markerDisc.y, markerDisc.count, false);

    text.clear();
    if (markerText == 0)
        text.append(static_cast<int>(mph));
    else
        attribute(object, u"LU_DELAY", text);
    // The text grows with the marker: scale 1.0 gives size 21 and scale 0.5 gives 11.
    Font font(u"SansSerif:1", 0, toInt(std::trunc(s * 20.0 + 1.0)), 0, true);
    graphics->setFont(font);
    FontMetrics* metrics = graphics->getFontMetrics(font);
    int h = metrics ? toInt(std::trunc(metrics->getHeight() * 0.75)) : 0;
    int w = metrics ? metrics->stringWidth(text) : 0;
    // The metrics object is owned here and is freed once both measures are taken. When there is
    // none, both count as 0 and the text is drawn without centring.
    delete metrics;
    graphics->setColor(Color(0, 0, 0, 255));
    // Centres the text on the head: a width of 22 starts it 12 pixels to the left, and a font
    // height of 24 gives h = 18 and puts it 9 pixels below the centre.
    graphics->drawString(text, toInt(static_cast<double>(headX) - (w + 2) / 2), toInt(static_cast<double>(headY) + h / 2));
}
