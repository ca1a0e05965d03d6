// The flat, north-up map view of a canvas: centre and scale, zoom level, and integer projection of points,
// lengths and polylines between map units and screen pixels.
#include "mapengine/MapTransform.h"

#include <cstring>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "mbase/Math.h"

namespace {

// One arc minute of a great circle in metres, and its inverse, as the latitude correction assumes them.
constexpr double METRES_PER_MINUTE = 1855.331536983359;
constexpr double MINUTES_PER_METRE = 0.0005389872268467613;
// About 118/81 and its inverse: the ratio of the raster's x and y units that the aspect factor corrects.
constexpr double SCALED_ASPECT = 1.4567901234567904;
constexpr double FIXED_ASPECT = 0.6864406779661016;

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// The larger share of ln(a)/ln(b), 0 when the denominator vanishes (the whole map fits at the largest scale).
double logRatio(double a, double b)
{
    double d = Math::log(b);
    return d != 0 ? Math::log(a) / d : 0;
}

// The map's distance over the diagonal of the 1000 x 1000 map units around (x, y); the corners stay ints also for
// a centre at the ends of the int range.
double diagonalDistance(VLKPMap* map, int x, int y)
{
    return map->getDistance(Math::clampToInt((int64_t)x - 500), Math::clampToInt((int64_t)y - 500),
                            Math::clampToInt((int64_t)x + 500), Math::clampToInt((int64_t)y + 500));
}

}  // namespace

MapTransform::MapTransform(MapCanvas* canvas) : canvas(canvas)
{
    if (!canvas) return;
    canvas->lock.lock();
    // Set before zoomTo, which reads it through aspect. A negative mode asks for the latitude
    // correction, here in full up to 30 metres per pixel and fading beyond that.
    aspectMode = -30.0;
    MapPainterBase* entry = canvas->getMapEntry(0);
    if (entry && entry->map) {
        map = entry->map;
        centerX = map->rasterWidth / 2;
        centerY = map->rasterHeight / 2;
        MapTransform::zoomTo(map->rasterWidth, map->rasterHeight, true);
    } else {
        centerX = centerY = 1;
    }
    canvas->lock.unlock();
}

// The copy's layerFlags stays null, so the two destructors do not delete the same array. The copy
// must call queryLayer with a negative layer before it can start a cursor on any layer.
MapTransform::MapTransform(const MapTransform& other)
    : Object(other), canvas(other.canvas), centerX(other.centerX), centerY(other.centerY),
      quickPaint(other.quickPaint), pickMargin(other.pickMargin), map(other.map), zoomPercent(other.zoomPercent),
      metresPerPixel(other.metresPerPixel), extentWidth(other.extentWidth), extentHeight(other.extentHeight),
      aspectMode(other.aspectMode), scaleY(other.scaleY), aspectFactor(other.aspectFactor), scaleX(other.scaleX),
      fixedScaleY(other.fixedScaleY), fixedScaleX(other.fixedScaleX), fixedShift(other.fixedShift),
      visibleRect(other.visibleRect)
{
}

MapTransform::~MapTransform() { delete[] layerFlags; }

bool MapTransform::instanceof(int classId) const { return classId == OID_MAPTRANSFORM || Object::instanceof(classId); }

MapTransform* MapTransform::clone() const { return new MapTransform(*this); }

void MapTransform::copyViewFrom(MapTransform* other)
{
    setAspectMode(other->getAspectMode());
    setZoomPercent(other->getZoomPercent());
    setCenter(other->centerX, other->centerY);
    setZoomPercent(other->getZoomPercent());
}

// Ask with a negative layer first for each entry: the one flag array describes the entry last
// asked about. A newly made array starts at zero, so a painter that is no event listener leaves
// every layer hidden in it.
bool MapTransform::queryLayer(MapPainterBase* painter, int layer, int band)
{
    VLKPMap* entryMap = painter->map;
    if (layer < 0) {
        int n = entryMap->layerCount;
        if (layerFlagsSize < n) {
            delete[] layerFlags;
            layerFlags = new unsigned char[n > 0 ? n : 1]();
            layerFlagsSize = n;
        }
        if (painter->painter && painter->painter->instanceof(OID_MAPEVENTLISTENER))
            static_cast<MapEventListener*>(painter->painter)->getVisibleLayers(this, layerFlags);
        return true;
    }
    // layerFlags only grows, so it can be longer than this map has layers. After an 8-layer map,
    // layer 5 of a 3-layer map passes the size test and is turned down by layerCount.
    if (!layerFlags || layer >= layerFlagsSize || layer >= entryMap->layerCount || !layerFlags[layer]) return false;
    painter->cursor->init(entryMap->layers[layer], &visibleRect, 1, 0);
    return true;
}

