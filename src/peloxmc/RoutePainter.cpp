// The route painter: the route line, its arrows and the route flags on the map canvas.
#include "peloxmc/RoutePainter.h"

#include <algorithm>
#include <cstdint>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKPMap.h"
#include "maplet/LayerAttributes.h"
#include "maplet/Maplet.h"
#include "maplet/MultiPainter.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "mwt/ImageResource.h"
#include "mwt/Skin.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePoints.h"
#include "peloxmc/MMCImageObject.h"
#include "peloxmc/MMCRouteLine.h"

namespace {

// Thinning of the projected line in pixels.
constexpr int THINNING = 3;
// Used by paintLine when quickPaint is 2 or more; 0 and 1 keep the finer value.
constexpr int THINNING_QUICK = 5;

} // namespace

RoutePainter::RoutePainter() = default;

RoutePainter::~RoutePainter()
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    // The objects leave the canvas before they are deleted, so that it does not keep pointers to
    // them.
    if (canvas)
        canvas->removeObjects(nullptr, false, this);
    deleteVias();
    delete startFlag;
    delete destFlag;
    delete routeLine;
    delete arrows;
}

bool RoutePainter::instanceof(int classId) const { return MapletComponent::instanceof(classId); }

void RoutePainter::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    if (Color* c = getSkinColor(keyPrefix + u"RP_COL_ROUTING"))
        routingColour = *c;
    if (Color* c = getSkinColor(keyPrefix + u"RP_COL_ARROW"))
        arrowColour = *c;
    // Missing numbers leave the defaults: no road to take widths from, no margin, the lowest phase.
    const int road = getSkinInt(keyPrefix + u"RP_WIDEST_ROAD_ID");
    if (road != NO_INT)
        widestRoadId = road;
    const int added = getSkinInt(keyPrefix + u"RP_ADDED_WIDTH");
    if (added != NO_INT)
        addedWidth = added;
    const int phase = getSkinInt(keyPrefix + u"RP_DRAW_PHASE");
    if (phase != NO_INT && phase > 0)
        drawPhase = phase;
    // The flags are made once. A later initSkin updates colours and numbers but keeps the flags
    // with their images and places.
    if (!startFlag) {
        startFlag = makeFlag(NUMBER_START, u"RT_START_IMG", true);
        destFlag = makeFlag(NUMBER_DESTINATION, u"RT_DEST_IMG", true);
        arrows = makeFlag(NUMBER_ARROWS, nullptr, false);
        // The marked map point lies 3 pixels from the flag image's left edge and 2 above its
        // bottom edge; paintImage and hitTest both work from these anchors.
        startFlag->anchorX = destFlag->anchorX = 3;
        startFlag->anchorY = destFlag->anchorY = 2;
    }
}

Image* RoutePainter::skinImage(const MCHAR* key)
{
    Rectangle* rect = getSkinRect(keyPrefix + key);
    if (!rect || !skin || !skin->image)
        return nullptr;
    return skin->image->getCellImage(*rect);
}

// The new flag belongs to the painter, which deletes it in the destructor or in deleteVias. Only a
// handled one gets this object as its event handler; the arrows object is made without handler and
// image.
MMCImageObject* RoutePainter::makeFlag(int number, const MCHAR* imageKey, bool handled)
{
    MMCImageObject* flag = new MMCImageObject;
    flag->number = number;
    flag->painter = this;
    if (handled)
        flag->objectHandler = this;
    if (imageKey)
        flag->image = skinImage(imageKey);
    return flag;
}

void RoutePainter::addToCanvas(MMCImageObject* object)
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (!canvas || !object)
        return;
    // An object is on the canvas once, however often it is placed.
    canvas->removeObjects(object, false, nullptr);
    canvas->addObject(object, &object->level, 1);
}

void RoutePainter::removeFromCanvas(MMCImageObject* object)
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (canvas && object)
        canvas->removeObjects(object, false, nullptr);
}

void RoutePainter::place(MMCImageObject* object, int px, int py)
{
    object->x = px;
    object->y = py;
}

