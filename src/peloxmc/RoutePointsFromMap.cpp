// The main panel's route points taken from the map.
#include "peloxmc/RoutePointsFromMap.h"

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/ServiceContext.h"

namespace {

constexpr int LOG_ERROR = 4;

} // namespace

bool RoutePointsFromMap::setRoutePointFromMap(MMCPanel* panel, int code, const NamedPosition* currentPosition)
{
    Maplet* maplet = panel ? panel->getMapPanel()->maplet : nullptr;
    VLKPMap* map = maplet ? maplet->map : nullptr;
    // Route points need the open map and its painter; the menus offer them only then.
    if (!map || !maplet->painter) {
        Log::getLog()->log(String(u"RoutePointsFromMap: no open map (mmcPanel->panelTools->painter)"), LOG_ERROR);
        return false;
    }
    if (code == TAKE_ME_THERE) {
        if (!currentPosition)
            return false;
        NamedPosition* start = new NamedPosition(*currentPosition);
        const int x = map->worldToX(start->longitude * 60.0);
        const int y = map->worldToY(start->latitude * 60.0);
        panel->getObjectsAt(start->text3, x, y, false);
        panel->getRouteParams(true)->setStartPosition(start);
        panel->setRoutePoint(START, x, y, true);
        return true;
    }
    if (code < START || code > VIA)
        return false;
    // The place the info bubble marks, else the middle of the view.
    int x = 0, y = 0;
    if (!panel->getMarkerPosition(x, y)) {
        MapTransform* view = panel->getMapPanel()->getMapView();
        if (!view)
            return false;
        x = view->centerX;
        y = view->centerY;
        delete view;
    }
    // The map's world units are minutes of arc.
    NamedPosition* position = new NamedPosition(map->xToWorld(x) / 60.0, map->yToWorld(y) / 60.0);
    // Named after what the map shows there.
    panel->getObjectsAt(position->text3, x, y, true);
    switch (code) {
    case START:
        panel->getRouteParams(true)->setStartPosition(position);
        break;
    case DESTINATION:
        panel->getRouteParams(false)->setDestPosition(position);
        break;
    default: {
        RoutePlan* plan = static_cast<RoutePlan*>(panel->getServiceContext()->getRouteParams());
        if (!plan)
            plan = panel->getRouteParams(false);
        plan->viaPoints.addElement(position);
        break;
    }
    }
    panel->setRoutePoint(code, x, y, true);
    return true;
}

void RoutePointsFromMap::clearRoute(MMCPanel* panel)
{
    panel->clearRoutePoints();
    RoutePlan* plan = static_cast<RoutePlan*>(panel->getServiceContext()->getRouteParams());
    if (!plan)
        return;
    // The plan owns its via points.
    plan->viaPoints.removeAllElements(true);
    plan->setDestPosition(nullptr);
    plan->setStartPosition(nullptr);
    plan->setStartAddress(nullptr);
    plan->setDestAddress(nullptr);
}
