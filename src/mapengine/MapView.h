// The rotated and tilted map view: heading, perspective through integer tables, and distance bands.
#pragma once

#include "mapengine/MapTransform.h"

class PerspectiveProjection;

// A map point (x, y) turns into plane offsets at the centre's scale, X = (rotXCos*dx - rotYSin*dy) >> fixedShift
// and Y = (rotXSin*dx + rotYCos*dy) >> fixedShift, which the perspective turns into a screen offset from the focus
// point. The drawn area is split into horizontal bands (one when flat, up to five at the largest tilt), each with
// its own visible rectangle and ground size per pixel, so that far bands can take coarser layers.
class MapView : public MapTransform {
public:
    // The tilt limit, 80 degrees.
    static constexpr double MAX_TILT = PI * 0.4444444444444445;

    explicit MapView(MapCanvas* canvas);
    ~MapView() override;

    bool instanceof(int classId) const override;

    MapTransform* clone() const override;
    void copyViewFrom(MapTransform* other) override;
    bool queryLayer(MapPainterBase* painter, int layer, int band) override;
    // index < 0 selects the whole view and answers the number of bands.
    int selectBand(int index) override;
    // The margin is ignored.
    void fitBounds(int x0, int y0, int x1, int y1, int marginPixels) override;
    double getMetresPerPixel() override;
    Rectangle* getVisibleRect() override;
    void screenToMap(int sx, int sy, int& x, int& y) override;
    void mapToScreen(int x, int y, int height, int& sx, int& sy) override;
    double getPointScale(int x, int y, int height) override;
    // Plane offsets, thinned by a step that grows with distance.
    void mapToScreenArray(const int* xs, const int* ys, int n, PointBuffer& out, int minStepPixels) override;
    // Projects plane points at height and drops repeats.
    int compactPoints(int* xs, int* ys, int n, int height) override;
    double getRowScale(int row, int height) override;
    // Clips plane points at height against the drawn rows and the two screen edges, which are lines in the plane.
    bool clipPolyline(const int* xs, const int* ys, int n, int height, PointBuffer& out, bool closed, int lineWidth,
                      PointBuffer& work) override;
    bool compareView(MapTransform* other, int percent, int scalePercent, bool both) override;
    // flag false: the wanted size is in map orientation and is turned with the heading.
    void zoomTo(int width, int height, bool flag) override;

    virtual void setRotationZ(double angle);
    // eyeDistance -1 keeps the current one, -2 takes a quarter of canvas width plus height.
    virtual void setRotationX(double angle, int eyeDistance);
    virtual double getRotationZ();
    virtual double getRotationX();
    virtual int getEyeDistance();
    virtual int getSkyRows();

    Rectangle* bandQueryRects = nullptr;
    int bandCount = 0;
    double rotationZ = 0;
    double rotationX = 0;
    double unrotateSin = 0;
    double unrotateCos = 1;
    int eyeDistance = 0;
    int rotYSin = 0;
    int rotYCos = 0;
    int rotXSin = 0;
    int rotXCos = 0;
    PerspectiveProjection* projection = nullptr;
    int selectedBand = -1;
    bool bandsDirty = true;
    double* bandScales = nullptr;
    int bandAllocCount = 0;
    Rectangle* bandRects = nullptr;

protected:
    MapView(const MapView& other);

    // Into (-pi, pi] by whole turns.
    static double normaliseAngle(double a);
    void computeBands();
    bool bandSelected() const { return selectedBand >= 0 && selectedBand < bandAllocCount && !bandsDirty; }
    // Plane offsets of a map point.
    void rotate(int x, int y, int& px, int& py) const;
    // One screen edge as a line in the plane: X = Y * slope / 1024 + offset.
    struct EdgeLine {
        int64_t slope;
        int64_t offset;
        int64_t at(int64_t y) const { return (y >> 10) * slope + (((y & 1023) * slope) >> 10) + offset; }
    };
    // The screen's left and right edges, grown by margin, as lines in the plane.
    void edgeLines(int margin, EdgeLine& left, EdgeLine& right) const;
    // The second clipping pass, against the screen's left and right edges as lines in the plane.
    bool clipEdges(const int* xs, const int* ys, int n, int margin, bool closed, PointBuffer& dst);
};
