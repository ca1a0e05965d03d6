// The command behind the route description.
#include "peloxmc/UIRouting.h"

#include <cmath>
#include <cstdint>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mbase/Math.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteSegments.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/ServiceContext.h"

namespace {

// Canvas freeze time when the view moves (ms).
constexpr int UNFREEZE_TIME = 900;

} // namespace

// Turns events from the route description into movements of the map. A chosen row goes to
// showSegment, which reads the route from the service context at that moment, converts its points
// to map units and moves the panel's view, so no route is stored here. Other events close the
// dialog, and a command that is not kept then deletes itself, so the caller must not use it
// afterwards.
UIRouting::UIRouting(MMCPanel* panel, bool kept) : UICommand(panel), mmcPanel(panel), kept(kept) {}

UICommand* UIRouting::create(MMCPanel* panel) { return new UIRouting(panel, true); }

int UIRouting::handleEvent(int code, MWORD argument, MWTComponent* dialog)
{
    if (code == EVENT_SEGMENT) {
        showSegment(static_cast<int>(argument));
        return 1;
    }
    if (dialog)
        mmcPanel->closeDlg(dialog, true);
    // A command the panel keeps stays for the next description.
    if (!kept)
        delete this;
    return 1;
}

int UIRouting::showSegment(int index)
{
    RouteAnswer* answer = dynamic_cast<RouteAnswer*>(mmcPanel->getServiceContext()->getRouteAnswer());
    RouteSegments* segments = answer ? answer->getSegments() : nullptr;
    const int n = segments ? segments->count() : 0;
    // Rows outside the route show nothing: no segment is read outside it.
    if (n == 0 || index < 0 || index >= n)
        return 0;
    Maplet* maplet = mmcPanel->maplet;
    VLKPMap* map = maplet ? maplet->map : nullptr;
    MapTransform* view = map ? mmcPanel->getMapView() : nullptr;
    if (!view)
        return 0;
    maplet->canvas->freeze(false, UNFREEZE_TIME, 0);
    auto point = [&](int i, int& x, int& y) {
        x = map->worldToX(segments->longitude(i));
        y = map->worldToY(segments->latitude(i));
    };
    int px = 0, py = 0;
    point(index, px, py);
    if (index < n - 1) {
        int qx = 0, qy = 0;
        // Two percent of the stretch on each side: 1000 units give 20, fewer than 50 give none.
        // The sign follows the direction, so a stretch from 1000 to 0 gives -20 and its ends
        // become 1020 and -20, still outwards.
        point(index + 1, qx, qy);
        // The service's points may lie near the int ends: the stretch and its margin are reckoned in 64 bits.
        const int64_t mx = (((int64_t)qx - px) * 2) / 100, my = (((int64_t)qy - py) * 2) / 100;
        const bool samePoint = px == qx && py == qy;
        if (view->instanceof(OID_MAPVIEW3D)) {
            MapView* turned = static_cast<MapView*>(view);
            // A map at rotation 0 keeps it; only one already turned is aligned with the route.
            if (turned->getRotationZ() != 0.0) {
                int fx = px, fy = py;
                // A segment without length has no direction of its own, so the direction from the
                // previous point is used.
                if (samePoint && index > 0)
                    point(index - 1, fx, fy);
                // The x difference is passed before the y difference: the angle is 0 for travel
                // straight towards smaller y and -pi/2 for travel towards larger x.
                turned->setRotationZ(std::atan2(static_cast<double>(fx) - qx, static_cast<double>(fy) - qy));
            }
        }
        if (samePoint && index > 0) {
            view->setCenter(px, py);
            view->setZoomPercent(60.0);
        } else {
            view->fitBounds(Math::clampToInt(px - mx), Math::clampToInt(py - my), Math::clampToInt(qx + mx),
                            Math::clampToInt(qy + my), 0);
            view->zoomBy(120);
        }
    } else {
        view->setCenter(px, py);
        view->setZoomPercent(70.0);
    }
    mmcPanel->setMapView(view);
    return 1;
}