void RoutePainter::setRoute(RoutePoints* route)
{
    // The old line comes off the canvas before any path below deletes it.
    removeFromCanvas(routeLine);
    if (!route) {
        delete routeLine;
        routeLine = nullptr;
        return;
    }
    // The widths are taken here, on the UI thread: the line is painted on the render thread, the arrows on this one.
    if (!widthTableTaken)
        takeWidthTable();
    // The points are built for the current map before they are counted and read.
    route->build(maplet ? maplet->map : nullptr);
    const int n = route->count();
    if (n < 1)
        return;
    // place dereferences its object, so initSkin must have made the flags before a route with
    // points is set.
    place(startFlag, route->x(0), route->y(0));
    place(destFlag, route->x(n - 1), route->y(n - 1));
    delete routeLine;
    routeLine = new MMCRouteLine(*route);
    routeLine->number = NUMBER_LINE;
    routeLine->level = drawPhase;
    routeLine->painter = this;
    addToCanvas(startFlag);
    addToCanvas(destFlag);
    addToCanvas(routeLine);
    addToCanvas(arrows);
}

void RoutePainter::showRoute(RoutePoints* route)
{
    setRoute(route);
    Rectangle* bounds = getRouteBounds();
    // Without a route there are no bounds: the view stays where it is and only the repaint
    // follows.
    MapTransform* view = bounds ? getMapView() : nullptr;
    if (view) {
        view->fitBounds(bounds->x, bounds->y, bounds->x + bounds->width, bounds->y + bounds->height, 0);
        setMapView(view);
    }
    if (panel)
        panel->repaint();
}

void RoutePainter::setRoutePoint(int kind, int px, int py)
{
    MMCImageObject* object = nullptr;
    switch (kind) {
    case POINT_START:
        object = startFlag;
        break;
    case POINT_DESTINATION:
        object = destFlag;
        break;
    case POINT_VIA:
        // Each call adds one more via flag, kept in viaPoints until deleteVias, whereas the start
        // and destination flags are single objects that move.
        object = makeFlag(0, u"RT_VIA_IMG", true);
        viaPoints.addElement(object);
        break;
    default:
        return;
    }
    // The start and destination flags are null until initSkin has run.
    if (!object)
        return;
    place(object, px, py);
    addToCanvas(object);
    if (panel)
        panel->repaint();
}

void RoutePainter::deleteVias()
{
    for (int i = 0; i < viaPoints.size(); ++i) {
        MMCImageObject* via = getVia(i);
        removeFromCanvas(via);
        delete via;
    }
    // The vector still holds pointers to the flags just deleted, so it must be emptied before
    // anything reads it again.
    viaPoints.removeAllElements(false);
}

void RoutePainter::clearRoutePoints()
{
    // These two flags are only taken off the canvas and kept for the next route; the vias are
    // deleted.
    for (MMCImageObject* flag : {startFlag, destFlag}) {
        if (!flag)
            continue;
        place(flag, -1, -1);
        removeFromCanvas(flag);
    }
    deleteVias();
}

// Replaces the via flags by one for each NamedPosition in points and skips other elements. The old
// flags go even when there is no map to place new ones on. Unlike setRoutePoint, it asks for no
// repaint.
void RoutePainter::setViaPoints(const Vector& points)
{
    deleteVias();
    VLKPMap* map = maplet ? maplet->map : nullptr;
    if (!map)
        return;
    for (int i = 0; i < points.size(); ++i) {
        const NamedPosition* p = dynamic_cast<const NamedPosition*>(points.elementAt(i));
        if (!p)
            continue;
        MMCImageObject* via = makeFlag(0, u"RT_VIA_IMG", true);
        viaPoints.addElement(via);
        // Positions are degrees, the map's world units minutes of arc.
        place(via, map->worldToX(p->longitude * 60.0), map->worldToY(p->latitude * 60.0));
        addToCanvas(via);
    }
}

MMCImageObject* RoutePainter::getVia(int i) { return static_cast<MMCImageObject*>(viaPoints.elementAt(i)); }

// The rectangle lies inside the route line, so the pointer is good only until setRoute deletes or
// replaces that line.
Rectangle* RoutePainter::getRouteBounds() { return routeLine ? &routeLine->bounds : nullptr; }

