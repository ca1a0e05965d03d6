// Dijkstra over the demo road graph; consecutive edges of one street make one step.
#include "demo/DemoRouter.h"

#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace demo {

namespace {

// Turns two points and a mode into a route. Both points are snapped to nodes the mode can use,
// Dijkstra runs over the permitted edges, and the edges that reached the goal are followed back to
// the start and then replayed forwards into steps with turns, lengths and times. The town is only
// read and nothing is kept between calls, so each route is worked out afresh.
bool usable(RoadKind kind, RouteMode mode) {
    return mode == RouteMode::PEDESTRIAN ? DemoTown::walkAllowed(kind) : DemoTown::carAllowed(kind);
}

int kmhOf(RoadKind kind, RouteMode mode) {
    return mode == RouteMode::PEDESTRIAN ? DemoRouter::WALK_KMH : DemoTown::speedKmh(kind);
}

} // namespace

int DemoRouter::turnAngle(Point before, Point after) {
    // The raster's y grows southwards, so a positive cross product is a turn to the right.
    const double cross = double(before.x) * after.y - double(before.y) * after.x;
    const double dot = double(before.x) * after.x + double(before.y) * after.y;
    // atan2 takes the signed angle from both products, so the vectors' lengths do not matter. East
    // (1, 0) then south (0, 1) gives cross 1 and dot 0: 90 degrees, a right turn.
    const double degrees = std::atan2(cross, dot) * 180.0 / std::acos(-1.0);
    const double size = std::fabs(degrees);
    const int sign = degrees < 0 ? -1 : 1;
    if (size < 20)
        return 0;
    if (size < 60)
        return sign * 35;
    if (size < 150)
        return sign * 90;
    return sign * 180;
}

Route DemoRouter::route(Point from, Point to, RouteMode mode) const {
    Route result;
    const bool walking = mode == RouteMode::PEDESTRIAN;
    const int start = town.nearestNode(from, walking);
    const int goal = town.nearestNode(to, walking);
    if (start < 0 || goal < 0)
        return result;
    const auto& nodes = town.nodes();
    const auto& edges = town.edges();
    // Edge indices by node, listed at both ends because edges run both ways. Forbidden roads are
    // left out here, so the search needs no check of its own.
    std::vector<std::vector<int>> touching(nodes.size());
    for (int e = 0; e < int(edges.size()); ++e) {
        if (!usable(town.streets()[edges[e].street].kind, mode))
            continue;
        touching[edges[e].from].push_back(e);
        touching[edges[e].to].push_back(e);
    }
    // The cost is milliseconds for the car, metres otherwise.
    auto cost = [&](const RoadEdge& e) {
        // Metres times 3.6 over km/h are seconds, hence 3600 for milliseconds: 200 m at 50 km/h
        // cost 14400.
        return mode == RouteMode::CAR ? e.metres * 3600LL / kmhOf(town.streets()[e.street].kind, mode)
                                      : static_cast<long long>(e.metres);
    };
    const long long INF = std::numeric_limits<long long>::max();
    std::vector<long long> best(nodes.size(), INF);
    std::vector<int> via(nodes.size(), -1);
    using Entry = std::pair<long long, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    best[start] = 0;
    open.push({0, start});
    while (!open.empty()) {
        const auto [d, n] = open.top();
        open.pop();
        // A node whose cost improves is pushed again and its older entry stays in the queue; that
        // entry no longer equals best and is skipped.
        if (d != best[n])
            continue;
        if (n == goal)
            break;
        for (int e : touching[n]) {
            const int other = edges[e].from == n ? edges[e].to : edges[e].from;
            const long long nd = d + cost(edges[e]);
            if (nd < best[other]) {
                best[other] = nd;
                via[other] = e;
                open.push({nd, other});
            }
        }
    }
    if (best[goal] == INF)
        return result;
    std::vector<int> path;
    // Each via edge leads from a node to the one before it, so path is filled goal first. When
    // start and goal are the same node it stays empty, and the route is found with one point and
    // no steps.
    for (int n = goal; n != start;) {
        const RoadEdge& e = edges[via[n]];
        path.push_back(via[n]);
        n = e.from == n ? e.to : e.from;
    }
    result.found = true;
    int at = start;
    result.points.push_back(nodes[start]);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const RoadEdge& e = edges[*it];
        const int next = e.from == at ? e.to : e.from;
        if (result.steps.empty() || result.steps.back().street != town.streets()[e.street].name) {
            RouteStep step;
            step.street = town.streets()[e.street].name;
            step.at = nodes[at];
            step.points.push_back(nodes[at]);
            // The last two route points give the heading on arrival. The first step has only the
            // start behind it and keeps angle 0.
            if (result.points.size() >= 2) {
                const Point a = result.points[result.points.size() - 2], b = result.points.back();
                step.angle = turnAngle(Point{b.x - a.x, b.y - a.y}, Point{nodes[next].x - b.x, nodes[next].y - b.y});
            }
            result.steps.push_back(step);
        }
        RouteStep& step = result.steps.back();
        // The time is worked out again from the step's whole length after each edge, so rounding
        // errors do not add up along a street.
        step.metres += e.metres;
        step.points.push_back(nodes[next]);
        // A street keeps its kind, so its step's time follows from its length.
        step.seconds = static_cast<int>(std::lround(step.metres * 3.6 / kmhOf(town.streets()[e.street].kind, mode)));
        result.metres += e.metres;
        result.points.push_back(nodes[next]);
        at = next;
    }
    for (const RouteStep& step : result.steps)
        result.seconds += step.seconds;
    return result;
}

} // namespace demo
