// The satellite pictures over the map.
#include "peloxmc/SatImageComponent.h"

#include <climits>
#include <cstdint>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "peloxmc/SatImage.h"

namespace {

// The screen coordinate of map coordinate value in a flat, north-up view (scale in fixed point over shift, around
// centre at focus), exact in 128 bits; false when it lies outside the int range.
bool screenCoordinate(int value, int centre, int scale, int shift, int focus, int& out)
{
    // Widened before the subtraction, because the difference of two ints can itself overflow an
    // int.
    const __int128 offset = (static_cast<__int128>(value) - centre) * scale;
    // The shift rounds down, also left of the centre: with centre 100, scale 3, shift 1 and focus
    // 50, value 110 gives 50 + 15 = 65, and value 99 gives 50 - 2 = 48.
    const __int128 at = focus + (offset >> shift);
    if (at < INT_MIN || at > INT_MAX)
        return false;
    out = static_cast<int>(at);
    return true;
}

} // namespace

// A canvas given to setCanvas must still exist here, since clear calls it for each listed picture.
SatImageComponent::~SatImageComponent() { clear(); }

bool SatImageComponent::instanceof(int classId) const
{
    return classId == OID_MAP_OBJECT_PAINTER || classId == OID_OBJECT_PAINTER;
}

void SatImageComponent::add(SatImage* picture)
{
    // Set while the picture is still off the canvas, so the render thread never meets it without
    // painter or handler.
    picture->painter = this;
    picture->objectHandler = this;
    lock.lock();
    // Room is made before the insertion, so the list never exceeds MAX_IMAGES. The front goes even
    // when the new picture is coarser than all the others.
    if (images.size() >= static_cast<size_t>(MAX_IMAGES)) {
        SatImage* coarsest = images.front();
        images.erase(images.begin());
        detach(coarsest);
        delete coarsest;
    }
    // Passing equal scales puts the newcomer behind them: a 4 added to 8, 4, 4, 2 lands at index
    // 3, before the 2.
    size_t at = 0;
    while (at < images.size() && images[at]->scale >= picture->scale)
        ++at;
    images.insert(images.begin() + static_cast<std::ptrdiff_t>(at), picture);
    // A picture at the end needs no reordering. Otherwise relevel also overwrites the level of the
    // finer ones after it, so a picture brought to level 0 falls back to the newcomer's level.
    if (at + 1 == images.size())
        attach(picture);
    else
        relevel(at, picture->level);
    lock.unlock();
    repaint();
}

// Searches from the finest picture to the coarsest. The pointer is used after the lock is
// released, so it holds only until add, clear or a removing setImagesVisible deletes the picture.
SatImage* SatImageComponent::imageAt(int x, int y)
{
    SatImage* found = nullptr;
    lock.lock();
    for (size_t i = images.size(); i > 0 && !found; --i)
        if (!images[i - 1]->hidden && images[i - 1]->holds(x, y))
            found = images[i - 1];
    lock.unlock();
    return found;
}

bool SatImageComponent::setLevel(SatImage* picture, int level)
{
    lock.lock();
    bool listed = false;
    // The argument is only compared with the entries here, so a picture that has left the list
    // gives false without being read.
    for (SatImage* p : images)
        listed = listed || (p == picture && !p->hidden);
    if (listed) {
        // The level changes while the picture is off the canvas, because attach hands the canvas a
        // pointer to that very field.
        detach(picture);
        picture->level = level;
        attach(picture);
    }
    lock.unlock();
    if (listed)
        repaint();
    return listed;
}

void SatImageComponent::setImagesVisible(bool show, bool remove, int left, int top, int right, int bottom)
{
    lock.lock();
    for (size_t i = 0; i < images.size();) {
        SatImage* p = images[i];
        // hidden equal to show picks the pictures that need a change: hidden ones when showing,
        // shown ones when hiding.
        if (!p->overlaps(left, top, right, bottom) || p->hidden != show) {
            ++i;
            continue;
        }
        if (show) {
            // Cleared first, as relevel does not put hidden pictures back. Shown pictures after
            // this one also go to level 0, even those outside the rectangle.
            p->hidden = false;
            relevel(i, 0);
            ++i;
            continue;
        }
        detach(p);
        if (!remove) {
            p->hidden = true;
            ++i;
            continue;
        }
        // The next picture slides into index i, so i must not advance here.
        images.erase(images.begin() + static_cast<std::ptrdiff_t>(i));
        delete p;
    }
    lock.unlock();
    repaint();
}