bool MapTransform::isSimilar(MapTransform* other, int percent, int scalePercent)
{
    return compareView(other, percent, scalePercent, true);
}

int MapTransform::selectBand(int index) { return 1; }

bool MapTransform::intersects(MapTransform* other) { return visibleRect.intersects(other->visibleRect); }

// Touching counts on the left and top but not on the right and bottom. With a visible range of 100
// to 150 in x, a rectangle ending at 100 meets it and one starting at 150 does not.
bool MapTransform::intersectsRect(int x, int y, int w, int h)
{
    const Rectangle& r = visibleRect;
    return (int64_t)x + w >= r.x && (int64_t)y + h >= r.y && x < (int64_t)r.x + r.width &&
           y < (int64_t)r.y + r.height;
}

bool MapTransform::contains(int x, int y) { return visibleRect.contains(x, y); }

// A negative size tells zoomTo to keep the scale. zoomTo may then move the centre into the
// canvas's bounds, so centerX and centerY can differ from x and y afterwards.
void MapTransform::setCenter(int x, int y)
{
    centerX = x;
    centerY = y;
    zoomTo(-1, -1, false);
}

void MapTransform::zoomToSize(int w, int h) { zoomTo(w, h, true); }

void MapTransform::zoomToDistance(double metres)
{
    if (!map) return;
    double dv = map->getDistance(centerX, centerY, centerX, Math::clampToInt((int64_t)centerY + 1000));
    double dh = map->getDistance(centerX, centerY, Math::clampToInt((int64_t)centerX + 1000), centerY);
    // A map whose units measure no ground here (a scale too fine, or coordinates beyond any world) gives metres no
    // size on the screen: the view stays as it is.
    if (!(dv > 0) || !(dh > 0)) return;
    zoomTo(ViewMath::truncInt(metres / dh * 1000), ViewMath::truncInt(metres / dv * 1000), true);
}

// The scale for a percentage depends on the aspect factor, which can itself depend on the scale,
// so up to six rounds of trial solve for both. Each round predicts the scale zoomTo would pick and
// feeds its aspect factor into the next.
void MapTransform::setZoomPercent(double percent)
{
    // Without extents there is no zoom level to invert.
    if (!map || extentWidth <= 0 || extentHeight <= 0) return;
    double w = canvas->width, h = canvas->height, most = canvas->maxScale;
    double ew = extentWidth, eh = extentHeight;
    double f = 1.0, previousError = 100, vw = 0, vh = 0;
    for (int round = 0; round < 6; round++) {
        double a = w / (ew * f), b = h / eh;
        // Interpolates by factors from the scale that fits the whole map to the largest one: fit
        // 0.01, largest 1 and 50 percent give 0.1. The tighter axis sets the fitting scale.
        double s = a < b ? a * Math::exp(Math::log(most / a) * percent * 0.01)
                         : b * Math::exp(Math::log(most / b) * percent * 0.01);
        vw = (1 / s) / f * w;
        vh = (1 / s) * h;
        double d = h / Math::min(vh, eh);
        double f2 = aspect(d);
        double t = w / (Math::min(vw, ew) * f2);
        if (d > t) d = t;
        f = aspect(d);
        double a2 = w / (ew * f);
        double r = a2 < b ? logRatio(ew * d * f / w, ew * f * most / w) : logRatio(eh * d / h, eh * most / h);
        double error = Math::abs(100 * r - percent);
        if (!(error < previousError)) break;
        previousError = error;
    }
    zoomTo(ViewMath::truncInt(vw), ViewMath::truncInt(vh), true);
}

void MapTransform::zoomBy(int percent)
{
    if (degenerate()) return;
    double vh = screenToMapLength(canvas->height), vw = screenToMapLength(canvas->width);
    zoomTo(ViewMath::truncInt(vw * percent * 0.01), ViewMath::truncInt(vh * percent * 0.01), true);
}

