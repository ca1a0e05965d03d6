// A route as the map service answered it: its id, its segments and the points it is drawn from.
#pragma once

#include <cstdint>

#include "mbase/String.h"

class MGeneric;
class RouteCoordinates;
class RouteSegments;
class RouteShape;

// Takes the answer record over; the segments and coordinates read the route record inside it.
class RouteAnswer : public Object {
public:
    // answer (owned, may be null) holds response, route is the response's route record.
    RouteAnswer(MGeneric* answer, const MGeneric* response, const MGeneric* route);
    // Deletes the segments, shape and coordinates, then the answer.
    ~RouteAnswer() override;

    bool isValid() const { return response != nullptr; }
    // Differs between any two answers of this process, also when one is made where another was freed.
    uint64_t getSerial() const { return serial; }
    // The route's "RouteID" text; false when the route has none.
    bool routeId(String& out) const;
    RouteSegments* getSegments() const { return segments; }
    RouteShape* getShape() const { return shape; }
    RouteCoordinates* getCoordinates() const { return coordinates; }
    // Each deletes the object it replaces.
    void setSegments(RouteSegments* s);
    void setShape(RouteShape* s);
    void setCoordinates(RouteCoordinates* c);

    RouteAnswer(const RouteAnswer&) = delete;
    RouteAnswer& operator=(const RouteAnswer&) = delete;

private:
    const uint64_t serial;
    MGeneric* answer;
    const MGeneric* response;
    const MGeneric* route;
    RouteSegments* segments;
    RouteShape* shape = nullptr;
    RouteCoordinates* coordinates;
};
