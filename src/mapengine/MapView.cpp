// The rotated and tilted map view: heading, perspective through integer tables, and distance bands.
#include "mapengine/MapView.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/PerspectiveProjection.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "mbase/Math.h"

#include <cmath>

namespace {

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// The cross products in clipEdges multiply a 64-bit edge position by a difference of up to 33
// bits, which can pass 64 bits, so the sign is taken in 128.
int sign128(__int128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The fixed-point turn of map points into plane offsets, as plain numbers that a loop can keep in registers.
struct Turn {
    // xCos and xSin carry the x scale and multiply dx, ySin and yCos carry the y scale and
    // multiply dy, so turning and scaling are one step.
    int cx, cy, shift, xCos, ySin, xSin, yCos;
    // With a heading of pi/2 the cosines are about 0, so a point with dx = 100 and dy = 0 lands
    // near px = 0 and py = 100 times the scale.
    void apply(int x, int y, int& px, int& py) const
    {
        int dx = ViewMath::wrapSub(x, cx), dy = ViewMath::wrapSub(y, cy);
        px = ViewMath::wrapSub(ViewMath::fixedProduct(dx, xCos, shift), ViewMath::fixedProduct(dy, ySin, shift));
        py = ViewMath::wrapAdd(ViewMath::fixedProduct(dx, xSin, shift), ViewMath::fixedProduct(dy, yCos, shift));
    }
};

}  // namespace

// Without a canvas the view is left with no projection, and the conversions for turned views then
// return early until zoomTo has built one.
MapView::MapView(MapCanvas* canvas) : MapTransform(canvas)
{
    if (!canvas) return;
    canvas->lock.lock();
    MapPainterBase* entry = canvas->getMapEntry(0);
    if (entry && entry->map) zoomTo(entry->map->rasterWidth, entry->map->rasterHeight, true);
    canvas->lock.unlock();
}

// The projection is cloned because the destructor deletes it. Band scales and rectangles are not
// copied: bandsDirty starts as true in the copy, so they are worked out on first use. The query
// rectangles are scratch space, so their size is enough.
MapView::MapView(const MapView& other)
    : MapTransform(other), bandCount(other.bandCount), rotationZ(other.rotationZ), rotationX(other.rotationX),
      unrotateSin(other.unrotateSin), unrotateCos(other.unrotateCos), eyeDistance(other.eyeDistance),
      rotYSin(other.rotYSin), rotYCos(other.rotYCos), rotXSin(other.rotXSin), rotXCos(other.rotXCos)
{
    if (other.projection) projection = new PerspectiveProjection(*other.projection);
    if (bandCount > 0) bandQueryRects = new Rectangle[bandCount];
}

MapView::~MapView()
{
    delete[] bandScales;
    delete[] bandRects;
    delete projection;
    delete[] bandQueryRects;
}

bool MapView::instanceof(int classId) const { return classId == OID_MAPVIEW3D || MapTransform::instanceof(classId); }

MapTransform* MapView::clone() const { return new MapView(*this); }

// The setters run zoomTo, which rebuilds the extent for the new heading and tilt, so the zoom
// percentage is applied after both.
void MapView::copyViewFrom(MapTransform* other)
{
    MapTransform::copyViewFrom(other);
    if (other->instanceof(OID_MAPVIEW3D)) {
        MapView* view = static_cast<MapView*>(other);
        setRotationZ(view->getRotationZ());
        setRotationX(view->getRotationX(), view->getEyeDistance());
    } else {
        setRotationZ(0);
        // The -1 keeps this view's own eye distance for a later tilt.
        setRotationX(0, -1);
    }
    setZoomPercent(other->getZoomPercent());
}

// Works in two stages. A negative layer collects the visibility flags of the layers for the bands;
// a later call with a real layer reads them and sets the painter's cursor to the matching
// rectangles. Without the first stage the second returns false.
bool MapView::queryLayer(MapPainterBase* painter, int layer, int band)
{
    VLKPMap* entryMap = painter->map;
    if (layer < 0) {
        if (bandsDirty) computeBands();
        int n = entryMap->layerCount;
        // layerFlagsSize is the number of flags per band, not the buffer's size. zoomTo sets it to
        // -1 when the band count changes, which forces a new buffer here.
        if (layerFlagsSize < n) {
            delete[] layerFlags;
            int size = bandCount * n;
            layerFlags = new unsigned char[size > 0 ? size : 1]();
        }
        layerFlagsSize = n;
        if (!painter->painter || !painter->painter->instanceof(OID_MAPEVENTLISTENER)) return true;
        MapEventListener* listener = static_cast<MapEventListener*>(painter->painter);
        // While a band is selected, getMetresPerPixel and getVisibleRect answer for that band, so
        // the listener can judge layers by its distance. The earlier selection is put back
        // afterwards.
        int previous = selectedBand;
        for (int b = 0; b < bandCount; b++) {
            selectBand(b);
            // Flags lie band after band: with 10 layers, layer 4 of band 2 is byte 24.
            listener->getVisibleLayers(this, layerFlags + b * n);
        }
        selectedBand = previous;
        return true;
    }
    if (!layerFlags || layer >= layerFlagsSize || layer >= entryMap->layerCount) return false;
    if (bandsDirty) computeBands();
    // computeBands returns without allocating in a degenerate view, so the band rectangles may
    // still be missing here.
    if (bandAllocCount < bandCount || !bandQueryRects) return false;
    const int per = layerFlagsSize;
    auto visible = [&](int b) { return layerFlags[b * per + layer] != 0; };
    // Nearer bands whose objects were drawn already are exclusions.
    int count = 0;
    for (int b = 0; b < band && b < bandCount; b++)
        if (visible(b)) bandQueryRects[count++] = bandRects[b];
    // Exclusions come first in the array, followed by the wanted rectangles. If a layer is visible
    // in bands 0 and 2 and band 2 is asked for, the array holds band 0 then band 2, with excluded
    // = 1 and count = 2.
    int excluded = count;
    if (band < 0) {
        for (int b = 0; b < bandCount; b++)
            if (visible(b)) bandQueryRects[count++] = bandRects[b];
    } else {
        if (band >= bandCount || !visible(band)) return false;
        bandQueryRects[count++] = bandRects[band];
    }
    // With no wanted rectangle the cursor is not set up, and the caller learns this from the false
    // result.
    if (count == excluded) return false;
    painter->cursor->init(entryMap->layers[layer], bandQueryRects, count, excluded);
    return true;
}

// The index is not checked here; bandSelected does that, so one out of range gives the whole
// view's values. The bands are brought up to date because bandSelected also refuses stale ones.
int MapView::selectBand(int index)
{
    selectedBand = index;
    if (index < 0) return bandCount;
    if (bandsDirty) computeBands();
    return index;
}

void MapView::fitBounds(int x0, int y0, int x1, int y1, int marginPixels)
{
    MapTransform::fitBounds(x0, y0, x1, y1, 0);
}

// After zoomTo has marked the bands stale, this answers for the whole view even if a band is
// selected, until computeBands has run.
double MapView::getMetresPerPixel() { return bandSelected() ? bandScales[selectedBand] : metresPerPixel; }

Rectangle* MapView::getVisibleRect() { return bandSelected() ? &bandRects[selectedBand] : &visibleRect; }

void MapView::rotate(int x, int y, int& px, int& py) const
{
    Turn{centerX, centerY, fixedShift, rotXCos, rotYSin, rotXSin, rotYCos}.apply(x, y, px, py);
}

// Undoes mapToScreen in reverse order: out of the perspective, back by the heading, divided by the
// scale, moved to the centre. In a degenerate view x and y stay as they were, so callers must set
// them beforehand.
void MapView::screenToMap(int sx, int sy, int& x, int& y)
{
    if (rotationX == 0 && rotationZ == 0) {
        MapTransform::screenToMap(sx, sy, x, y);
        return;
    }
    if (degenerate() || !projection) return;
    int px, py;
    projection->unproject(ViewMath::wrapSub(sx, canvas->focusX), ViewMath::wrapSub(sy, canvas->focusY), px, py);
    // Tilted, the middle of the plane pixel is taken back to the nearest map point: drawing cuts a map point down
    // to the whole plane pixel it lies in, so this map point is drawn where the screen point is.
    bool tilted = rotationX != 0;
    double tx = px, ty = py;
    if (tilted) {
        tx += 0.5;
        ty += 0.5;
    }
    if (rotationZ != 0) {
        // unrotateSin belongs to the negative heading, so this is the opposite turn. The new x
        // waits in turnedX because the next line still needs the old one.
        double turnedX = tx * unrotateCos - ty * unrotateSin;
        ty = ty * unrotateCos + tx * unrotateSin;
        tx = turnedX;
        if (!tilted) {
            tx = (double)ViewMath::truncLong(tx);
            ty = (double)ViewMath::truncLong(ty);
        }
    }
    // Points near the horizon stay within 10^8 map units of the centre, on the same ray.
    double limit = (double)ViewMath::truncLong(scaleY * 100000000.0);
    // A point pulled in to the limit no longer belongs to the pixel asked for, so the correction
    // further down is skipped for it.
    bool cut = Math::abs(tx) > limit || Math::abs(ty) > limit;
    // Both coordinates shrink by the same factor: with a limit of 100, (200, 50) becomes (100,
    // 25). The y cut that follows can only shrink x further, so the x limit still holds.
    if (tx > limit) {
        ty = ty * limit / tx;
        tx = limit;
    } else if (tx < -limit) {
        ty = -ty * limit / tx;
        tx = -limit;
    }
    if (ty > limit) {
        tx = tx * limit / ty;
        ty = limit;
    } else if (ty < -limit) {
        tx = -tx * limit / ty;
        ty = -limit;
    }
    double mapX = tx / scaleX, mapY = ty / scaleY;
    if (tilted) {
        mapX = std::floor(mapX + 0.5);
        mapY = std::floor(mapY + 0.5);
    }
    x = Math::clampToInt(ViewMath::truncLong(mapX) + centerX);
    y = Math::clampToInt(ViewMath::truncLong(mapY) + centerY);
    // Drawing turns a map point with fixed-point products that each cut down: the map point is moved onto the
    // plane pixel itself, which near the bottom rows of a steep view is several screen pixels wide. Steps against
    // the turn first; where they end beside the pixel, the nearest map point of the pixel within a pixel's width.
    if (!tilted || cut)
        return;
    int qx, qy;
    // The pixel error is turned back and divided by the scale to give a step in map units: at
    // heading 0 and scale 0.5, an error of 1 pixel moves x by 2.
    for (int step = 0; step < 4; step++) {
        rotate(x, y, qx, qy);
        if (qx == px && qy == py)
            return;
        double ex = (double)px - qx, ey = (double)py - qy;
        double mx = ex, my = ey;
        if (rotationZ != 0) {
            mx = ex * unrotateCos - ey * unrotateSin;
            my = ey * unrotateCos + ex * unrotateSin;
        }
        // The step is bounded before the conversion to an integer, since a very small scale could
        // make it huge.
        auto units = [](double d) { return ViewMath::truncLong(Math::max(-1e9, Math::min(1e9, std::floor(d + 0.5)))); };
        x = Math::clampToInt(x + units(mx / scaleX));
        y = Math::clampToInt(y + units(my / scaleY));
    }
    // The reach is the map units per plane pixel, rounded up, plus one: a scale of 0.25 gives 5,
    // so 11 by 11 points are tried. Above 16 the search would cost too much and the stepped result
    // stands. The negated test also stops on NaN.
    double spanX = std::ceil(1 / scaleX) + 1, spanY = std::ceil(1 / scaleY) + 1;
    if (!(spanX <= 16 && spanY <= 16))
        return;
    int reachX = (int)spanX, reachY = (int)spanY;
    int bestX = x, bestY = y;
    int64_t best = -1;
    for (int dy = -reachY; dy <= reachY; dy++)
        for (int dx = -reachX; dx <= reachX; dx++) {
            // Map points beyond the int range are no candidates.
            const int64_t cx = (int64_t)x + dx, cy = (int64_t)y + dy;
            if (cx != Math::clampToInt(cx) || cy != Math::clampToInt(cy)) continue;
            rotate((int)cx, (int)cy, qx, qy);
            int64_t d = (int64_t)dx * dx + (int64_t)dy * dy;
            // On equal distance the first point found stays. If none hits the pixel, best remains
            // -1 and the stepped result is returned.
            if (qx == px && qy == py && (best < 0 || d < best)) {
                best = d;
                bestX = (int)cx;
                bestY = (int)cy;
            }
        }
    x = bestX;
    y = bestY;
}

void MapView::mapToScreen(int x, int y, int height, int& sx, int& sy)
{
    if (rotationX == 0 && rotationZ == 0) {
        MapTransform::mapToScreen(x, y, height, sx, sy);
        return;
    }
    if (degenerate() || !projection) return;
    int px, py;
    rotate(x, y, px, py);
    // Without tilt the plane offset already is the screen offset, so height has no effect.
    if (rotationX != 0) projection->project(px, py, height, px, py);
    sx = ViewMath::wrapAdd(canvas->focusX, px);
    sy = ViewMath::wrapAdd(canvas->focusY, py);
}

double MapView::getPointScale(int x, int y, int height)
{
    if (degenerate() || !projection) return 1.0;
    int px, py;
    rotate(x, y, px, py);
    // The scale depends on the plane row and the height, so px goes unused.
    return projection->scaleAt(py, height);
}

// The output is still in the plane, not on the screen: clipPolyline takes such points, and
// compactPoints then projects them.
void MapView::mapToScreenArray(const int* xs, const int* ys, int n, PointBuffer& out, int minStepPixels)
{
    out.count = 0;
    if (n < 1 || degenerate() || !projection) return;
    out.ensureCapacity(n, false);
    // The view's numbers in locals: the output arrays could otherwise alias them for the compiler.
    const Turn turn{centerX, centerY, fixedShift, rotXCos, rotYSin, rotXSin, rotYCos};
    const PerspectiveProjection* p = projection;
    int* ox = out.x;
    int* oy = out.y;
    // These are 64-bit so that the differences below cannot overflow, even against NO_POINT.
    int64_t lastX = NO_POINT, lastY = 0;
    int lastStep = 0, k = 0;
    for (int i = 0; i < n; i++) {
        int px, py;
        turn.apply(xs[i], ys[i], px, py);
        // The step grows with distance, so far polylines keep few points.
        int step = minStepPixels != 0 ? p->unscaleLength(minStepPixels, py) : 0;
        // The smaller of this point's step and that of the last kept point counts, so near detail
        // survives beside a far point: steps of 8 and 3 give a tolerance of 3. A minStepPixels of
        // 0 drops just exact repeats.
        int64_t tolerance = Math::min(step, lastStep);
        if (abs64(px - lastX) <= tolerance && abs64(py - lastY) <= tolerance) continue;
        ox[k] = px;
        oy[k] = py;
        k++;
        lastX = px;
        lastY = py;
        lastStep = step;
    }
    out.count = k;
}

// Works in place: k does not overtake i, so no unread point is overwritten. Entries from the
// returned count onwards are leftovers.
int MapView::compactPoints(int* xs, int* ys, int n, int height)
{
    if (!projection) return MapTransform::compactPoints(xs, ys, n, height);
    int lastX = NO_POINT, lastY = NO_POINT, k = 0;
    for (int i = 0; i < n; i++) {
        int px, py;
        projection->project(xs[i], ys[i], height, px, py);
        if (px == lastX && py == lastY) continue;
        lastX = px;
        lastY = py;
        xs[k] = ViewMath::wrapAdd(canvas->focusX, px);
        ys[k] = ViewMath::wrapAdd(canvas->focusY, py);
        k++;
    }
    return k;
}

double MapView::getRowScale(int row, int height) { return projection ? projection->scaleAt(row, height) : 1.0; }

// Clips against the rows into work, then against the screen edges into out. The two buffers must
// differ, because the second pass empties its target before it reads its source.
bool MapView::clipPolyline(const int* xs, const int* ys, int n, int height, PointBuffer& out, bool closed,
                           int lineWidth, PointBuffer& work)
{
    int m = lineWidth + 2;
    int low, high;
    if (rotationX != 0 && projection) {
        low = ViewMath::wrapSub(projection->farLimit, m);
        high = ViewMath::wrapAdd(projection->nearLimit, m);
    } else {
        // Rows are counted from the focus point: height 600, focusY 400 and lineWidth 4 give m = 6
        // and the range -406 to 206.
        low = -(canvas->focusY + m);
        high = canvas->height - canvas->focusY + m;
    }
    // Wholly between the rows and the edge lines (as each pass tests it), the usual case: neither pass would cut
    // anything.
    if (n >= 2) {
        // The region is convex, so if its points are inside, the segments between them are too,
        // including the closing one.
        EdgeLine left, right;
        edgeLines(m, left, right);
        bool inside = true;
        for (int i = 0; i < n && inside; i++)
            inside = low <= ys[i] && ys[i] < high && xs[i] >= left.at(ys[i]) && xs[i] <= right.at(ys[i]);
        if (inside) return passThrough(xs, ys, n, out);
    }
    if (!clipAxis(xs, ys, n, false, low, high, closed, work)) {
        out.count = 0;
        return false;
    }
    return clipEdges(work.x, work.y, work.count, m, closed, out);
}

// Without a projection or an eye distance the slopes are 0 and the edges stand upright. For focusX
// 200, width 400, eye distance 400, sinTilt1024 -512 and m 0, the slopes are 256 and -256, which
// puts the edges at -300 and 300 on row -400.
void MapView::edgeLines(int m, EdgeLine& left, EdgeLine& right) const
{
    const int fx = canvas->focusX, w = canvas->width;
    const int64_t sin1024 = projection ? projection->sinTilt1024 : 0;
    const int64_t sl = eyeDistance != 0 ? sin1024 * -fx / eyeDistance : 0;
    const int64_t sr = eyeDistance != 0 ? sin1024 * (w - fx) / eyeDistance : 0;
    // The term with m takes the line at row y - m, and the last one moves it m outwards.
    left = EdgeLine{sl, -fx - ((sl * m) >> 10) - m};
    right = EdgeLine{sr, w - fx - ((sr * m) >> 10) + m};
}

// Walks the segments, adding a point where one crosses an edge and its end point if that is
// inside. A line that leaves and returns stays one run of points, joined between the two
// crossings.
bool MapView::clipEdges(const int* xs, const int* ys, int n, int m, bool closed, PointBuffer& dst)
{
    dst.count = 0;
    if (n < 2) return false;
    dst.ensureCapacity(n + 2, false);
    EdgeLine left, right;
    edgeLines(m, left, right);
    auto outsideLeft = [&](int x, int y) { return x < left.at(y); };
    // Left takes precedence, so no point counts as outside both edges, even on rows where the two
    // lines have crossed.
    auto outsideRight = [&](int x, int y) { return !outsideLeft(x, y) && x > right.at(y); };
    // Where the segment from the outside point to the inside point meets the line: bisection over the rows
    // between them on the sign of the cross product.
    auto crossing = [](const EdgeLine& line, int ox, int oy, int ix, int iy, int& cx, int& cy) {
        auto side = [&](int64_t y) {
            return sign128((__int128)(line.at(y) - ox) * (iy - oy) - (__int128)(y - oy) * ((int64_t)ix - ox));
        };
        int64_t lo = Math::min(oy, iy), hi = Math::max(oy, iy);
        // Halves the row range until one row is left. For a meeting at row 37.5 between rows 0 and
        // 100, hi drops to 50 and lo rises to 26, and the search ends at row 38. A level segment
        // has one row and needs no search.
        int first = side(lo);
        while (first != 0 && lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            int s = side(mid);
            if (s == 0) {
                lo = mid;
                break;
            }
            if (s == first)
                lo = mid + 1;
            else
                hi = mid;
        }
        cy = (int)lo;
        // The x is read from the edge rather than the segment, so the new point lies on the edge
        // itself.
        cx = Math::clampToInt(line.at(lo));
    };

    // Wholly between the two lines: the line comes through unchanged.
    bool inside = true;
    for (int i = 0; i < n && inside; i++)
        inside = xs[i] >= left.at(ys[i]) && xs[i] <= right.at(ys[i]);
    if (inside) return copyWhole(xs, ys, n, dst);

    int start = 1, prevX, prevY;
    // A closed line starts with the segment from its last point to its first; an open one has no
    // such segment, so its first point is added here if it is inside.
    if (closed) {
        prevX = xs[n - 1];
        prevY = ys[n - 1];
        start = 0;
    } else {
        prevX = xs[0];
        prevY = ys[0];
        if (!outsideLeft(prevX, prevY) && !outsideRight(prevX, prevY)) appendPoint(dst, prevX, prevY);
    }
    for (int i = start; i < n; i++) {
        // A segment can add three points, two crossings and its end, so the room reserved at the
        // start may run out.
        reserveForPoint(dst);
        int x = xs[i], y = ys[i];
        bool prevLeft = outsideLeft(prevX, prevY), curLeft = outsideLeft(x, y);
        bool prevRight = outsideRight(prevX, prevY), curRight = outsideRight(x, y);
        int written = 0;
        // The segment crosses line when exactly one end is outside it; the crossing is measured from that end.
        auto crossEdge = [&](const EdgeLine& line, bool prevOut, bool curOut) {
            if (prevOut == curOut) return;
            int cx, cy;
            if (prevOut)
                crossing(line, prevX, prevY, x, y, cx, cy);
            else
                crossing(line, x, y, prevX, prevY, cx, cy);
            appendPoint(dst, cx, cy);
            written++;
        };
        crossEdge(left, prevLeft, curLeft);
        crossEdge(right, prevRight, curRight);
        // Crossings are added left edge first. A segment running from right to left meets the
        // right edge first, so the two are swapped to keep the line's direction.
        if (written == 2 && x < prevX) swapLastTwo(dst);
        if (!curLeft && !curRight) appendPoint(dst, x, y);
        prevX = x;
        prevY = y;
    }
    return dst.count > 0;
}

// The reverse comparison passes both = false, so it does not call back again. A view of another
// class counts as heading 0 and tilt 0.
bool MapView::compareView(MapTransform* other, int percent, int scalePercent, bool both)
{
    if (both && !other->compareView(this, percent, scalePercent, false)) return false;
    if (!MapTransform::compareView(other, percent, scalePercent, false)) return false;
    // The tolerance is a share of half a turn: 10 percent allows about 0.314 radians, or 18
    // degrees.
    double tolerance = scalePercent * PI * 0.01;
    double otherZ = 0, otherX = 0;
    if (other->instanceof(OID_MAPVIEW3D)) {
        otherZ = static_cast<MapView*>(other)->rotationZ;
        otherX = static_cast<MapView*>(other)->rotationX;
    }
    // Normalising the difference makes headings on both sides of pi close: 3.1 and -3.1 differ by
    // 6.2, which becomes about -0.08.
    return Math::abs(normaliseAngle(rotationZ - otherZ)) <= tolerance &&
           Math::abs(normaliseAngle(rotationX - otherX)) <= tolerance;
}

// Rebuilds what depends on the angles, the eye distance and the canvas size, so it must run after
// a change to any of them. A negative width keeps the current scale.
void MapView::zoomTo(int width, int height, bool flag)
{
    bandsDirty = true;
    rotationZ = normaliseAngle(rotationZ);
    rotationX = normaliseAngle(rotationX);
    if (!map) return;
    const int w = canvas->width, h = canvas->height;
    unrotateSin = Math::sin(-rotationZ);
    unrotateCos = Math::cos(-rotationZ);
    // An eye distance of 0 means not chosen yet: an 800 by 600 canvas gives 350.
    if (eyeDistance == 0) eyeDistance = (w + h) / 4;
    if (!projection) projection = new PerspectiveProjection();
    projection->build(rotationX, eyeDistance, -canvas->focusY, Math::max(h, 16));

    // The steeper the tilt, the more bands: a sine of 0 gives 1, 0.5 gives 3 and 0.98 gives 5.
    int n = (int)Math::abs(projection->sinTilt * 5.0) + 1;
    // These arrays are sized by the band count. Dropping the flags means they must be collected
    // again before queryLayer can answer for a layer.
    if (n != bandCount) {
        delete[] layerFlags;
        layerFlags = nullptr;
        layerFlagsSize = -1;
        delete[] bandQueryRects;
        bandQueryRects = new Rectangle[n];
        bandCount = n;
    }

    double s = Math::sin(rotationZ), c = Math::cos(rotationZ);
    int minX, minY, maxX, maxY;
    readBounds(minX, minY, maxX, maxY);
    // Subtracted as doubles because bounds across the int range would overflow an int. A map of
    // 400 by 100 turned by pi/2 gets an extent of about 100 by 400.
    double ew = (double)maxX - minX, eh = (double)maxY - minY;
    // The bounding box of the turned bounds: both diagonals, so that no heading leaves a map without extent.
    extentWidth = ViewMath::truncInt(Math::max(Math::abs(ew * c - eh * s), Math::abs(ew * c + eh * s)));
    extentHeight = ViewMath::truncInt(Math::max(Math::abs(eh * c + ew * s), Math::abs(eh * c - ew * s)));
    if (extentWidth <= 0 || extentHeight <= 0) return;
    double f = 0;
    if (width >= 0) {
        if (!flag) {
            // Both turned sizes are worked out before either is stored, since each needs the
            // original width and height.
            int turnedW = ViewMath::truncInt(Math::abs(c * width - s * height));
            int turnedH = ViewMath::truncInt(Math::abs(c * height + s * width));
            width = turnedW;
            height = turnedH;
        }
        f = chooseScale(width, height);
    }
    if (!(scaleY > 0)) return;
    if (width < 0) f = aspect(scaleY);
    double fixedY, fixedX;
    deriveFromScale(f, fixedY, fixedX);
    // The heading goes into the fixed-point factors here, so rotate needs no floating point. A
    // heading changed without this step would not show in drawing.
    rotYSin = ViewMath::truncInt(fixedY * s);
    rotYCos = ViewMath::truncInt(fixedY * c);
    rotXSin = ViewMath::truncInt(fixedX * s);
    rotXCos = ViewMath::truncInt(fixedX * c);
    clampCenter();

    int x0, y0, x1, y1;
    mapBoundsOfRows(projection->skyRows, h, x0, y0, x1, y1);
    // The area is cut to the map's bounds and then grown by one unit on each side: 10 to 20
    // becomes a start of 9 and a width of 12.
    x0 = Math::max(x0, minX);
    y0 = Math::max(y0, minY);
    x1 = Math::min(x1, maxX);
    y1 = Math::min(y1, maxY);
    visibleRect.setBounds(Math::clampToInt((int64_t)x0 - 1), Math::clampToInt((int64_t)y0 - 1),
                          Math::clampToInt((int64_t)x1 - x0 + 2), Math::clampToInt((int64_t)y1 - y0 + 2));
}

// Runs on demand after zoomTo. The flag is cleared even when the view is degenerate, so the
// attempt is not repeated until the next zoomTo.
void MapView::computeBands()
{
    bandsDirty = false;
    if (!projection || degenerate()) return;
    const int w = canvas->width, h = canvas->height;
    const int sky = projection->skyRows, n = bandCount;
    int rest = h - sky;
    const int unit = rest >> n;
    const int mpp = ViewMath::truncInt(metresPerPixel);
    if (bandAllocCount != n) {
        delete[] bandScales;
        delete[] bandRects;
        bandScales = new double[n];
        bandRects = new Rectangle[n];
        bandAllocCount = n;
    }
    // Band 0 is the lower half of the drawn area; each further band is half as high, the last ending at the sky.
    int bottom = h;
    for (int b = 0; b < n; b++) {
        // Taking off unit makes the last band end exactly at the sky. With h = 600, sky = 40 and 3
        // bands, unit is 70 and the tops are 250, 110 and 40.
        int top = (rest >> 1) - unit + sky;
        int bandBottom = b == 0 ? h : bottom;
        int x0, y0, x1, y1;
        mapBoundsOfRows(top, bandBottom, x0, y0, x1, y1);
        bandRects[b].setBounds(x0, y0, Math::clampToInt((int64_t)x1 - x0), Math::clampToInt((int64_t)y1 - y0));

        // Map units per pixel down the middle of the band.
        int ax = centerX, ay = centerY, bx = centerX, by = centerY;
        // The ends start at the centre, so if screenToMap leaves them alone the distance is 0 and
        // the scale falls back to 1.
        screenToMap(w / 2, top, ax, ay);
        screenToMap(w / 2, bandBottom, bx, by);
        double dy = (double)ay - by, dx = (double)ax - bx, rows = (double)bandBottom - top;
        double r = rows != 0 ? Math::sqrt((dy * dy + dx * dx) / (rows * rows)) : 0;
        if (r == 0) r = 1.0;
        // A band keeps the view's own value until it is more than four times as coarse, then takes
        // a quarter of its own: with mpp = 10, r = 30 gives 10 and r = 80 gives 20.
        if (mpp != 0) r = r > 4.0 * mpp ? r * 0.25 : mpp;
        bandScales[b] = r;

        bottom = top;
        rest >>= 1;
    }
}

double MapView::normaliseAngle(double a)
{
    // Angles that stepping by turns cannot bring back (not finite, or where a turn is below their precision).
    if (!std::isfinite(a)) return 0;
    // The remainder is under one whole turn, so the loops below take one step at most instead of a
    // great many.
    if (Math::abs(a) > 1e6) a = std::fmod(a, 2 * PI);
    while (a <= -PI) a += 2 * PI;
    while (a > PI) a -= 2 * PI;
    return a;
}

void MapView::setRotationZ(double angle)
{
    rotationZ = angle;
    zoomTo(-1, -1, false);
}

// A NaN passes both limits unchanged, and normaliseAngle in zoomTo then makes it 0. An eye of 0
// lets zoomTo pick the default distance.
void MapView::setRotationX(double angle, int eye)
{
    if (angle < 0) angle = 0;
    if (angle > MAX_TILT) angle = MAX_TILT;
    rotationX = angle;
    if (eye == -2)
        eyeDistance = canvas ? (canvas->width + canvas->height) / 4 : 0;
    else if (eye != -1)
        eyeDistance = eye;
    zoomTo(-1, -1, false);
}

double MapView::getRotationZ() { return rotationZ; }

double MapView::getRotationX() { return rotationX; }

int MapView::getEyeDistance() { return eyeDistance; }

int MapView::getSkyRows() { return projection ? projection->skyRows : 0; }
