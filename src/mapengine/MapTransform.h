// The flat, north-up map view of a canvas: centre and scale, zoom level, and integer projection of points,
// lengths and polylines between map units and screen pixels.
#pragma once

#include "mapengine/MapViewClassIds.h"
#include "mawt/Rectangle.h"
#include "mbase/Object.h"

class MapCanvas;
class MapPainterBase;
class PointBuffer;
class VLKObject;
class VLKPMap;

// Map coordinates are the raster units of the canvas's first map (x right, y down); screen coordinates are canvas
// pixels with the view's centre at the canvas's focus point. scaleY is pixels per map unit in y, scaleX that times
// the aspect factor. Every setter ends in zoomTo, which recomputes the derived fields. A view has no lock: it is
// built under the canvas lock and then used by one thread at a time (the canvas hands out copies).
class MapTransform : public Object {
public:
    // Single-precision pi, as the view computations take it.
    static constexpr double PI = 3.1415927410125732;
    // The marker of a missing point in arrays of projected points.
    static constexpr int NO_POINT = (int)0x80000000;

    // Under the canvas lock: centred on the middle of the first map's raster and fitted to it. Without a map
    // entry the centre is (1, 1) and the view projects nothing; a null canvas builds an empty shell.
    explicit MapTransform(MapCanvas* canvas);
    ~MapTransform() override;

    bool instanceof(int classId) const override;

    // A new view of the same class with every field but the layer flags.
    virtual MapTransform* clone() const;
    // Aspect mode, zoom and centre of other (the zoom twice: the aspect factor depends on the centre).
    virtual void copyViewFrom(MapTransform* other);
    // layer < 0: fills the layer flags through the entry's painter; layer >= 0: starts the entry's cursor on a
    // visible layer over the visible rectangle. band is used by the 3D view only.
    virtual bool queryLayer(MapPainterBase* painter, int layer, int band);
    virtual bool isSimilar(MapTransform* other, int percent, int scalePercent);
    virtual int selectBand(int index);
    virtual bool intersects(MapTransform* other);
    virtual bool intersectsRect(int x, int y, int w, int h);
    virtual bool contains(int x, int y);
    virtual void setCenter(int x, int y);
    virtual void zoomToSize(int w, int h);
    virtual void zoomToDistance(double metres);
    // 0: the whole map bounds visible; 100: the largest scale; logarithmic between.
    virtual void setZoomPercent(double percent);
    // New visible size = percent % of the current one.
    virtual void zoomBy(int percent);
    virtual void fitBounds(int x0, int y0, int x1, int y1, int marginPixels);
    // 0 up, 1 down, 2 left, 3 right, 4 up-left, 5 up-right, 6 down-left, 7 down-right, by a third of the screen.
    virtual void pan(int direction);
    virtual double getScaledAspectFactor();
    virtual double getAspectFactor();
    virtual void setAspectMode(double mode);
    virtual double getAspectMode();
    virtual double getZoomPercent();
    virtual double getMetresPerPixel();
    // The view's own rectangle, not a copy.
    virtual Rectangle* getVisibleRect();
    virtual int getDetailLevel();
    virtual void screenToMap(int sx, int sy, int& x, int& y);
    // -1 without a map or scale.
    virtual int screenToMapLength(int pixels);
    // Map points to absolute screen pixels in out: thinned, clipped and without repeated points.
    virtual bool projectPolyline(const int* xs, const int* ys, int n, int tag, PointBuffer& out, bool closed,
                                 int minStepPixels, int lineWidth, PointBuffer& work);
    virtual void mapToScreen(int x, int y, int height, int& sx, int& sy);
    virtual int mapToScreenLength(int length);
    virtual double getPointScale(int x, int y, int height);
    // Points relative to the focus point; a point within minStepPixels of the last kept one is skipped.
    virtual void mapToScreenArray(const int* xs, const int* ys, int n, PointBuffer& out, int minStepPixels);
    // In place: drops repeated points, adds the focus point; returns the number kept.
    virtual int compactPoints(int* xs, int* ys, int n, int tag);
    virtual double getRowScale(int row, int height);
    // Clips focus-relative points to the screen grown by lineWidth + 2 on each side: y into work, then x into
    // out (xs and ys may be out's own arrays).
    virtual bool clipPolyline(const int* xs, const int* ys, int n, int tag, PointBuffer& out, bool closed,
                              int lineWidth, PointBuffer& work);
    virtual int fetchGeometry(VLKObject* object, int minStepPixels, int marginPixels, PointBuffer& buffer);
    virtual bool compareView(MapTransform* other, int percent, int scalePercent, bool both);
    // The central recomputation; width < 0 keeps the scale. flag is used by the 3D view.
    virtual void zoomTo(int width, int height, bool flag);

    MapCanvas* canvas = nullptr;
    int centerX = 0;
    int centerY = 0;
    int quickPaint = 0;
    int pickMargin = 0;
    VLKPMap* map = nullptr;
    double zoomPercent = 0;
    double metresPerPixel = 0;
    int extentWidth = 0;
    int extentHeight = 0;
    double aspectMode = 0;
    double scaleY = 0;
    double aspectFactor = 0;
    double scaleX = 0;
    int fixedScaleY = 0;
    int fixedScaleX = 0;
    int fixedShift = 0;
    Rectangle visibleRect;
    unsigned char* layerFlags = nullptr;
    int layerFlagsSize = -1;

    MapTransform& operator=(const MapTransform&) = delete;

protected:
    // Every field but the layer flags.
    MapTransform(const MapTransform& other);

    // No map, or no scale yet: such a view projects nothing.
    bool degenerate() const { return !map || fixedScaleY <= 0 || fixedScaleX <= 0; }
    // The canvas's bounds as minimum and maximum corners.
    void readBounds(int& minX, int& minY, int& maxX, int& maxY) const;
    // The aspect factor for a candidate y scale.
    double aspect(double candidateScaleY);
    // zoomTo's choice of scaleY for a wanted visible size against the extents and the largest scale; answers the
    // aspect factor the choice was made with.
    double chooseScale(int width, int height);
    // Aspect factor, x scale, zoom percentage (measured with the aspect factor fitAspect of the choice), fixed-point
    // scales and metres per pixel from scaleY; the fixed-point scales before truncation go to fixedY and fixedX.
    void deriveFromScale(double fitAspect, double& fixedY, double& fixedX);
    void clampCenter();
    // The map-space box around the screen rows top to bottom across the canvas's width, through screenToMap.
    void mapBoundsOfRows(int top, int bottom, int& x0, int& y0, int& x1, int& y1);
    // One clipping pass on one axis (x when onX), from the points into dst.
    static bool clipAxis(const int* xs, const int* ys, int n, bool onX, int low, int high, bool closed,
                         PointBuffer& dst);
    // The points as they are into out, the result of a clip that cuts nothing (out may hold them already).
    static bool passThrough(const int* xs, const int* ys, int n, PointBuffer& out);
    // Makes room for three more points when only two free places remain.
    static void reserveForPoint(PointBuffer& dst);
    static void appendPoint(PointBuffer& dst, int x, int y);
    // The n points as they are into dst, which has room for them: a clipping pass that cuts nothing.
    static bool copyWhole(const int* xs, const int* ys, int n, PointBuffer& dst);
    // Swaps dst's last two points: a segment that crossed both bounds wrote them against the path's order.
    static void swapLastTwo(PointBuffer& dst);
};
