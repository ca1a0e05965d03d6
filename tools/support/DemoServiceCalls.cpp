// Hooks the demo town's route and search answers into the scripted map service.
#include "support/DemoServiceCalls.h"

#include "support/AnswerRecords.h"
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
    // Where the demo tile server's tiles of this map are: any path serves them.
    service.onCall("PeloxTileService", "getImageProvider", [](const GenericCall&) {
        Reply reply;
        reply.response = answerrecords::record(u"response", {answerrecords::stringField(u"path", u"tiles"),
                                                             answerrecords::stringField(u"language", u"en"),
                                                             answerrecords::stringField(u"mapcode", u"demo")});
        return reply;
    });
}

} // namespace mapservice
