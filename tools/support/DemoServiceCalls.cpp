// Hooks the demo town's route and search answers into the scripted map service.
#include "support/DemoServiceCalls.h"

#include "support/DemoRouteCall.h"
#include "support/DemoSearchCalls.h"

namespace mapservice {

void serveDemoCalls(MapServiceScript& service, const demo::DemoTown& town) {
    MapServiceScript* s = &service;
    const demo::DemoTown* t = &town;
    service.onCall("PeloxRouting", "calculateRoute",
                   [s, t](const GenericCall& call) { return demoRouteReply(call, *t, *s); });
    service.onCall("PeloxMapSearch", "searchFree",
                   [s, t](const GenericCall& call) { return demoTextSearchReply(call, *t, *s); });
    service.onCall("PeloxLocationService", "findByPoints",
                   [s, t](const GenericCall& call) { return demoNearSearchReply(call, *t, *s); });
}

} // namespace mapservice
