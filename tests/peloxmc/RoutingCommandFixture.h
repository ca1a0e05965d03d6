// Test helper: the routing command over the route test panel, connected to the scripted map service: the connected
// client lent to the panel, a route plan in its service context, and the command deleted before the client goes.
#pragma once

#include "maplet/SessionHolder.h"
#include "pelox/RoutePlan.h"
#include "pelox/ServiceCallFixture.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/RoutePanel.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIRTComponent.h"
#include "support/Within.h"

class RoutingCommandFixture : public ServiceCallFixture {
protected:
    void TearDown() override
    {
        // The command's calls end before the client goes.
        if (command) {
            panel->lock();
            delete command;
            panel->unlock();
            command = nullptr;
        }
        if (mapPanel && mapPanel->sessionHolder)
            mapPanel->sessionHolder->close();
        pump();
        ServiceCallFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new routetest::RoutePanel; }
    routetest::RoutePanel* pen() { return static_cast<routetest::RoutePanel*>(mapPanel); }
    // The connected client lent to the panel and a plan from (8.5, 47.0) to (11.5, 48.0) in its service context;
    // answers the plan, for the test to adjust before it makes the command.
    RoutePlan* lendClientWithPlan()
    {
        pen()->borrowed = client;
        RoutePlan* plan = new RoutePlan;
        plan->setStartPosition(new NamedPosition(8.5, 47.0));
        plan->setDestPosition(new NamedPosition(11.5, 48.0));
        pen()->getServiceContext()->setRouteParams(plan);
        return plan;
    }
    // Whether the command reaches state within the bounded wait.
    bool waitState(int state)
    {
        return within5s([&] {
            panel->lock();
            const bool reached = command->getState() == state;
            panel->unlock();
            return reached;
        });
    }

    ClientConfig config;
    UIRTComponent* command = nullptr;
};
