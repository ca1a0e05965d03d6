// The demo map service's answer to a route calculation: a route over the demo town's roads.
#pragma once

#include "demo/DemoTown.h"
#include "support/MapServiceScript.h"

namespace mapservice {

// The raster point of service's map at a position field (a record whose first field holds "Longitude" and
// "Latitude" in world arc minutes); false when it has no finite position. Far-away points are clamped.
bool rasterPoint(const vorlinkpeer::Value* position, const MapServiceScript& service, demo::Point& out);

// The reply to "calculateRoute": the request's "Start" and "Destination" (world arc minutes, mapped onto service's
// raster) joined over town's roads in the mode of "CalculationMode" and "VehicleType" ("Shortest" with
// "Pedestrian" walks, "Shortest" drives the shortest way, anything else the fastest), one segment per street with
// its raster points. A request without both positions, or with positions that are not finite numbers, gets a
// route without segments.
Reply demoRouteReply(const GenericCall& call, const demo::DemoTown& town, const MapServiceScript& service);

} // namespace mapservice