// Expects the limits in falling order and takes the width of the last one still above the scale.
// With the pairs (100, 3), (20, 6) and (5, 12), 10 metres per pixel gives 6, and 150 gives the
// default 1.
int RoutePainter::baseWidth(const std::vector<std::pair<double, int>>& table, double metresPerPixel)
{
    int w = 1;
    for (const auto& [limit, width] : table) {
        if (metresPerPixel >= limit)
            break;
        w = width;
    }
    return w;
}

// The outer size is at least 9: a width of 5 gives 9 and 7, a width of 12 gives 12 and 8.
std::pair<int, int> RoutePainter::arrowSizes(int w) { return {std::max(w, 9), w >= 9 ? w - 4 : 7}; }

void RoutePainter::takeWidthTable()
{
    // Set before the checks, so the table is looked for once only; if none is found, baseWidth
    // stays at 1 for each scale.
    widthTableTaken = true;
    if (!widthTable.empty() || !maplet)
        return;
    MultiPainter* painter = dynamic_cast<MultiPainter*>(maplet->painter);
    if (!painter)
        return;
    Integer key(widestRoadId);
    const LayerAttributes* road = static_cast<const LayerAttributes*>(painter->attributesByNumber.get(&key));
    if (!road)
        return;
    // The steps are pairs of scale limit and width; an odd last entry has no partner and is left
    // out.
    for (int k = 0; k + 1 < road->widthStepCount; k += 2)
        widthTable.emplace_back(road->widthSteps[k], road->widthSteps[k + 1]);
}

void RoutePainter::paint(VLKObject* object, int, MapTransform* view, Graphics* g)
{
    if (!object || !view || !g)
        return;
    if (routeLine && object == routeLine) {
        paintLine(routeLine, view, g, false);
        return;
    }
    if (routeLine && object == arrows) {
        // Arrows are left out of quick paints; the line itself is still drawn.
        if (view->quickPaint == 0)
            paintLine(routeLine, view, g, true);
        return;
    }
    // The arrows object can still be on the canvas after setRoute(nullptr). It gets here when
    // there is no line and must not be painted as an image.
    if (object != routeLine && object != arrows)
        if (MMCImageObject* image = dynamic_cast<MMCImageObject*>(object))
            paintImage(image, view, g);
}

void RoutePainter::paintLine(MMCRouteLine* line, MapTransform* view, Graphics* g, bool withArrows)
{
    const int w = baseWidth(widthTable, view->getMetresPerPixel());
    const int thinning = view->quickPaint > 1 ? THINNING_QUICK : THINNING;
    // The skin's margin is added in 64 bits and the sum held between no width and the widest line, so that the
    // tilted stroker's 1/256-pixel measure of it stays in the int range too.
    const int lineWidth = (int)std::clamp<int64_t>((int64_t)w + addedWidth, 0, MAX_LINE_WIDTH);
    // Line and arrows are painted on different threads, so each has its own pair of buffers; a
    // shared pair would let one paint overwrite the other's points.
    PointBuffer& out = withArrows ? arrowPoints : linePoints;
    PointBuffer& work = withArrows ? arrowWork : lineWork;
    // The buffers are members reused from paint to paint, so the count of the previous one has to
    // go.
    out.count = 0;
    // Only the line takes this way; arrows, and a 3D view without tilt, go through projectPolyline
    // below.
    if (!withArrows && view->instanceof(OID_MAPVIEW3D) && static_cast<MapView*>(view)->getRotationX() != 0.0) {
        // A tilted view: the engine's stroker clips and projects the plane points and fills the line's outline.
        view->mapToScreenArray(line->xs, line->ys, line->pointCount, out, thinning);
        if (out.count < 2)
            return;
        // A line under about a pixel wide is drawn thin, in the graphics' colour.
        g->setColor(routingColour);
        MapPaintContext::strokePolyline(g, out.x, out.y, out.count, 0, lineWidth * 256, true, true, &routingColour,
                                        &routingColour, view, strokeBuffer, strokeWork);
        return;
    }
    if (!view->projectPolyline(line->xs, line->ys, line->pointCount, 0, out, false, thinning, lineWidth, work) ||
        out.count < 2)
        return;
    if (!withArrows) {
        g->setColor(routingColour);
        g->setStroke(lineWidth, nullptr, 1);
        g->drawPolyline(out.x, out.y, out.count);
        // The stroke goes back to width 1 so that the route's width does not carry over to what is
        // drawn next with g.
        g->setStroke(1, nullptr, 1);
        return;
    }
    // An arrow on each segment whose end lies 50 pixels or more from the last arrow's, the first from the origin.
    // The map's road widths may be anything: an arrow grows no wider than the widest line.
    const auto [outer, inner] = arrowSizes(std::min(w, MAX_LINE_WIDTH));
    int lastX = 0, lastY = 0;
    for (int i = 1; i < out.count; ++i) {
        // The squares are formed in 64 bits because long distances would overflow int. An end 30
        // across and 40 down from the last gives 2500, exactly the 50 pixels needed.
        const int64_t dx = out.x[i] - lastX, dy = out.y[i] - lastY;
        if (dx * dx + dy * dy < ARROW_SPACING_SQUARED)
            continue;
        lastX = out.x[i];
        lastY = out.y[i];
        // The engine's arrow: a triangle at the segment's middle pointing to its end, its size in 1/256 pixel.
        g->setColor(routingColour);
        MapPaintContext::strokeArrow(g, out.x[i - 1], out.y[i - 1], out.x[i], out.y[i], 0, false, outer * 256,
                                     nullptr, arrowShape, arrowShapeWork);
        // The smaller arrow is painted over the larger, which stays visible as a rim in the
        // route's colour.
        g->setColor(arrowColour);
        MapPaintContext::strokeArrow(g, out.x[i - 1], out.y[i - 1], out.x[i], out.y[i], 0, false, inner * 256,
                                     nullptr, arrowShape, arrowShapeWork);
    }
}

