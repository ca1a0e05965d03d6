// The map marker widget.
#include "mwtmaplet/MapMarker.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapLayer.h"
#include "maplet/Maplet.h"
#include "mawt/Color.h"
#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/String.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapWidgetClassIds.h"

namespace {

// The bubble's tail height, and its text's padding.
constexpr int TAIL = 20;

} // namespace

MapMarker::MapMarker() : markers(10) {}

MapMarker::~MapMarker()
{
    // The markers come off the canvas and are freed while this widget still exists, since each of
    // them names it as painter and handler.
    removeAll();
    // The maplet remembers the handler of the object last under the stylus, to tell it when the stylus leaves.
    if (maplet)
        maplet->forgetObjectHandler(this);
}

bool MapMarker::instanceof(int classId) const
{
    return classId == OID_MAPMARKER || MapletComponent::instanceof(classId);
}

void MapMarker::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    // When the maplet has no canvas, canvas stays null and add creates nothing.
    if (maplet && maplet->canvas)
        canvas = maplet->canvas;
}

bool MapMarker::handleKey(int, int) { return false; }

void MapMarker::markerText(int, int, String& text) {
    text.clear();
}

// ownerData holds the address of the heap String that add allocates and destroy deletes, so the
// result lasts no longer than its marker.
const String* MapMarker::textOf(const MapLayer* marker) { return reinterpret_cast<const String*>(marker->ownerData); }

int MapMarker::handleSkinEvent(int id, MWTComponent*, int x, int y, bool, Object* arg, Event*)
{
    switch (id) {
    case ADD:
        // An argument that is missing or not a String counts as no text, which add turns into an
        // empty one.
        return add(x, y, arg && arg->instanceof(OID_STRING) ? static_cast<String*>(arg) : nullptr);
    case REMOVE:
        remove(static_cast<MapLayer*>(arg));
        return 1;
    case REMOVE_ALL:
        removeAll();
        return 1;
    default:
        return 1;
    }
}

int MapMarker::add(int x, int y, const String* text)
{
    String own = text ? *text : String();
    // Point and text must both match for add to refuse with 0; the same point with another text
    // makes a second marker.
    for (int i = 0; i < markers.size(); i++) {
        MapLayer* m = static_cast<MapLayer*>(markers.elementAt(i));
        if (m->x == x && m->y == y && textOf(m)->equals(&own))
            return 0;
    }
    if (!canvas)
        return 1;
    MapLayer* marker = new MapLayer;
    marker->painter = this;
    marker->objectHandler = this;
    marker->x = x;
    marker->y = y;
    // Each marker gets its own copy of the text, so the caller's string is not needed after the
    // call.
    marker->ownerData = reinterpret_cast<intptr_t>(new String(own));
    const int top = 0;
    canvas->addObject(marker, &top, 1);
    markers.addElement(marker);
    return 1;
}

void MapMarker::destroy(MapLayer* marker)
{
    delete textOf(marker);
    delete marker;
}

void MapMarker::remove(MapLayer* marker)
{
    // A marker already gone (all were removed before its posted removal arrived) is not touched.
    int at = marker ? markers.lastIndexOf(marker) : -1;
    if (at < 0)
        return;
    if (canvas)
        canvas->removeObjects(marker, false, nullptr);
    // Taken out of the list without deletion, since destroy frees the marker together with its
    // text.
    markers.removeElementAt(at, false);
    destroy(marker);
}

void MapMarker::removeAll()
{
    // The canvas lets go of the markers first, because the loop below frees the objects it would
    // otherwise still point to.
    if (canvas)
        canvas->removeObjects(nullptr, false, this);
    for (int i = 0; i < markers.size(); i++)
        destroy(static_cast<MapLayer*>(markers.elementAt(i)));
    markers.removeAllElements(false);
}

