// The map widget that animates two layers of one dynamic map: moving dashes along the flow lines of layer "7269"
// and blinking teardrop markers of layer "7271", coloured by speed.
#pragma once

#include <cstdint>

#include "mapengine/CanvasObject.h"
#include "mapengine/PointBuffer.h"
#include "mawt/Color.h"
#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mwtmaplet/MapletComponent.h"
#include "peloxmrc/DoublePointBuffer.h"

class Graphics;
class MapTransform;
class MRC;
class MRCPainter;
class VLKObject;
class VLKPLayer;
class VLKPMap;
class TMDMapAnimation;

// The object the painter puts on the map canvas's top list; it leads back to its animation.
class TMDMapAnimationObject : public CanvasObject {
public:
    explicit TMDMapAnimationObject(TMDMapAnimation* owner) : self(owner) {}
    // 813 and VLKObject's.
    bool instanceof(int classId) const override;
    TMDMapAnimation* self;
};

// Threads: the painter binds and unbinds on the component's threads while paint runs on the map canvas's render
// thread; the binding (component, painter, map) is guarded by bindingLock, which paint holds throughout, so an
// unbind waits for a paint in progress. Inside, paint holds the map's lock while it reads the layers.
class TMDMapAnimation : public MapletComponent {
public:
    static constexpr int FLOW_PERIOD_MS = 3000;
    static constexpr int BLINK_PERIOD_MS = 2000;
    static constexpr int MIN_SPACING = 10;
    static constexpr int DASH_LENGTH = 10;
    static constexpr int MAX_DASHES = 1001;
    static constexpr int MAX_MARKER_MPH = 95;
    static constexpr double NO_DASHES_ABOVE_MPP = 200.0;
    static constexpr double NO_MARKERS_FROM_MPP = 1000.0;
    static constexpr double KMH_TO_MPH = 0.6213881811967936;

    TMDMapAnimation();
    ~TMDMapAnimation() override;
    // 812, then MapletComponent's.
    bool instanceof(int classId) const override;

    // The widget's skin, then the dynamic map's name from "DMAPANIMATION_DMAPNAME".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // "TEARDROP_DESCRIPTION": "TD_SPEED" shows the speed on the markers, "TD_DELAY" the delay; other values keep
    // the choice.
    void setSkinString(const String& key, const String& value) override;

    // The painter's binding: the component, then the painter and the map whose layers are animated. unbind ends
    // it (after a paint in progress).
    void bind(MRC* component);
    void link(MRCPainter* painter, VLKPMap* dynamic);
    void unbind();
    bool isBound();
    // The marker layer is drawn here, not by the painter's layer side.
    static bool claimsLayer(const VLKPLayer* layer);
    // Phase 0 only: the dashes of the flow layer and, during the first second of every two, the markers.
    void paint(int phase, MapTransform* view, Graphics* graphics);

    // The size factor at m metres per pixel: minSize at 1000, rising linearly in 1/m to 1.0 at 8 and below (0
    // included); below minSize for negative m, 0 for m that is no number.
    double sizeFactor(double metresPerPixel) const;
    // Dash spacing in pixels for a speed in km/h at m metres per pixel (at least 10).
    static int flowSpacing(int64_t speedKmh, double metresPerPixel);
    // The dashes' offset at elapsed milliseconds: one spacing every 3 seconds, still at speed 0, plus the object's
    // number; the start offset along the line is this modulo the spacing.
    static int64_t flowShift(int64_t speedKmh, int spacing, int64_t elapsedMs, int objectNumber);
    static int64_t mphOf(int64_t speedKmh);
    const Color& speedColour(int64_t mph) const;
    // Markers are shown during the first second of every two.
    static bool markersShown(int64_t nowMs);
    // The dash heads and tails along the screen line (shift modulo spacing from the start, then every spacing
    // pixels; tails 10 pixels back). More than 1001 dashes due: false and no dashes.
    static bool placeDashes(const PointBuffer& line, int64_t shift, int spacing, PointBuffer& heads,
                            PointBuffer& tails);
    // The marker of size factor size turned by radians (0 points east, clockwise on the screen) with its tip on the
    // screen point (sx, sy): the outline into markerOutline and the inner disc into markerDisc (screen points), the
    // centre of its head into headX, headY.
    void shapeMarker(double size, double radians, int sx, int sy);
    // The value of attribute name among the object's string fields: the field after the first field equal to name.
    static bool attribute(const VLKObject* object, const MCHAR* name, String& out);
    // A decimal attribute; fallback when absent or no number.
    static int64_t intAttribute(const VLKObject* object, const MCHAR* name, int64_t fallback);

    TMDMapAnimationObject canvasObject;
    Stopwatch clock;
    String dynamicMapName;
    int markerText = 0;
    double minSize = 0.3;
    Color slowColor{255, 0, 0, 255};
    Color mediumColor{231, 147, 35, 255};
    Color fastColor{231, 215, 49, 255};
    PointBuffer teardrop;
    DoublePointBuffer disc;
    PointBuffer markerOutline;
    PointBuffer markerDisc;
    int headX = 0;
    int headY = 0;

    TMDMapAnimation(const TMDMapAnimation&) = delete;
    TMDMapAnimation& operator=(const TMDMapAnimation&) = delete;

private:
    void paintFlow(VLKObject* object, MapTransform* view, Graphics* graphics, double elapsedMs);
    void paintMarker(VLKObject* object, MapTransform* view, Graphics* graphics);

    Mutex bindingLock;
    MRC* mrc = nullptr;
    MRCPainter* layerPainter = nullptr;
    VLKPMap* dynamicMap = nullptr;
    PointBuffer dashHeads;
    PointBuffer dashTails;
    PointBuffer geometry;
    PointBuffer screenLine;
    PointBuffer clipWork;
    // The disc turned by 1 radian (the turn of every marker's disc), to be scaled.
    DoublePointBuffer discTurned;
    String text;
};