void RoutePainter::paintImage(MMCImageObject* object, MapTransform* view, Graphics* g)
{
    if (!object->isPlaced() || !object->image)
        return;
    Rectangle* visible = view->getVisibleRect();
    // The marked point alone decides: once it leaves the visible rectangle the flag is not drawn,
    // even if part of its image would still reach in.
    if (!visible || !visible->contains(object->x, object->y))
        return;
    int sx = 0, sy = 0;
    view->mapToScreen(object->x, object->y, 0, sx, sy);
    // With the point at screen row 100, an image 30 high and anchorY 2, the top edge comes to row
    // 72.
    g->drawImage(object->image, sx - object->anchorX, sy - object->image->getHeight() + object->anchorY, 256);
}

bool RoutePainter::hitTest(VLKObject* object, int, MapTransform* view, int px, int py, int)
{
    MMCImageObject* flag = dynamic_cast<MMCImageObject*>(object);
    if (!flag || !view)
        return false;
    // A flag being dragged is hit wherever the pointer is, so it cannot be lost when the pointer
    // runs ahead of it.
    if (flag->dragged)
        return true;
    if (!flag->image || !flag->isPlaced())
        return false;
    int sx = 0, sy = 0;
    view->mapToScreen(flag->x, flag->y, 0, sx, sy);
    // The pointer's offset within the image, using the same placement as paintImage; the two must
    // change together or flags are hit beside where they are seen.
    const int dx = px - (sx - flag->anchorX);
    const int dy = py - (sy - flag->image->getHeight() + flag->anchorY);
    // The comparisons are strict on both sides: an image 20 pixels wide is hit from offset 1 to
    // 19.
    return dx > 0 && dx < flag->image->getWidth() && dy > 0 && dy < flag->image->getHeight();
}

int RoutePainter::handleObjectEvent(VLKObject* object, int eventId, int, int, bool, int, int)
{
    MMCImageObject* flag = dynamic_cast<MMCImageObject*>(object);
    if (!flag)
        return 0;
    // Events 501 and 502 both clear the dragged state, but only 502 answers 1; 506 answers 1 only
    // while the flag is being dragged.
    switch (eventId) {
    case 501:
        flag->dragged = false;
        return 0;
    case 502:
        flag->dragged = false;
        return 1;
    case 506:
        return flag->dragged ? 1 : 0;
    default:
        return 0;
    }
}
