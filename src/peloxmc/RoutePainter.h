// The invisible map widget that draws the current route over the map: the route line as wide as the widest road
// at the view's scale plus a margin, direction arrows along it, and the start, destination and via flags.
#pragma once

#include <utility>
#include <vector>

#include "mapengine/MapObjectPainter.h"
#include "mapengine/PointBuffer.h"
#include "mawt/Color.h"
#include "mbase/Vector.h"
#include "maplet/ObjectPainter.h"
#include "mwtmaplet/MapletComponent.h"
#include "peloxmc/RouteDisplay.h"

class Image;
class MMCImageObject;
class MMCRouteLine;
class Rectangle;
class RoutePoints;

// Runs on the UI thread, except the paint of the route line, which the canvas calls on its render thread; the line
// and the flags are only replaced on the UI thread after they were taken off the canvas.
class RoutePainter : public MapletComponent, public MapObjectPainter, public ObjectPainter, public RouteDisplay {
public:
    // Kinds of setRoutePoint, numbers of the objects.
    static constexpr int POINT_START = 10;
    static constexpr int POINT_DESTINATION = 11;
    static constexpr int POINT_VIA = 12;
    static constexpr int NUMBER_START = 0;
    static constexpr int NUMBER_DESTINATION = 1;
    static constexpr int NUMBER_ARROWS = 2;
    static constexpr int NUMBER_LINE = 3;
    // Squared screen distance between two arrows (50 pixels).
    static constexpr int ARROW_SPACING_SQUARED = 2500;
    // The widest route line, in pixels: wider than the screens it is drawn on.
    static constexpr int MAX_LINE_WIDTH = 4096;

    RoutePainter();
    // Takes every object off the canvas and deletes it.
    ~RoutePainter() override;
    bool instanceof(int classId) const override;

    // The map widget's set-up, then the colours, the widest road, the added width and the drawing phase, and the
    // start flag, destination flag and arrow carrier ("RT_START_IMG", "RT_DEST_IMG").
    void initSkin(MWTComponent* parent, const String* skinName) override;

    // Takes the route line off the canvas; null deletes it. A route with points (converted through the open map)
    // moves the flags to its ends and becomes the new line, and the flags, the line and the arrows go on the
    // canvas. A route without points leaves the old line off the canvas but kept, and the flags where they were.
    void setRoute(RoutePoints* route) override;
    // setRoute, then the view fitted to the route's bounds (when there is a route line) and repainted.
    void showRoute(RoutePoints* route);
    // Start (10) or destination (11) flag moved to (x, y), or a new via flag (12), on the canvas; other kinds do
    // nothing.
    void setRoutePoint(int kind, int x, int y) override;
    // The flags off the map and the via flags deleted; the route line stays.
    void clearRoutePoints() override;
    // The via flags replaced by flags at the positions (NamedPosition, degrees) of points.
    void setViaPoints(const Vector& points);
    // The route line's bounds in map units, or null without a route line; owned by the painter.
    Rectangle* getRouteBounds() override;

    // Map object painter face: the route line, the arrows and the flags.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;
    // Object face: pen down clears the dragged flag, pen up clears it and is consumed, a drag is consumed while
    // the flag is set.
    int handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool rightButton, int clickCount,
                          int modifiers) override;

    // The base width of a road for metres per pixel by a table of (limit, width) pairs: 1, then each pair's width
    // while the scale is below its limit, up to the first pair whose limit the scale reaches.
    static int baseWidth(const std::vector<std::pair<double, int>>& table, double metresPerPixel);
    // The two sizes of an arrow over a line of base width w: the outer one and the inner one.
    static std::pair<int, int> arrowSizes(int w);

    MMCImageObject* getStartFlag() { return startFlag; }
    MMCImageObject* getDestinationFlag() { return destFlag; }
    MMCRouteLine* getRouteLine() { return routeLine; }
    MMCImageObject* getArrowCarrier() { return arrows; }
    int getViaCount() const { return viaPoints.size(); }
    MMCImageObject* getVia(int i);

    // The widths of the widest road by scale; taken from the map's painter with the first route when empty.
    std::vector<std::pair<double, int>> widthTable;
    Color routingColour{255, 0, 0, 255};
    Color arrowColour{255, 255, 255, 255};
    int widestRoadId = 0;
    int addedWidth = 0;
    int drawPhase = 1;

    RoutePainter(const RoutePainter&) = delete;
    RoutePainter& operator=(const RoutePainter&) = delete;

private:
    MMCImageObject* makeFlag(int number, const MCHAR* imageKey, bool handled);
    Image* skinImage(const MCHAR* key);
    void place(MMCImageObject* object, int x, int y);
    void addToCanvas(MMCImageObject* object);
    void removeFromCanvas(MMCImageObject* object);
    void deleteVias();
    void takeWidthTable();
    void paintLine(MMCRouteLine* line, MapTransform* view, Graphics* g, bool arrows);
    void paintImage(MMCImageObject* object, MapTransform* view, Graphics* g);

    MMCImageObject* startFlag = nullptr;
    MMCImageObject* destFlag = nullptr;
    MMCImageObject* arrows = nullptr;
    MMCRouteLine* routeLine = nullptr;
    Vector viaPoints{4};
    bool widthTableTaken = false;
    // The projected line: buffers of the render thread's line and of the UI thread's arrows.
    PointBuffer linePoints;
    PointBuffer lineWork;
    PointBuffer strokeBuffer;
    PointBuffer strokeWork;
    PointBuffer arrowPoints;
    PointBuffer arrowWork;
    PointBuffer arrowShape;
    PointBuffer arrowShapeWork;
};