// Leaves an empty list, so a second call, such as the destructor's after an owner's clear, does
// nothing.
void SatImageComponent::clear()
{
    lock.lock();
    for (SatImage* p : images) {
        detach(p);
        delete p;
    }
    images.clear();
    lock.unlock();
}

int SatImageComponent::size()
{
    lock.lock();
    const int n = static_cast<int>(images.size());
    lock.unlock();
    return n;
}

SatImage* SatImageComponent::imageAtIndex(int index)
{
    lock.lock();
    SatImage* p = index >= 0 && static_cast<size_t>(index) < images.size() ? images[static_cast<size_t>(index)] : nullptr;
    lock.unlock();
    return p;
}

void SatImageComponent::attach(SatImage* picture)
{
    if (canvas && !picture->hidden)
        canvas->addObject(picture, &picture->level, 1);
}

// The picture stays allocated; callers go on to hide it, attach it again or delete it.
void SatImageComponent::detach(SatImage* picture)
{
    if (canvas)
        canvas->removeObjects(picture, false, nullptr);
}

// A hidden picture keeps its old level here and gets a new one when it is shown.
void SatImageComponent::relevel(size_t index, int level)
{
    for (size_t i = index; i < images.size(); ++i)
        detach(images[i]);
    for (size_t i = index; i < images.size(); ++i) {
        if (images[i]->hidden)
            continue;
        images[i]->level = level;
        attach(images[i]);
    }
}

void SatImageComponent::repaint()
{
    if (canvas)
        canvas->repaint(nullptr);
}

bool SatImageComponent::screenRectangle(MapTransform* view, const SatImage& picture, int& x, int& y, int& width,
                                        int& height)
{
    // scaleY is divided by below. At scaleY 0.5 the view has 2 map units a pixel, so with a factor
    // of 8 a picture fetched at 20 is refused, being above 16.
    if (!view || !view->canvas || !picture.isPlaced() || view->fixedScaleX <= 0 || view->fixedScaleY <= 0 ||
        view->scaleY <= 0)
        return false;
    // The corner formula below knows only shift and scale, so it holds for a 3D view only while
    // both rotations are zero.
    if (view->instanceof(OID_MAPVIEW3D)) {
        MapView* turned = static_cast<MapView*>(view);
        if (turned->getRotationX() != 0 || turned->getRotationZ() != 0)
            return false;
    }
    // The view's scale in map units a pixel: a picture fetched much farther out is too coarse here.
    if (FINEST_FACTOR * (1.0 / view->scaleY) < picture.scale)
        return false;
    int left = 0, top = 0, right = 0, bottom = 0;
    const int focusX = view->canvas->focusX, focusY = view->canvas->focusY;
    if (!screenCoordinate(picture.x0, view->centerX, view->fixedScaleX, view->fixedShift, focusX, left) ||
        !screenCoordinate(picture.x1, view->centerX, view->fixedScaleX, view->fixedShift, focusX, right) ||
        !screenCoordinate(picture.y0, view->centerY, view->fixedScaleY, view->fixedShift, focusY, top) ||
        !screenCoordinate(picture.y1, view->centerY, view->fixedScaleY, view->fixedShift, focusY, bottom))
        return false;
    // Subtracted in 64 bits: edges at -2000000000 and 2000000000 both fit an int, but their
    // distance does not.
    const int64_t w = static_cast<int64_t>(right) - left, h = static_cast<int64_t>(bottom) - top;
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return false;
    x = left;
    y = top;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

void SatImageComponent::paint(VLKObject* object, int, MapTransform* view, Graphics* graphics)
{
    SatImage* picture = dynamic_cast<SatImage*>(object);
    if (!picture || !picture->bitmap || !graphics)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    if (!screenRectangle(view, *picture, x, y, w, h))
        return;
    Image* bitmap = picture->bitmap;
    // The whole bitmap is stretched to the rectangle, so its pixel size need not match the canvas
    // it was requested for.
    graphics->drawImage(bitmap, x, y, w, h, 0, 0, bitmap->getWidth(), bitmap->getHeight(), OPAQUE);
}

bool SatImageComponent::hitTest(VLKObject* object, int, MapTransform* view, int x, int y, int)
{
    SatImage* picture = dynamic_cast<SatImage*>(object);
    if (!picture || !view)
        return false;
    // Converts the screen point to the map instead of the picture to the screen, so the picture's
    // own map bounds decide.
    int mx = 0, my = 0;
    view->screenToMap(x, y, mx, my);
    return picture->holds(mx, my);
}
