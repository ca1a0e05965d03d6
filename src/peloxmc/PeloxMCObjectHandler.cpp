// The numbered images of the client on the map.
#include "peloxmc/PeloxMCObjectHandler.h"

#include <algorithm>
#include <cstdint>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "maplet/Maplet.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mwt/ImageResource.h"
#include "mwt/Skin.h"
#include "peloxmc/MMCImageObject.h"

namespace {

// Keeps a table of numbered images and draws them on the map canvas. A new object goes into the
// table and then to the canvas, which later hands it back to paint; paint looks it up in the table
// again before using it. One lock guards the table, the counter, the watchers and the positions.
// It is never held during a call to the canvas, and an object is deleted only after the canvas has
// let go of it.
constexpr int LOG_ERROR = 4;
constexpr int OPAQUE = 256;

MMCImageObject* at(Vector& v, int i) { return static_cast<MMCImageObject*>(v.elementAt(i)); }

} // namespace

PeloxMCObjectHandler::PeloxMCObjectHandler() : objects(50) {}

// removeAll takes and releases the lock by itself, so the slots are emptied in a second locked
// step.
PeloxMCObjectHandler::~PeloxMCObjectHandler()
{
    removeAll();
    lock.lock();
    for (PeloxMCObjectHandler** slot : watchers)
        *slot = nullptr;
    watchers.clear();
    lock.unlock();
}

// The slot is taken out first in both cases, so naming it twice leaves one entry and dropping an
// unknown one does nothing. An owner that goes before the handler must drop its slot, or the
// destructor would write through a dangling pointer.
void PeloxMCObjectHandler::watch(PeloxMCObjectHandler** slot, bool on)
{
    lock.lock();
    watchers.erase(std::remove(watchers.begin(), watchers.end(), slot), watchers.end());
    if (on)
        watchers.push_back(slot);
    lock.unlock();
}

bool PeloxMCObjectHandler::instanceof(int classId) const
{
    return classId == CLASS_ID || classId == OID_MAP_OBJECT_PAINTER || MapletComponent::instanceof(classId);
}

// The skin is the owning panel's when there is one, else the handler's own.
Image* PeloxMCObjectHandler::skinImage(const String& key)
{
    MWTComponent* owner = panel ? static_cast<MWTComponent*>(panel) : this;
    Rectangle* rect = owner->getSkinRect(key);
    if (!rect || !owner->skin || !owner->skin->image)
        return nullptr;
    return owner->skin->image->getCellImage(*rect);
}

MMCImageObject* PeloxMCObjectHandler::create(const String& imageKey, const String& text, int x, int y)
{
    Image* image = skinImage(imageKey);
    if (!image) {
        Log::getLog()->log(String(u"PeloxMCObjectHandler::create: image not found ") + imageKey, LOG_ERROR);
        return nullptr;
    }
    MMCImageObject* object = new MMCImageObject;
    object->image = image;
    object->text = text;
    object->x = x;
    object->y = y;
    object->level = 0;
    object->painter = this;
    // Numbers start at 0 and count up. nextId locks by itself, so it is called before the lock is
    // taken below.
    object->number = nextId();
    lock.lock();
    objects.addElement(object);
    lock.unlock();
    // Comes after the table entry, because paint ignores an object it does not find there.
    if (MapCanvas* canvas = maplet ? maplet->canvas : nullptr)
        canvas->addObject(object, &object->level, 1);
    return object;
}

void PeloxMCObjectHandler::remove(int id)
{
    lock.lock();
    const int i = indexOf(id);
    MMCImageObject* object = i >= 0 ? at(objects, i) : nullptr;
    if (object)
        objects.removeElementAt(i, false);
    // Released before the canvas is called: that call waits for a draw in progress, and the draw
    // may itself be waiting for this lock in paint.
    lock.unlock();
    if (!object)
        return;
    // The canvas lets go of the object before it goes: a draw in progress ends first.
    if (MapCanvas* canvas = maplet ? maplet->canvas : nullptr)
        canvas->removeObjects(object, false, nullptr);
    delete object;
}

void PeloxMCObjectHandler::removeAll()
{
    // The canvas lets go of them first: a draw in progress ends before they go.
    if (MapCanvas* canvas = maplet ? maplet->canvas : nullptr)
        canvas->removeObjects(nullptr, false, this);
    lock.lock();
    for (int i = 0; i < objects.size(); ++i)
        delete at(objects, i);
    objects.removeAllElements(false);
    lock.unlock();
}

