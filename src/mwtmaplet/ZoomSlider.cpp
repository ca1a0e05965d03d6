// The zoom slider.
#include "mwtmaplet/ZoomSlider.h"

#include <cmath>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "maplet/Maplet.h"
#include "maplet/ViewAnimator.h"
#include "mawt/Event.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletComponent.h"

namespace {

// The canvas freezes to quick draws for at most this long without a new view.
constexpr int FREEZE_TIMEOUT = 900;
// Quick-draw detail while dragged.
constexpr int FREEZE_DETAIL = 2;
// The canvas's event after a draw.
constexpr int DRAWN = 2;

} // namespace

ZoomSlider::ZoomSlider() = default;

ZoomSlider::~ZoomSlider()
{
    // The canvas must not go on notifying a deleted listener.
    if (canvas)
        canvas->setListener(this, false);
}

bool ZoomSlider::instanceof(int classId) const { return classId == OID_ZOOMSLIDER || Slider::instanceof(classId); }

int ZoomSlider::thumbOf(double zoomPercent)
{
    // One thumb step is a tenth of a percent, so 42.5 gives 425 if the range reaches that far. The
    // negated test also sends NaN to 0, and the upper limit is applied before the cast.
    double v = zoomPercent * 10.0;
    if (!(v >= 0))
        return 0;
    return v > THUMB_RANGE ? THUMB_RANGE : (int)v;
}

void ZoomSlider::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapSlider::initSkin(parentWidget, skinName);
    // A set canvas means the listener is already registered, so a second call does not add it
    // again.
    if (canvas || !maplet || !maplet->canvas)
        return;
    canvas = maplet->canvas;
    canvas->setListener(this, true);
    if (MapTransform* view = canvas->getMapView()) {
        // Plays a finished draw with the current view, so that the thumb has a value before the
        // canvas next draws. Only a number is kept from the view, which can then be deleted.
        notification(canvas, DRAWN, reinterpret_cast<MWORD>(view), 0, 0, 0, 0);
        delete view;
    }
}

void ZoomSlider::zoomTo(int index, int highest)
{
    // The check on highest guards the division below, as a mouse release comes here without a
    // check of its own.
    MapTransform* view = canvas && highest > 0 ? canvas->getMapView() : nullptr;
    if (!view)
        return;
    // Index 250 of 1000 gives 25 percent; the 100.0 keeps the division from being cut to whole
    // numbers.
    view->setZoomPercent(index * 100.0 / highest);
    canvas->setMapView(view, maplet->animator, nullptr);
}

int ZoomSlider::handleReport(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // The slider's own reports.
    switch (id) {
    case Slider::VALUE_CHANGED:
        if (!flag || !canvas || y <= 0)
            return 1;
        // Only the first report of a drag freezes the canvas; endDrag undoes it once.
        if (!dragging)
            canvas->freeze(true, FREEZE_TIMEOUT, FREEZE_DETAIL);
        zoomTo(x, y);
        Slider::handleSkinEvent(Slider::SET_VALUE, this, x, y, false, nullptr, nullptr);
        dragging = true;
        return 1;
    case Event::MOUSE_UP:
        // A release without a drag still zooms to the picked place.
        if (dragging)
            endDrag();
        else
            zoomTo(x, y);
        return 1;
    case Slider::SET_VALUE:
        return Slider::handleSkinEvent(id, source, x, y, flag, arg, event);
    default:
        return 1;
    }
}

void ZoomSlider::endDrag()
{
    if (!dragging)
        return;
    // Cleared before the unfreeze, because notification ignores draws while dragging is set.
    dragging = false;
    if (canvas)
        canvas->freeze(false, FREEZE_TIMEOUT, 0);
}

int ZoomSlider::notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD, MWORD, MWORD, MWORD)
{
    MapTransform* view = reinterpret_cast<MapTransform*>(w2);
    // During a drag the user's thumb position wins over the one computed from drawn views.
    if (w1 != DRAWN || !view || dragging)
        return 0;
    // Stored before the repaint is asked for, so that the paint finds it. If no area is known yet,
    // the value waits for the first update.
    pendingThumb = thumbOf(view->getZoomPercent());
    // The render thread never walks the widget tree: it repaints the place the slider's last paint left.
    areaLock.lock();
    const Rectangle area = shownArea;
    areaLock.unlock();
    if (skinRP && area.width > 0 && area.height > 0)
        skinRP->Component::repaint(20, area.x, area.y, area.width, area.height);
    return 0;
}

void ZoomSlider::update(Graphics& g, bool force)
{
    int x = 0, y = 0;
    for (MWTComponent* c = this; c && c->parent; c = c->parent) {
        x += c->bounds.x;
        y += c->bounds.y;
    }
    areaLock.lock();
    shownArea.setBounds(x, y, bounds.width, bounds.height);
    areaLock.unlock();
    // Taking the value and leaving -1 in one step applies it at most once and loses none stored
    // meanwhile; it is set before Slider::update so that this paint can show it. A value taken
    // during a drag is dropped.
    int thumb = pendingThumb.exchange(-1);
    if (thumb >= 0 && !dragging)
        handleSkinEvent(Slider::SET_VALUE, this, thumb, THUMB_RANGE, false, nullptr, nullptr);
    Slider::update(g, force);
}
