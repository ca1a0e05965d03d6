// The routing command: computes the route of the route plan through the map service (connecting first when the
// panel is offline), or fetches a computed route by its id, keeps the answer in the service context, draws it and
// opens its description, and reports failures in message boxes.
#pragma once

#include "mbase/String.h"
#include "peloxmc/UIRouteRequest.h"

class ClientConfig;
class MMCPanel;
class RoutePlan;
class RoutingService;
class UIPersistentConnect;

// One per panel, reused for every route. Completions run on the session's thread under the root skin panel's lock;
// the step from a connection to the calculation is posted to the UI thread.
class UIRTComponent : public UIRouteRequest {
public:
    // States.
    enum { CONNECTING = 0, SHOWING = 3, FAILED = 5, DONE = 6, CALCULATING = 7, FETCHING = 9 };

    // config (may be null: no routing option) is read at each calculation; neither is owned.
    UIRTComponent(MMCPanel* panel, ClientConfig* config);
    // Deletes the routing component (its calls end), then gives up the request.
    ~UIRTComponent() override;
    // The panel's routing command, reading the routing option of the panel's application.
    static UICommand* create(MMCPanel* panel);

    // Calculates the route of the route plan (after a connection when the panel is not online).
    void computeRoute() override;
    // Fetches the route of the route id (after a connection when the panel is not online).
    void fetchRoute() override;
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    // The id of the route computed last, which fetchRoute asks for; set for a route loaded by its id.
    const String& getRouteId() const { return routeId; }
    void setRouteId(const String& id) { routeId = id; }

    UIRTComponent(const UIRTComponent&) = delete;
    UIRTComponent& operator=(const UIRTComponent&) = delete;

private:
    // Enters target, after a connection when the panel is not online.
    void begin(int target);
    int enter(int newState);
    int completed(Request* done);
    // Logs what is wrong with the route answer and answers false when it is no usable route.
    bool usable(Object* answer);
    // A new routing component on the panel's client, the old one deleted.
    void newComponent();
    void showBox(const MCHAR* key);
    RoutePlan* routePlan();

    MMCPanel* mmcPanel;
    ClientConfig* config;
    RoutingService* component = nullptr;
    // The connect command made by the connecting state, until begin starts it.
    UIPersistentConnect* connecting = nullptr;
    int nextState = DONE;
    String routeId;
};