void PeloxMCObjectHandler::add(MMCImageObject* object)
{
    if (!object)
        return;
    lock.lock();
    objects.addElement(object);
    lock.unlock();
}

bool PeloxMCObjectHandler::setImage(int id, const String& imageKey)
{
    Image* image = skinImage(imageKey);
    lock.lock();
    // A missing image gives -1 just as an unknown id does, so both failures share one exit and the
    // table stays untouched.
    const int i = image ? indexOf(id) : -1;
    int x = 0, y = 0;
    if (i >= 0) {
        at(objects, i)->image = image;
        x = at(objects, i)->x;
        y = at(objects, i)->y;
    }
    lock.unlock();
    if (i < 0) {
        Log::getLog()->log(String(u"PeloxMCObjectHandler::setImage rect or object not found ") + imageKey, LOG_ERROR);
        return false;
    }
    // The map around the object, as far as the new image reaches, is drawn again.
    MapTransform* view = maplet && maplet->canvas ? maplet->canvas->getMapView() : nullptr;
    if (!view)
        return true;
    // The full width and height are taken to each side although the image is centred: one 32
    // pixels wide reaches 16 from its centre, but 32 are redrawn, which also covers an earlier
    // image of up to twice the size. The 64-bit lengths keep the sums below from wrapping before
    // they are clamped.
    const int64_t dx = view->screenToMapLength(image->getWidth());
    const int64_t dy = view->screenToMapLength(image->getHeight());
    delete view;
    maplet->invalidatePath(1, Math::clampToInt(x - dx), Math::clampToInt(y - dy), false);
    maplet->invalidatePath(2, Math::clampToInt(x + dx), Math::clampToInt(y + dy), false);
    maplet->invalidatePath(3, 0, 0, false);
    return true;
}

// The lock covers the search only: the pointer is good just as long as nobody removes the object.
MMCImageObject* PeloxMCObjectHandler::get(int id)
{
    lock.lock();
    const int i = indexOf(id);
    MMCImageObject* object = i >= 0 ? at(objects, i) : nullptr;
    lock.unlock();
    return object;
}

bool PeloxMCObjectHandler::place(int id, int x, int y)
{
    lock.lock();
    const int i = indexOf(id);
    if (i >= 0) {
        at(objects, i)->x = x;
        at(objects, i)->y = y;
    }
    lock.unlock();
    return i >= 0;
}

bool PeloxMCObjectHandler::positionOf(int id, int& x, int& y)
{
    lock.lock();
    const int i = indexOf(id);
    if (i >= 0) {
        x = at(objects, i)->x;
        y = at(objects, i)->y;
    }
    lock.unlock();
    return i >= 0;
}

int PeloxMCObjectHandler::nextId()
{
    lock.lock();
    const int id = counter++;
    lock.unlock();
    return id;
}

String PeloxMCObjectHandler::getText(const MMCImageObject* object)
{
    if (!object)
        return String();
    lock.lock();
    String text(object->text);
    lock.unlock();
    return text;
}

int PeloxMCObjectHandler::count()
{
    lock.lock();
    const int n = objects.size();
    lock.unlock();
    return n;
}

void PeloxMCObjectHandler::paint(VLKObject* object, int, MapTransform* view, Graphics* graphics)
{
    if (!object || !view || !graphics)
        return;
    lock.lock();
    // The canvas's pointer is only compared, not followed, until the table confirms that the
    // object is still kept.
    MMCImageObject* image = nullptr;
    for (int i = 0; i < objects.size() && !image; ++i)
        if (static_cast<VLKObject*>(at(objects, i)) == object)
            image = at(objects, i);
    int x = 0, y = 0;
    Image* picture = nullptr;
    // Position and picture are copied under the lock, so that the drawing below runs without it.
    if (image && image->isPlaced()) {
        x = image->x;
        y = image->y;
        picture = image->image;
    }
    lock.unlock();
    if (!picture)
        return;
    int sx = 0, sy = 0;
    view->mapToScreen(x, y, 0, sx, sy);
    // Half the size is taken off to centre the picture: 32 by 32 pixels at screen point (100, 80)
    // are drawn from (84, 64).
    graphics->drawImage(picture, sx - picture->getWidth() / 2, sy - picture->getHeight() / 2, OPAQUE);
}

bool PeloxMCObjectHandler::hitTest(VLKObject*, int, MapTransform*, int, int, int) { return false; }

int PeloxMCObjectHandler::indexOf(int id)
{
    for (int i = 0; i < objects.size(); ++i)
        if (at(objects, i)->number == id)
            return i;
    return -1;
}
