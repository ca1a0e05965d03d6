// The map widget that shows the map scale: a black-and-white bar of a round length in metres or kilometres, or in
// yards or miles, with its length written above it, drawn over the map by a canvas object. Map labels keep away
// from it, and a press on it switches between metric and imperial units.
#pragma once

#include <atomic>

#include "mapengine/MapObjectPainter.h"
#include "mawt/Color.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mwtmaplet/MapletComponent.h"

class MapCanvas;
class MapLayer;

// Threads: the bar is drawn on the UI thread (level 0, when the canvas image is shown) and its area is kept from
// the labels on the render thread (level 1, inside each draw); the area is handed over under areaLock.
class Scalebar : public MapletComponent, public MapObjectPainter {
public:
    // Levels at which the canvas object is painted.
    static constexpr int LEVEL_SHOWN = 0;
    static constexpr int LEVEL_DRAWN = 1;

    Scalebar();
    // Takes the canvas object off the canvas and deletes it.
    ~Scalebar() override;
    bool instanceof(int classId) const override;
    // Map context, then the canvas object and the skin keys.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Highlight on stylus enter and leave; a press switches the units; 910 recomputes.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    using MWTComponent::paint;

    // Painter face: level 0 draws the bar, level 1 keeps the labels away from it.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    // Never hit: the bar is not a map object.
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;

    // The ground length of a pixel measured on the map over 100 pixels from the widget's place.
    double measureMetresPerPixel(MapTransform* view);

    int levels[2] = {LEVEL_SHOWN, LEVEL_DRAWN};
    int levelCount = 2;
    // trunc(metres per pixel * 10) at the last computation; 0 asks for a new one.
    int scaleKey = 0;
    String text;
    int barLength = 100;
    int textAscent = 0;
    Color highlightColour;
    bool metric = true;
    // 0 left, 2 ending left of the widget, others centred.
    int alignment = 0;
    bool highlight = true;
    bool highlighted = false;
    bool redrawOnModeChange = false;
    // Owned; null until initSkin.
    MapLayer* canvasObject = nullptr;
    // The canvas the object was added to.
    MapCanvas* canvas = nullptr;

    Scalebar(const Scalebar&) = delete;
    Scalebar& operator=(const Scalebar&) = delete;

private:
    // The widget's place on the canvas, in canvas pixels.
    void canvasPosition(int& x, int& y);
    // The panel and, with redrawOnModeChange, the canvas draw again.
    void refresh();
    void drawBar(Graphics* g, MapTransform* view);
    void markLabelArea();

    // The canvas rectangle kept from the labels (left, top, right, bottom), set by the last shown paint; none
    // while areaSet is false.
    Mutex areaLock;
    bool areaSet = false;
    int area[4] = {0, 0, 0, 0};
};