// The centre is set before the size because the aspect factor, and so the scale, can depend on it.
// Corners may come in either order, and a rectangle of no size is fitted as one unit.
void MapTransform::fitBounds(int x0, int y0, int x1, int y1, int marginPixels)
{
    if (!map) return;
    setCenter((int)(((int64_t)x0 + x1) / 2), (int)(((int64_t)y0 + y1) / 2));
    zoomTo(Math::clampToInt(abs64((int64_t)x1 - x0)), Math::clampToInt(abs64((int64_t)y1 - y0)), false);
    // Puts the rectangle's middle at the focus point also when the projection is not symmetric.
    int a = centerX, b = centerY;
    // a and b start as the centre and stay so without a scale. Otherwise they become the map point
    // under the focus, and the centre moves against the error: centre 1000 with 1040 under the
    // focus gives 960.
    screenToMap(canvas->focusX, canvas->focusY, a, b);
    setCenter(Math::clampToInt(2 * (int64_t)centerX - a), Math::clampToInt(2 * (int64_t)centerY - b));
    if (marginPixels < 1) return;
    int m = screenToMapLength(marginPixels);
    zoomToSize(Math::clampToInt((int64_t)visibleRect.width + 2 * (int64_t)m),
               Math::clampToInt((int64_t)visibleRect.height + 2 * (int64_t)m));
}

