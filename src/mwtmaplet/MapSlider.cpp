// The base of the map's sliders.
#include "mwtmaplet/MapSlider.h"

#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletComponent.h"

void MapSlider::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    Slider::initSkin(parentWidget, skinName);
    MWTComponent* w = parentWidget;
    // The search starts at parentWidget itself; when no map widget is found, panel and maplet keep
    // their earlier values.
    while (w && !w->instanceof(OID_MAPLETCOMPONENT))
        w = w->parent;
    if (w) {
        panel = static_cast<MapletComponent*>(w)->panel;
        maplet = static_cast<MapletComponent*>(w)->maplet;
    }
    listener = this;
}

void MapSlider::animate(SkinRP* caller)
{
    // Read before the base runs, because only a press that ends inside Slider::animate may call
    // endDrag.
    const bool pressed = captureState != 0;
    Slider::animate(caller);
    if (pressed && captureState == 0)
        endDrag();
}

int MapSlider::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // A call with an event record goes to the slider even from inside another handling; outer then
    // counts it as nested and restores the flag afterwards, so the reports it raises stop at the
    // nestedHandling test.
    if (!inBaseHandling || event) {
        bool outer = inBaseHandling;
        inBaseHandling = true;
        nestedHandling += outer ? 1 : 0;
        int result = Slider::handleSkinEvent(id, source, x, y, flag, arg, event);
        nestedHandling -= outer ? 1 : 0;
        inBaseHandling = outer;
        return result;
    }
    if (nestedHandling > 0)
        return 1;
    return handleReport(id, source, x, y, flag, arg, event);
}
