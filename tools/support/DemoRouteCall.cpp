// Reads a route calculation request and answers it from the demo router.
#include "support/DemoRouteCall.h"

#include <cmath>
#include <cstdlib>

#include "demo/DemoRouter.h"

namespace mapservice {

bool rasterPoint(const vorlinkpeer::Value* latLong, const MapServiceScript& service, demo::Point& out) {
    if (!latLong || latLong->fields.empty())
        return false;
    const vorlinkpeer::Value* lon = latLong->fields[0].field("Longitude");
    const vorlinkpeer::Value* lat = latLong->fields[0].field("Latitude");
    if (!lon || !lat)
        return false;
    const double x = (std::strtod(lon->text.c_str(), nullptr) - service.originX) / service.scaleX;
    const double y =
        service.rasterHeight - (std::strtod(lat->text.c_str(), nullptr) - service.originY) / service.scaleY;
    // Far-away points are clamped before the conversion to int: only the nearest road node matters.
    const double limit = 1e7;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    out.x = static_cast<int>(std::lround(std::fmax(-limit, std::fmin(limit, x))));
    out.y = static_cast<int>(std::lround(std::fmax(-limit, std::fmin(limit, y))));
    return true;
}

namespace {

std::string textOf(const vorlinkpeer::Value* request, const char* name) {
    const vorlinkpeer::Value* v = request->field(name);
    return v ? v->text : std::string();
}

} // namespace

Reply demoRouteReply(const GenericCall& call, const demo::DemoTown& town, const MapServiceScript& service) {
    Reply reply;
    std::vector<answerrecords::RouteStep> steps;
    const vorlinkpeer::Value* request = call.request();
    demo::Point from, to;
    if (request && rasterPoint(request->field("Start"), service, from) &&
        rasterPoint(request->field("Destination"), service, to)) {
        demo::RouteMode mode = demo::RouteMode::CAR;
        if (textOf(request, "CalculationMode") == "Shortest")
            mode = textOf(request, "VehicleType") == "Pedestrian" ? demo::RouteMode::PEDESTRIAN
                                                                   : demo::RouteMode::SHORTEST;
        const demo::Route route = demo::DemoRouter(town).route(from, to, mode);
        for (const demo::RouteStep& step : route.steps) {
            answerrecords::RouteStep s;
            s.longitude = service.originX + step.at.x * service.scaleX;
            s.latitude = service.originY + (service.rasterHeight - step.at.y) * service.scaleY;
            s.length = step.metres;
            s.duration = step.seconds;
            // The service counts turns to the right negative, the town's router positive.
            s.turn = -step.angle;
            s.instruction = step.street;
            // Every step of the demo town turns at a plain road junction.
            s.properties = {{u"NodeTypeAsInt", u"0"}};
            for (const demo::Point& p : step.points)
                s.points.emplace_back(p.x, p.y);
            steps.push_back(s);
        }
        // The last segment is the destination itself, as the service ends its routes: guidance announces the
        // arrival there, and the turn before it like any other.
        if (!route.steps.empty()) {
            const demo::Point& end = route.points.back();
            answerrecords::RouteStep s;
            s.longitude = service.originX + end.x * service.scaleX;
            s.latitude = service.originY + (service.rasterHeight - end.y) * service.scaleY;
            s.instruction = route.steps.back().street;
            s.properties = {{u"NodeTypeAsInt", u"0"}};
            s.points.emplace_back(end.x, end.y);
            steps.push_back(s);
        }
    }
    reply.response = answerrecords::routeResponse(u"demo", steps, false);
    return reply;
}

} // namespace mapservice
