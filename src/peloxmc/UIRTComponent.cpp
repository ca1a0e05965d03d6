// The routing command: route calculation and fetch through the map service, the answer kept, drawn and described.
#include "peloxmc/UIRTComponent.h"

#include <string>

#include "mbase/Log.h"
#include "mutil/Request.h"
#include "mwt/MWTComponent.h"
#include "mwt/SkinRP.h"
#include "pelox/PeloxClient.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutePlan.h"
#include "pelox/RouteSegments.h"
#include "pelox/RoutingService.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIPersistentConnect.h"

namespace {

constexpr int LOG_ERROR = 4;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// The route type of the configured routing option: 2 on foot, 1 the shortest by car, else the default.
int routeType(const String* option)
{
    if (!option)
        return 0;
    if (option->equals(u"pedestrian"))
        return 2;
    if (option->equals(u"car_shortest"))
        return 1;
    return 0;
}

} // namespace

UIRTComponent::UIRTComponent(MMCPanel* panel, ClientConfig* config)
    : UIRouteRequest(panel), mmcPanel(panel), config(config) {}

UICommand* UIRTComponent::create(MMCPanel* panel)
{
    SkinRP* root = panel->getRootPanel();
    PeloxMobileClient* app = root ? dynamic_cast<PeloxMobileClient*>(root->appContext) : nullptr;
    return new UIRTComponent(panel, app ? &app->config : nullptr);
}

UIRTComponent::~UIRTComponent()
{
    // The component ends its calls with their requests: the command is withdrawn first, so that their ends reach no
    // step of a command that is going.
    withdraw();
    delete component;
    component = nullptr;
}

void UIRTComponent::computeRoute() { begin(CALCULATING); }

void UIRTComponent::fetchRoute() { begin(FETCHING); }

void UIRTComponent::begin(int target)
{
    nextState = target;
    step(KIND_ENTER, mmcPanel->isOnline() ? target : CONNECTING, 0, 0, 0);
    // The connect command starts once this command's lock is free: its completion takes that lock while it holds
    // its own.
    if (UIPersistentConnect* connect = connecting) {
        connecting = nullptr;
        connect->start();
    }
}

int UIRTComponent::process(int kind, MWORD a, MWORD, MWORD, MWORD d)
{
    switch (kind) {
    case KIND_ENTER:
        return enter(static_cast<int>(a));
    case KIND_COMPLETED:
        return completed(reinterpret_cast<Request*>(d));
    case KIND_EVENT: {
        // The user closed the box; a request that was still pending is given up with the component's calls.
        const bool pending = d != 0;
        if (state == CALCULATING || state == FETCHING) {
            if (pending && component)
                component->cancelAll();
            return enter(state == CALCULATING ? DONE : SHOWING);
        }
        if (state == FAILED)
            return enter(DONE);
        return 0;
    }
    default:
        return 0;
    }
}

RoutePlan* UIRTComponent::routePlan()
{
    ServiceContext* services = mmcPanel->getServiceContext();
    return services ? static_cast<RoutePlan*>(services->getRouteParams()) : nullptr;
}

void UIRTComponent::showBox(const MCHAR* key) { dialog = panel->showMsgBox(this, String(key), nullptr); }

void UIRTComponent::newComponent()
{
    delete component;
    component = new RoutingService(mmcPanel->getClient(), mmcPanel->getMapPanel()->sessionHolder);
}

int UIRTComponent::enter(int newState)
{
    state = newState;
    closeDialog();
    switch (newState) {
    case CONNECTING:
        // Started by begin, outside this command's lock.
        connecting = new UIPersistentConnect(panel, mmcPanel->getConnectionCommand(), nullptr, newRequest());
        return 0;
    case CALCULATING: {
        RoutePlan* plan = routePlan();
        if (plan) {
            plan->option1 = (plan->option1 & ~3) | 1;
            plan->mode = routeType(config ? config->getRoutingOption() : nullptr);
        }
        showBox(u"ROUTING");
        newComponent();
        mmcPanel->getServiceContext()->setRouteAnswer(nullptr);
        Request* r = newRequest();
        if (plan) {
            component->calculateRoute(*plan, r);
        } else {
            // Nothing to route: the request ends at once as one the service never got.
            r->setProcessed(PeloxClient::STATUS_NOT_SENT, nullptr);
        }
        return 0;
    }
    case FETCHING:
        newComponent();
        showBox(u"ROUTING");
        mmcPanel->getServiceContext()->setRouteAnswer(nullptr);
        component->fetchRoute(routeId, newRequest());
        return 0;
    case SHOWING: {
        Object* answer = mmcPanel->getServiceContext()->getRouteAnswer();
        if (!usable(answer)) {
            mmcPanel->showRoute(nullptr, false);
            return enter(FAILED);
        }
        RouteAnswer* route = static_cast<RouteAnswer*>(answer);
        // A route without a single step (from a place to the same place) is no route: the user is told so rather
        // than shown nothing.
        if (!route->getSegments() || route->getSegments()->count() < 1) {
            logError(String(u"UIRTComponent: the answer holds no route"));
            mmcPanel->showRoute(nullptr, false);
            return enter(FAILED);
        }
        // The description opens first: the map is fitted to the route in the room the result area leaves it.
        mmcPanel->showRouteDescription();
        if (RouteCoordinates* points = route->getCoordinates())
            mmcPanel->showRoute(points, true);
        return enter(DONE);
    }
    case FAILED:
        showBox(u"NO_RTRESULT");
        return 0;
    default:
        return 0;
    }
}

bool UIRTComponent::usable(Object* answer)
{
    RouteAnswer* route = dynamic_cast<RouteAnswer*>(answer);
    if (!route || !route->isValid()) {
        logError(String(u"UIRTComponent: Routing service not found"));
        return false;
    }
    return true;
}

int UIRTComponent::completed(Request* done)
{
    Object* result = done->result;
    done->result = nullptr;
    switch (state) {
    case CONNECTING:
        // The calculation or fetch goes on from the UI thread.
        postProcess(KIND_ENTER, done->status != 0 ? nextState : DONE, 0, 0, 0);
        delete result;
        return 0;
    case CALCULATING: {
        RouteAnswer* route = dynamic_cast<RouteAnswer*>(result);
        if (!route)
            delete result;
        mmcPanel->getServiceContext()->setRouteAnswer(route);
        // A call that failed carries its status; an answer without a route is no route.
        if (!route && done->status < 0) {
            logError(String(u"UIRTComponent: Routing service error message: ") +
                     String(std::to_string(done->status).c_str()) + u" ");
            mmcPanel->showRoute(nullptr, false);
            return enter(FAILED);
        }
        if (!usable(route)) {
            mmcPanel->showRoute(nullptr, false);
            return enter(FAILED);
        }
        String id;
        if (route->routeId(id))
            routeId = id;
        return enter(SHOWING);
    }
    case FETCHING: {
        // The fetched route becomes the route answer.
        RouteAnswer* route = dynamic_cast<RouteAnswer*>(result);
        if (route)
            mmcPanel->getServiceContext()->setRouteAnswer(route);
        else
            delete result;
        return enter(SHOWING);
    }
    default:
        delete result;
        return 0;
    }
}