void MapMarker::paint(VLKObject* object, int, MapTransform* view, Graphics* g)
{
    MapLayer* marker = static_cast<MapLayer*>(static_cast<CanvasObject*>(object));
    // A marker out of sight has no outline, so that it cannot be hit either.
    if (!view || !g || !canvas || !view->contains(marker->x, marker->y)) {
        marker->setPoints(nullptr, nullptr, 0);
        return;
    }
    const String* text = textOf(marker);
    Font* markerFont = getSkinFont(u"MARKER");
    if (!markerFont)
        markerFont = font;
    // With no font or no skinRP both measures stay 0 and the bubble shrinks to its padding.
    int textWidth = 0, ascent = 0;
    if (markerFont && skinRP) {
        FontMetrics* metrics = skinRP->getFontMetrics(*markerFont);
        if (metrics) {
            textWidth = metrics->stringWidth(*text);
            ascent = metrics->getAscent();
            skinRP->releaseFontMetrics(metrics);
        }
        g->setFont(*markerFont);
    }
    g->setStroke(1, nullptr, 1);
    int sx = 0, sy = 0;
    view->mapToScreen(marker->x, marker->y, 0, sx, sy);
    // The bubble starts about a fifth of the text's width left of the tip and is pushed back at
    // the canvas edge. With sx 100 and a text 50 wide, bx is 88; on a canvas 120 wide, 88 + 55 is
    // too much, so bx becomes 65 and the right side 119.
    int bx = sx - textWidth / 5 - 2;
    if (bx + textWidth + 5 > canvas->width)
        bx = canvas->width - textWidth - 5;
    else if (bx < 0)
        bx = 0;
    const int top = sy - TAIL - ascent - 4, base = sy - TAIL, right = bx + textWidth + 4;
    // The ring runs from the tip up to the base, left and round the text box, then back along the
    // base to the tail's right side, 10 pixels from the tip; the last point repeats the first.
    const int xs[OUTLINE_POINTS] = {sx, sx, bx, bx, right, right, sx + 10, sx};
    const int ys[OUTLINE_POINTS] = {sy, base, base, top, top, base, base, sy};
    // hitTest and the repaint after a tap work from these stored points instead of laying the
    // bubble out again.
    marker->setPoints(xs, ys, OUTLINE_POINTS);
    Color black(0, 0, 0, 255), white(255, 255, 255, 255);
    Color* fill = getSkinColor(u"COL_BG");
    Color* outline = getSkinColor(u"COL_OL");
    Color* ink = getSkinColor(u"COL_FONT");
    g->setColor(fill ? *fill : white);
    g->fillPolygon(xs, ys, OUTLINE_POINTS, false);
    g->setColor(outline ? *outline : black);
    g->drawPolyline(xs, ys, OUTLINE_POINTS);
    g->setColor(ink ? *ink : black);
    g->drawString(*text, bx + 2, sy - TAIL - 2);
}

bool MapMarker::hitTest(VLKObject* object, int, MapTransform* view, int x, int y, int)
{
    MapLayer* marker = static_cast<MapLayer*>(static_cast<CanvasObject*>(object));
    // paint stores either this many points or none, so any other count means there is no bubble to
    // hit.
    if (!view || marker->pointCount != OUTLINE_POINTS || !view->contains(marker->x, marker->y))
        return false;
    return pointInPolygon(marker->xs, marker->ys, marker->pointCount, x, y);
}

int MapMarker::handleObjectEvent(VLKObject* object, int eventId, int, int, bool, int, int)
{
    if (eventId != Event::MOUSE_UP || !object)
        return 1;
    MapLayer* marker = static_cast<MapLayer*>(static_cast<CanvasObject*>(object));
    if (maplet && marker->pointCount > 0) {
        // The stored outline is handed over as a path: the first point with 1, the others with 2,
        // and a closing call with 3.
        maplet->invalidatePath(1, marker->xs[0], marker->ys[0], true);
        for (int i = 1; i < marker->pointCount; i++)
            maplet->invalidatePath(2, marker->xs[i], marker->ys[i], true);
        maplet->invalidatePath(3, 1, 1, true);
    }
    // The canvas is in the middle of its hit test: the marker goes once that is over.
    postUIEvent(REMOVE, this, 0, 0, false, marker, nullptr);
    return 1;
}
