// What the pen panel asks of the map's route painter: the route line, the start, destination and via flags, and
// the route's extent.
#pragma once

class Rectangle;
class RoutePoints;

class RouteDisplay {
public:
    virtual ~RouteDisplay() = default;
    // Draws route (not owned; its points are read at once), null takes the line away.
    virtual void setRoute(RoutePoints* route) = 0;
    // Places the flag of kind (10 start, 11 destination, 12 a further via point) at the map point x, y.
    virtual void setRoutePoint(int kind, int x, int y) = 0;
    // Takes the start, destination and via flags off the map; the route line stays.
    virtual void clearRoutePoints() = 0;
    // The shown route's bounding rectangle in map units (not owned), or null without a route.
    virtual const Rectangle* getRouteBounds() = 0;
};
