// The map widget that pins short texts to map points: each marker is a speech bubble over the map whose tip sits on
// its point. The widget itself is invisible; its markers are top objects of the map canvas that it paints and
// hit-tests, and a tap on a marker removes it.
#pragma once

#include "mapengine/MapObjectPainter.h"
#include "maplet/ObjectPainter.h"
#include "mbase/Vector.h"
#include "mwtmaplet/MapletComponent.h"

class MapCanvas;
class MapLayer;

// Threads: markers are added, removed, painted and hit-tested on the UI thread (the canvas shows and hit-tests
// its top objects there); a tap, delivered during the canvas's hit test, removes its marker by a posted event.
class MapMarker : public MapletComponent, public MapObjectPainter, public ObjectPainter {
public:
    // Skin events: add a marker, remove one, remove all.
    enum { ADD = 900, REMOVE = 901, REMOVE_ALL = 902 };
    // The bubble's outline points.
    static constexpr int OUTLINE_POINTS = 8;

    MapMarker();
    // Takes every marker off the canvas and deletes it.
    ~MapMarker() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // 900 (x, y, the text as argument): 0 when the same marker exists, else 1. 901 (the marker as argument) and
    // 902 remove. Nothing reaches the widget handling.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    using MWTComponent::paint;

    // Painter face: the bubble, when the view shows the marker's point.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    // The screen point lies inside the bubble last drawn.
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;
    // Object face: a tap (502) repaints the bubble's area and removes the marker.
    int handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool rightButton, int clickCount,
                          int modifiers) override;

    // The text a marker shows about the map point (x, y), for markers that tell more than their own text; the
    // plain marker has none and empties text.
    virtual void markerText(int x, int y, String& text);
    // Key-listener face: a key event (401 down, 402 up; the toolkit's key code) offered to the marker before the map
    // panel uses it; true when the marker took it. The plain marker takes none.
    virtual bool handleKey(int id, int key);

    // The marker's text.
    static const String* textOf(const MapLayer* marker);

    MapCanvas* canvas = nullptr;
    // Of MapLayer; owned.
    Vector markers;

    MapMarker(const MapMarker&) = delete;
    MapMarker& operator=(const MapMarker&) = delete;

private:
    int add(int x, int y, const String* text);
    void remove(MapLayer* marker);
    void removeAll();
    static void destroy(MapLayer* marker);
};
