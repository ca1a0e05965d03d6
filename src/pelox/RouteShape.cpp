// The shape of a route from a fetchRouteShape answer.
#include "pelox/RouteShape.h"

#include "mapengine/VLKPMap.h"
#include "mbase/Log.h"
#include "pelox/PeerRecord.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Fills the points from integer map coordinates in the constructor when there are some, and
// otherwise keeps the world record until build is called with a map. That record is read long
// after construction, which is why the answer stays alive until the destructor. When the response
// has neither record, known stays false and count keeps giving -1.
constexpr int LOG_ERROR = 4;

const MGeneric* recordNamed(const MGeneric* response, const MCHAR* name) {
    const MCHAR* names[] = {name};
    return ServiceRequestHandler::getRecordByNames(response, D::MGENERIC, names, 1);
}

} // namespace

RouteShape::RouteShape(MGeneric* answer, const MGeneric* response) : answer(answer) {
    const MGeneric* points = recordNamed(response, u"MapCoordinates");
    const int n = PeerRecord::arrayLength(points, 0, D::INT_ARR);
    // An empty integer array is treated like a missing one, so the world record is still looked
    // up.
    if (n > 0) {
        for (int e = 0; e < n; ++e) {
            xs.push_back(PeerRecord::intElement(points, 0, e, 0));
            ys.push_back(PeerRecord::intElement(points, 1, e, 0));
        }
        known = true;
        return;
    }
    world = recordNamed(response, u"Coordinates");
}

RouteShape::~RouteShape() { delete answer; }

void RouteShape::build(VLKPMap* map) {
    // The known test keeps a second call from adding the points twice.
    if (known || !world || !map)
        return;
    Log::getLog()->log(String("#RT use world coords."), LOG_ERROR);
    const int n = PeerRecord::arrayLength(world, 0, D::DOUBLE_ARR);
    for (int e = 0; e < n; ++e) {
        xs.push_back(map->worldToX(PeerRecord::doubleElement(world, 0, e, 0.0)));
        ys.push_back(map->worldToY(PeerRecord::doubleElement(world, 1, e, 0.0)));
    }
    // From here count gives 0 if the world record had no points.
    known = true;
}
