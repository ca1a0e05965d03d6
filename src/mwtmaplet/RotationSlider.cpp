// The rotation and tilt slider.
#include "mwtmaplet/RotationSlider.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/Maplet.h"
#include "maplet/ViewAnimator.h"
#include "mawt/Event.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletComponent.h"

namespace {

// Turns slider reports into view changes. handleReport passes a picked index to turnTo, which
// fetches the view, makes it three-dimensional if needed, sets the angle and gives it back to the
// canvas. The dragging flag ties the freeze of the first report to the single unfreeze in endDrag.
constexpr int FREEZE_TIMEOUT = 900;
constexpr int FREEZE_DETAIL = 2;
// Pi as the view computations take it: the single-precision value.
constexpr double PI_F = 3.1415927410125732;

} // namespace

RotationSlider::RotationSlider() = default;

RotationSlider::~RotationSlider() = default;

bool RotationSlider::tilts() const { return name && name->indexOf(u'X') >= 0; }

void RotationSlider::turnTo(int index, int highest)
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    MapTransform* view = canvas ? canvas->getMapView() : nullptr;
    if (!view)
        return;
    // The fetched view belongs to this method, so the flat one is deleted before a new one is
    // fetched. If the switch brings no 3D view, the method leaves before freezing, and no drag is
    // begun.
    if (!view->instanceof(OID_MAPVIEW3D)) {
        delete view;
        maplet->switchTo3D(0, 0);
        view = canvas->getMapView();
        if (!view || !view->instanceof(OID_MAPVIEW3D)) {
            delete view;
            return;
        }
    }
    if (!dragging)
        canvas->freeze(true, FREEZE_TIMEOUT, FREEZE_DETAIL);
    MapView* turned = static_cast<MapView*>(view);
    // Tilt spans a quarter turn and rotation a full one: index 50 of 100 tilts by 45 degrees, or
    // turns by 180.
    if (tilts())
        turned->setRotationX(index * PI_F * 0.5 / highest, -1);
    else
        turned->setRotationZ(index * PI_F * 2.0 / highest);
    canvas->setMapView(turned, maplet->animator, nullptr);
    Slider::handleSkinEvent(Slider::SET_VALUE, this, index, highest, false, nullptr, nullptr);
    dragging = true;
}

void RotationSlider::endDrag()
{
    if (!dragging)
        return;
    dragging = false;
    if (maplet && maplet->canvas)
        maplet->canvas->freeze(false, FREEZE_TIMEOUT, 0);
}

int RotationSlider::handleReport(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case Slider::VALUE_CHANGED:
        // Requiring y, the highest index, to be positive keeps turnTo from dividing by zero.
        if (flag && y > 0)
            turnTo(x, y);
        return 1;
    case Event::MOUSE_UP:
        endDrag();
        return 1;
    case Slider::SET_VALUE:
        return Slider::handleSkinEvent(id, source, x, y, flag, arg, event);
    default:
        return 1;
    }
}
