// The client's numbered images on the map (the phone's own position among them): each a skin image drawn centred
// on its map position, with a text.
#pragma once

#include "mapengine/MapObjectPainter.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwtmaplet/MapletComponent.h"

class MMCImageObject;

// Objects are made, moved and removed on any thread that holds the widget tree's lock; the canvas paints them on
// its render thread: the positions and the table are read and written under the handler's own lock.
class PeloxMCObjectHandler : public MapletComponent, public MapObjectPainter {
public:
    static constexpr int CLASS_ID = 1203;
    static constexpr int OID_MAP_OBJECT_PAINTER = 354;

    PeloxMCObjectHandler();
    // Takes every object off the canvas and deletes it.
    ~PeloxMCObjectHandler() override;
    bool instanceof(int classId) const override;

    // A new object with the next id as its number, the image of the owning panel's skin rectangle imageKey, the
    // text and the map position (x, y), on the canvas; null (logged) when the panel's skin has no such rectangle.
    MMCImageObject* create(const String& imageKey, const String& text, int x, int y);
    // Takes the object of id off the canvas and deletes it; an unknown id does nothing.
    void remove(int id);
    // The object of id, or null.
    MMCImageObject* get(int id);
    // Moves the object of id to the map position (x, y); false for an unknown id.
    bool place(int id, int x, int y);
    // The map position of the object of id; false for an unknown id.
    bool positionOf(int id, int& x, int& y);
    // The counter, then counted on.
    int nextId();

    // The image centred on the object's screen point, when the object is placed and visible.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;

private:
    // Under lock: the index of id in objects, or -1.
    int indexOf(int id);

    Mutex lock;
    // Owned MMCImageObject elements.
    Vector objects;
    int counter = 0;
};
