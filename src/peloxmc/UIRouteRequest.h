// The base of the command that computes routes: a request-owning command started by a route calculation or by the
// fetch of a computed route.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class UIRouteRequest : public UIRequestCommand {
public:
    explicit UIRouteRequest(CommandPanel* panel) : UIRequestCommand(panel) {}
    ~UIRouteRequest() override { withdraw(); }

    // Computes the route of the service context's route plan.
    virtual void computeRoute() = 0;
    // Fetches a route computed before, by its route id.
    virtual void fetchRoute() = 0;
    // Hooks a subclass may fill; they do nothing here. The panel asks display when the user opens the route's
    // panel (MMCPanel::openPanelByKind).
    virtual void prepare() {}
    virtual void display() {}
};
