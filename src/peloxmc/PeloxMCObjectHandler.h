// The client's numbered images on the map (the phone's own position among them): each a skin image drawn centred
// on its map position, with a text.
#pragma once

#include <vector>

#include "mapengine/MapObjectPainter.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwtmaplet/MapletComponent.h"

class Image;
class MMCImageObject;

// Objects are made, moved and removed on any thread that holds the widget tree's lock; the canvas paints them on
// its render thread: the positions and the table are read and written under the handler's own lock.
class PeloxMCObjectHandler : public MapletComponent, public MapObjectPainter {
public:
    static constexpr int CLASS_ID = 1203;
    static constexpr int OID_MAP_OBJECT_PAINTER = 354;

    PeloxMCObjectHandler();
    // Takes every object off the canvas and deletes it; the watched slots are emptied.
    ~PeloxMCObjectHandler() override;
    bool instanceof(int classId) const override;

    // A new object with the next id as its number, the image of the owning panel's skin rectangle imageKey, the
    // text and the map position (x, y), on the canvas; null (logged) when the panel's skin has no such rectangle.
    MMCImageObject* create(const String& imageKey, const String& text, int x, int y);
    // Takes the object of id off the canvas and deletes it; an unknown id does nothing.
    void remove(int id);
    // Takes every object off the canvas and deletes it; the ids stay used.
    void removeAll();
    // The object of id, or null.
    MMCImageObject* get(int id);
    // Keeps object (owned from now on) under its number; it reaches the canvas through whoever made it.
    void add(MMCImageObject* object);
    // The object of id shows the owning panel's skin rectangle imageKey from now on, and the map around it is
    // repainted; false (logged) when either is missing, and nothing changes.
    bool setImage(int id, const String& imageKey);
    // Moves the object of id to the map position (x, y); false for an unknown id.
    bool place(int id, int x, int y);
    // The map position of the object of id; false for an unknown id.
    bool positionOf(int id, int& x, int& y);
    // The counter, then counted on.
    int nextId();
    // A copy of the object's text (empty for null).
    String getText(const MMCImageObject* object);
    // The number of objects kept.
    int count();
    // A slot that names this handler (on) or no longer does (off); the handler empties the slots still named when
    // it goes, so that their owners never reach it after.
    void watch(PeloxMCObjectHandler** slot, bool on);

    // The image centred on the object's screen point, when the object is placed and visible.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;

private:
    // Under lock: the index of id in objects, or -1.
    int indexOf(int id);
    // The image of the owning panel's skin rectangle key, or null.
    Image* skinImage(const String& key);

    Mutex lock;
    std::vector<PeloxMCObjectHandler**> watchers;
    // Owned MMCImageObject elements.
    Vector objects;
    int counter = 0;
};