void MapTransform::pan(int direction)
{
    static const signed char offsets[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    if (direction < 0 || direction > 7 || degenerate()) return;
    int dx = screenToMapLength(canvas->width / 3), dy = screenToMapLength(canvas->height / 3);
    setCenter(Math::clampToInt(centerX + (int64_t)offsets[direction][0] * dx),
              Math::clampToInt(centerY + (int64_t)offsets[direction][1] * dy));
}

double MapTransform::getScaledAspectFactor() { return aspectFactor * SCALED_ASPECT; }

double MapTransform::getAspectFactor() { return aspectFactor; }

void MapTransform::setAspectMode(double mode)
{
    aspectMode = mode;
    zoomTo(-1, -1, false);
}

double MapTransform::getAspectMode() { return aspectMode; }

double MapTransform::getZoomPercent() { return zoomPercent; }

double MapTransform::getMetresPerPixel() { return metresPerPixel; }

Rectangle* MapTransform::getVisibleRect() { return &visibleRect; }

int MapTransform::getDetailLevel()
{
    // Counts the bits in a quarter of the map units per pixel: 20 units give 5, which takes three
    // halvings to reach 0, so level 3. Below 4 units, or with no scale (-1), the level is 0.
    int k = (screenToMapLength(1) / 2) >> 1;
    int level = 0;
    while (k > 0) {
        k >>= 1;
        level++;
    }
    return level;
}

void MapTransform::screenToMap(int sx, int sy, int& x, int& y)
{
    if (degenerate()) return;
    x = Math::clampToInt(ViewMath::truncLong((sx - (double)canvas->focusX) / scaleX) + centerX);
    y = Math::clampToInt(ViewMath::truncLong((sy - (double)canvas->focusY) / scaleY) + centerY);
}

int MapTransform::screenToMapLength(int pixels)
{
    if (degenerate()) return -1;
    int64_t p = pixels;
    if (fixedShift <= 18) return Math::clampToInt(p * ((int64_t)1 << fixedShift) / fixedScaleY);
    // Divides before applying the rest of the shift, so the result is a multiple of 2^(fixedShift
    // - 18). One pixel at shift 20 with fixedScaleY 30000 gives 8 * 4 = 32 units.
    return Math::clampToInt(p * (1 << 18) / fixedScaleY * ((int64_t)1 << (fixedShift - 18)));
}

bool MapTransform::projectPolyline(const int* xs, const int* ys, int n, int tag, PointBuffer& out, bool closed,
                                   int minStepPixels, int lineWidth, PointBuffer& work)
{
    // The points stay relative to the focus until compactPoints adds it, because clipPolyline's
    // bounds are relative too. Compaction comes last since clipping can write a point twice on a
    // bound. A false answer leaves out empty.
    mapToScreenArray(xs, ys, n, out, minStepPixels);
    if (!clipPolyline(out.x, out.y, out.count, tag, out, closed, lineWidth, work)) return false;
    out.count = compactPoints(out.x, out.y, out.count, tag);
    return true;
}

void MapTransform::mapToScreen(int x, int y, int height, int& sx, int& sy)
{
    if (degenerate()) return;
    sx = ViewMath::wrapAdd(canvas->focusX,
                           ViewMath::fixedProduct(ViewMath::wrapSub(x, centerX), fixedScaleX, fixedShift));
    sy = ViewMath::wrapAdd(canvas->focusY,
                           ViewMath::fixedProduct(ViewMath::wrapSub(y, centerY), fixedScaleY, fixedShift));
}

int MapTransform::mapToScreenLength(int length)
{
    if (degenerate()) return -1;
    return ViewMath::fixedProduct(length, fixedScaleY, fixedShift);
}

double MapTransform::getPointScale(int x, int y, int height) { return 1.0; }

// The step is compared per axis, in map units, with the last kept point rather than the previous
// one, so small moves add up until a point is kept. The end point gets no exemption.
void MapTransform::mapToScreenArray(const int* xs, const int* ys, int n, PointBuffer& out, int minStepPixels)
{
    out.count = 0;
    if (n < 1 || degenerate()) return;
    int64_t step = screenToMapLength(minStepPixels);
    out.ensureCapacity(n, false);
    int lastX = 0, lastY = 0, k = 0;
    for (int i = 0; i < n; i++) {
        int x = xs[i], y = ys[i];
        if (i > 0 && abs64((int64_t)x - lastX) <= step && abs64((int64_t)y - lastY) <= step) continue;
        lastX = x;
        lastY = y;
        out.x[k] = ViewMath::fixedProduct(ViewMath::wrapSub(x, centerX), fixedScaleX, fixedShift);
        out.y[k] = ViewMath::fixedProduct(ViewMath::wrapSub(y, centerY), fixedScaleY, fixedShift);
        k++;
    }
    out.count = k;
}

// Compares the points before the focus is added. Writing in place works because k never passes i.
// With focus (100, 100), points (5, 5), (5, 5), (7, 5) become (105, 105), (107, 105).
int MapTransform::compactPoints(int* xs, int* ys, int n, int tag)
{
    int lastX = NO_POINT, lastY = NO_POINT, k = 0;
    for (int i = 0; i < n; i++) {
        int x = xs[i], y = ys[i];
        if (x == lastX && y == lastY) continue;
        lastX = x;
        lastY = y;
        xs[k] = ViewMath::wrapAdd(x, canvas->focusX);
        ys[k] = ViewMath::wrapAdd(y, canvas->focusY);
        k++;
    }
    return k;
}

double MapTransform::getRowScale(int row, int height) { return 1.0; }

bool MapTransform::clipPolyline(const int* xs, const int* ys, int n, int tag, PointBuffer& out, bool closed,
                                int lineWidth, PointBuffer& work)
{
    // The margin puts cut ends and the stretches along a bound off the screen. A canvas 400 high
    // with focusY 200 and lineWidth 3 gives y bounds of -205 and 205.
    int m = lineWidth + 2;
    int fx = canvas->focusX, fy = canvas->focusY;
    const int low = -(fy + m), high = canvas->height - fy + m, left = -(fx + m), right = canvas->width - fx + m;
    // Wholly inside both bounds (as each pass tests it), the usual case: neither pass would cut anything.
    if (n >= 2) {
        bool inside = true;
        for (int i = 0; i < n; i++)
            inside &= low <= ys[i] && ys[i] < high && left <= xs[i] && xs[i] < right;
        if (inside) return passThrough(xs, ys, n, out);
    }
    // This pass writes only to work, so xs and ys may be out's arrays; work has to be a buffer of
    // its own.
    if (!clipAxis(xs, ys, n, false, low, high, closed, work)) {
        out.count = 0;
        return false;
    }
    return clipAxis(work.x, work.y, work.count, true, left, right, closed, out);
}

bool MapTransform::passThrough(const int* xs, const int* ys, int n, PointBuffer& out)
{
    if (xs == out.x && ys == out.y) {
        out.ensureCapacity(n + 2, true);
        out.count = n;
        return true;
    }
    out.ensureCapacity(n + 2, false);
    return copyWhole(xs, ys, n, out);
}

// One segment adds at most three points, two crossings and its end, and appendPoint does not check
// for room, so this runs before each segment. With 40 points and 42 places it asks for 54.
void MapTransform::reserveForPoint(PointBuffer& dst)
{
    if (dst.capacity - dst.count > 2) return;
    dst.ensureCapacity(dst.count + dst.count / 4 + 4, true);
}

void MapTransform::appendPoint(PointBuffer& dst, int x, int y)
{
    dst.x[dst.count] = x;
    dst.y[dst.count] = y;
    dst.count++;
}

bool MapTransform::copyWhole(const int* xs, const int* ys, int n, PointBuffer& dst)
{
    std::memcpy(dst.x, xs, sizeof(int) * (size_t)n);
    std::memcpy(dst.y, ys, sizeof(int) * (size_t)n);
    dst.count = n;
    return true;
}

// With bounds 0 and 100, a segment from 150 to -10 is written as low then high; the swap makes it
// high then low. dst needs at least two points.
void MapTransform::swapLastTwo(PointBuffer& dst)
{
    int k = dst.count;
    int tx = dst.x[k - 1], ty = dst.y[k - 1];
    dst.x[k - 1] = dst.x[k - 2];
    dst.y[k - 1] = dst.y[k - 2];
    dst.x[k - 2] = tx;
    dst.y[k - 2] = ty;
}

// Cuts the line at the two bounds but keeps it one line: a stretch outside is replaced by its
// crossing points, joined along the bound. Fewer than two points give an empty result.
bool MapTransform::clipAxis(const int* xs, const int* ys, int n, bool onX, int low, int high, bool closed,
                            PointBuffer& dst)
{
    dst.count = 0;
    if (n < 2) return false;
    dst.ensureCapacity(n + 2, false);
    const int* c = onX ? xs : ys;  // the clipped coordinate
    const int* o = onX ? ys : xs;  // the other one
    // Wholly inside (a point on high counts as a crossing below): the line comes through unchanged.
    bool inside = true;
    for (int i = 0; i < n; i++)
        inside &= low <= c[i] && c[i] < high;
    if (inside) return copyWhole(xs, ys, n, dst);
    auto put = [&](int cv, int ov) {
        if (onX)
            appendPoint(dst, cv, ov);
        else
            appendPoint(dst, ov, cv);
    };
    // The other coordinate where the segment from (cp, op) to (cc, oc) meets bound b. Points span the whole int
    // range, so the product needs more than 64 bits; the quotient is no larger than op - oc.
    auto crossing = [](int cp, int op, int cc, int oc, int b) {
        // A segment from (0, 0) to (10, 20) meets bound 5 at 0 + (-20 * -5) / 10 = 10. The divisor
        // is not zero, because the calls below are made only when the ends lie on different sides
        // of b.
        return Math::clampToInt(op + (int64_t)((__int128)((int64_t)op - oc) * ((int64_t)cp - b) / ((int64_t)cc - cp)));
    };
    int start = 1, pc, po;
    // A closed line begins with the edge from the last point to the first; the last point itself
    // is written when the loop reaches it. An open line's first point is written here if inside.
    if (closed) {
        pc = c[n - 1];
        po = o[n - 1];
        start = 0;
    } else {
        pc = c[0];
        po = o[0];
        if (low <= pc && pc <= high) put(pc, po);
    }
    for (int i = start; i < n; i++) {
        reserveForPoint(dst);
        int cc = c[i], oc = o[i];
        int written = 0;
        // low belongs to the inside and high does not, so going from 50 to a high of 100 writes a
        // crossing and then the end, the same point twice; compactPoints drops the repeat in
        // projectPolyline.
        if ((pc < low) != (cc < low)) {
            put(low, crossing(pc, po, cc, oc, low));
            written++;
        }
        if ((pc >= high) != (cc >= high)) {
            put(high, crossing(pc, po, cc, oc, high));
            written++;
        }
        // Both bounds crossed in one segment: keep path order.
        if (written == 2 && pc > cc) swapLastTwo(dst);
        if (low <= cc && cc <= high) put(cc, oc);
        pc = cc;
        po = oc;
    }
    return dst.count > 0;
}

int MapTransform::fetchGeometry(VLKObject* object, int minStepPixels, int marginPixels, PointBuffer& buffer)
{
    int g = screenToMapLength(marginPixels), s = screenToMapLength(minStepPixels);
    const Rectangle& r = visibleRect;
    const int64_t right = (int64_t)r.x + r.width, bottom = (int64_t)r.y + r.height;
    return object->decodeGeometryClipped(Math::clampToInt((int64_t)r.x - g), Math::clampToInt((int64_t)r.y - g),
                                         Math::clampToInt(right + g), Math::clampToInt(bottom + g), s, buffer);
}

bool MapTransform::compareView(MapTransform* other, int percent, int scalePercent, bool both)
{
    // Asks the other view as well, because each measures the offset against its own visible size;
    // passing false ends the recursion after one turn.
    if (both && !other->compareView(this, percent, scalePercent, false)) return false;
    int64_t tx = (int64_t)screenToMapLength(canvas->width) * percent / 100;
    int64_t ty = (int64_t)screenToMapLength(canvas->height) * percent / 100;
    if (abs64((int64_t)centerX - other->centerX) > tx || abs64((int64_t)centerY - other->centerY) > ty) return false;
    double q = (scalePercent + 100) * 0.01;
    double mine = metresPerPixel, theirs = other->metresPerPixel;
    return mine > theirs ? mine <= theirs * q : theirs <= mine * q;
}

void MapTransform::readBounds(int& minX, int& minY, int& maxX, int& maxY) const
{
    Rectangle r;
    // The rectangle comes back holding corners: its width and height fields are read as the
    // largest x and y, not as sizes.
    canvas->accessMapBounds(false, &r);
    minX = r.x;
    minY = r.y;
    maxX = r.width;
    maxY = r.height;
}

void MapTransform::mapBoundsOfRows(int top, int bottom, int& x0, int& y0, int& x1, int& y1)
{
    const int w = canvas->width;
    const int corners[4][2] = {{0, top}, {w, top}, {0, bottom}, {w, bottom}};
    x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (auto& c : corners) {
        int x = centerX, y = centerY;
        screenToMap(c[0], c[1], x, y);
        x0 = Math::min(x0, x);
        y0 = Math::min(y0, y);
        x1 = Math::max(x1, x);
        y1 = Math::max(y1, y);
    }
}

// Mode 0 gives 1, a positive mode a fixed factor, a negative one the latitude correction. The
// correction reads the centre, so the factor changes when the view moves, and it divides by
// candidateScaleY, which must not be 0.
double MapTransform::aspect(double candidateScaleY)
{
    if (aspectMode == 0) return 1.0;
    if (aspectMode > 0) return aspectMode * FIXED_ASPECT;
    double half = canvas->height / candidateScaleY / 2;
    double phi1 = map->yToWorld(ViewMath::truncInt(centerY - half)) / 60 * PI / 180;
    double phi2 = map->yToWorld(ViewMath::truncInt(centerY + half)) / 60 * PI / 180;
    // The metre constants cancel, leaving the mean cosine of the latitudes at the top and bottom
    // rows times SCALED_ASPECT: at 60 degrees about 0.5 * 1.457 = 0.73.
    double g = ((Math::cos(phi1) * METRES_PER_MINUTE + Math::cos(phi2) * METRES_PER_MINUTE) * 0.5 * MINUTES_PER_METRE) *
               SCALED_ASPECT;
    double m = (1 / candidateScaleY) * diagonalDistance(map, centerX, centerY) / 1414;
    double limit = -aspectMode;
    if (m <= limit) return g;
    // The correction fades out as the view zooms out beyond the limit.
    double t = Math::pow(limit / m, 1.0 / 3);
    // With a limit of 30 and 240 metres per pixel t is 0.5, so g = 0.73 gives 0.865, halfway to
    // the 1 of no correction.
    return (1 - t) + t * g;
}

double MapTransform::chooseScale(int width, int height)
{
    double w = canvas->width, h = canvas->height;
    // A wanted size of 0 counts as one unit; the extents are positive here.
    int wantW = width > 0 ? width : 1, wantH = height > 0 ? height : 1;
    int ew = extentWidth, eh = extentHeight;
    // The height proposes a scale and the width may lower it: a canvas of 800 x 400 and a wanted
    // 4000 x 1000 with f = 1 give 0.4, then 0.2. The returned f belongs to the first proposal and
    // can differ from aspect(scaleY).
    scaleY = h / Math::min(wantH, eh);
    double f = aspect(scaleY);
    double t = w / Math::min(wantW, ew) / f;
    if (scaleY > t) scaleY = t;
    if (scaleY > canvas->maxScale) scaleY = canvas->maxScale;
    return f;
}

void MapTransform::deriveFromScale(double fitAspect, double& fixedY, double& fixedX)
{
    double w = canvas->width, h = canvas->height, most = canvas->maxScale;
    double ew = extentWidth, eh = extentHeight;
    aspectFactor = aspect(scaleY);
    scaleX = scaleY * aspectFactor;
    double f = fitAspect;
    // The axis that limits the whole-map fit measures the zoom. At the fitting scale the first
    // argument is 1, whose logarithm is 0; at maxScale both arguments are equal, giving 100.
    double r = w / (ew * f) < h / eh ? logRatio(ew * f * scaleY / w, ew * f * most / w)
                                     : logRatio(eh * scaleY / h, eh * most / h);
    zoomPercent = 100 * r;
    if (zoomPercent < 0.001) zoomPercent = 0;
    if (zoomPercent > 99.99) zoomPercent = 100;

    // Multipliers between 16384 and 32767 where the shift allows, so that each product stays within 32 bits.
    fixedShift = 16;
    fixedY = scaleY * 65536;
    fixedX = scaleX * 65536;
    // A scale of 0.1 starts at 6553.6 and doubles twice to 26214.4 with shift 18; after truncation
    // a length is multiplied by 26214 and divided by 2^18.
    while ((fixedY < 16384 || fixedX < 16384) && fixedShift < 30) {
        fixedY *= 2;
        fixedX *= 2;
        fixedShift++;
    }
    // Both axes share one shift, so the upper limit wins when the two do not fit: 16000 and 20000
    // double to 32000 and 40000, and are halved back to 16000 and 20000 with shift 16.
    while ((fixedY >= 32768 || fixedX >= 32768) && fixedShift > 0) {
        fixedY /= 2;
        fixedX /= 2;
        fixedShift--;
    }
    fixedScaleY = ViewMath::truncInt(fixedY);
    fixedScaleX = ViewMath::truncInt(fixedX);

    // The diagonal of 1000 x 1000 map units over 1000 * sqrt(2), rounded.
    metresPerPixel = diagonalDistance(map, centerX, centerY) / scaleY / 1414;
}

void MapTransform::clampCenter()
{
    int minX, minY, maxX, maxY;
    readBounds(minX, minY, maxX, maxY);
    if (centerX < minX) centerX = minX;
    if (centerY < minY) centerY = minY;
    if (centerX >= maxX) centerX = maxX;
    if (centerY >= maxY) centerY = maxY;
}

// The order matters: extents, scale, derived values, centre, and last the visible rectangle, which
// screenToMap computes from the new scales and the clamped centre. Each early return leaves the
// earlier visible rectangle in place.
void MapTransform::zoomTo(int width, int height, bool flag)
{
    if (!map) return;
    int minX, minY, maxX, maxY;
    readBounds(minX, minY, maxX, maxY);
    // Bounds from a peer may span more than the int range.
    extentWidth = Math::clampToInt((int64_t)maxX - minX);
    extentHeight = Math::clampToInt((int64_t)maxY - minY);
    // Bounds without extent leave the view as it is (one that never had a scale projects nothing).
    if (extentWidth <= 0 || extentHeight <= 0) return;
    double f = width >= 0 ? chooseScale(width, height) : 0;
    // A view that never had a scale still holds 0 here when the scale is to be kept, and NaN fails
    // the test too; returning now keeps the aspect call below from dividing by it.
    if (!(scaleY >= 1e-8)) return;
    if (width < 0) f = aspect(scaleY);
    double fixedY, fixedX;
    deriveFromScale(f, fixedY, fixedX);
    clampCenter();

    int x0, y0, x1, y1;
    mapBoundsOfRows(0, canvas->height, x0, y0, x1, y1);
    x0 = Math::max(x0, minX);
    y0 = Math::max(y0, minY);
    x1 = Math::min(x1, maxX);
    y1 = Math::min(y1, maxY);
    visibleRect.setBounds(x0, y0, Math::clampToInt((int64_t)x1 - x0), Math::clampToInt((int64_t)y1 - y0));
}
