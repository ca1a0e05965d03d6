// A place the user chose from a list, handed to the route plan as its start, destination or a via point.
#include "peloxmc/RoutePlanPlaces.h"

#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/ServiceContext.h"

void RoutePlanPlaces::add(MMCPanel* panel, ServiceContext* context, int kind, NamedPosition* position)
{
    if (kind == MMCPanel::ROUTE_POINT_START) {
        panel->getRouteParams(true)->setStartPosition(position);
        return;
    }
    if (kind == MMCPanel::ROUTE_POINT_DESTINATION) {
        panel->getRouteParams(false)->setDestPosition(position);
        return;
    }
    // A via point needs a route begun already; without one the position goes.
    RoutePlan* plan = context ? dynamic_cast<RoutePlan*>(context->getRouteParams()) : nullptr;
    if (!plan) {
        delete position;
        return;
    }
    plan->viaPoints.addElement(position);
}
