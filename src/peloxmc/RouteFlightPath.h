// RouteFlightPath: the route points a flight follows, with speed classes and view heights per point.
#pragma once

#include <atomic>
#include <vector>

class RouteAnimation;
class VLKPMap;

// The plain kind: speed class 20, view height 500 and no street change anywhere.
class RouteFlightPath {
public:
    // Copies count points (map raster units).
    RouteFlightPath(const int* xs, const int* ys, int count);
    virtual ~RouteFlightPath() = default;

    // A generated animation (the caller deletes it), or null; map (not owned) measures metres.
    virtual RouteAnimation* createAnimation(VLKPMap* map) { return nullptr; }
    virtual int getSpeedClass(int point) { return 20; }
    virtual bool isStreetChangeAhead(int point) { return false; }
    virtual int getViewHeight(int point) { return 500; }
    // Raster length of the polyline; 0 with fewer than two points, and 0 (logged) when a step between two points
    // exceeds 65536 units in x or y.
    virtual double getRouteLength();

    int getPointCount() const { return static_cast<int>(xs.size()); }
    // From any thread: the animation being generated over the path fails at its next step.
    void requestStop() { stopRequested = true; }

    std::vector<int> xs;
    std::vector<int> ys;

protected:
    // Handed to each animation the path makes.
    std::atomic<bool> stopRequested{false};
};
