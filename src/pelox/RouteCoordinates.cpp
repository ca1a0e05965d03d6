// The points of all segments of a route answer.
#include "pelox/RouteCoordinates.h"

#include "mapengine/VLKPMap.h"
#include "pelox/PeerRecord.h"
#include "pelox/RouteSegments.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

// Flattens the points of a route's segments into the two parallel lists of RoutePoints. The
// constructor only keeps the record, and build does the work, relying on RouteSegments to choose
// the coordinate field and find it in each segment.
RouteCoordinates::RouteCoordinates(const MGeneric* route) : route(route) {}

void RouteCoordinates::build(VLKPMap* map) {
    if (known)
        return;
    const bool mapCoordinates = RouteSegments::usesMapCoordinates(route);
    // known stays false here, so a later call with a map can still convert.
    if (!mapCoordinates && !map)
        return;
    using D = MGenericDescriptor;
    for (int i = 0;; ++i) {
        const MGeneric* segment = RouteSegments::segmentAt(route, i);
        if (!segment)
            break;
        const int at = RouteSegments::coordinatesIndex(segment, mapCoordinates);
        if (at < 0)
            continue;
        const MGeneric* points = segment->getMGENERIC(at);
        if (mapCoordinates) {
            const int n = PeerRecord::arrayLength(points, 0, D::INT_ARR);
            // One push to each list per element keeps xs and ys equally long; inRange checks xs
            // alone.
            for (int e = 0; e < n; ++e) {
                xs.push_back(PeerRecord::intElement(points, 0, e, 0));
                ys.push_back(PeerRecord::intElement(points, 1, e, 0));
            }
            continue;
        }
        const int n = PeerRecord::arrayLength(points, 0, D::DOUBLE_ARR);
        for (int e = 0; e < n; ++e) {
            xs.push_back(map->worldToX(PeerRecord::doubleElement(points, 0, e, 0.0)));
            ys.push_back(map->worldToY(PeerRecord::doubleElement(points, 1, e, 0.0)));
        }
    }
    // Set even when no points were found: count then gives 0 instead of -1.
    known = true;
}
