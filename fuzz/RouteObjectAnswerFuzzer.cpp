// fuzz-libs: peloxmrc pelox mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: generic answers (the body of frame 10043) read from arbitrary bytes by the named record reader over
// the transport. Each answer goes to a route object's answer reader (by position: route in field 0 of the response
// in field 6, start, destination, segments with their texts, instructions and points) and is placed on an open map;
// its response goes to the routing service's reader of the same route (by name); and each answer is handed through
// the map command API's answer collector to the map service client, which queues it. A route object's point
// ranges must lie within its points, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzInput.h"
#include "mapengine/VLKPMap.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "pelox/PeloxClient.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RouteSegments.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceRequestHandler.h"
#include "peloxmrc/MLCAnswerCollector.h"
#include "peloxmrc/PELOXRouteObject.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"

namespace {

// Segments and points walked per route: enough for every seed, bounded for speed.
constexpr int WALK = 64;


int walked(int count) { return count < WALK ? count : WALK; }

void readByPosition(const MGeneric* answer, VLKPMap* map)
{
    PELOXRouteObject object(nullptr, nullptr, String(u"route"));
    object.computeMapCoordinates(map);
    if (!object.takeAnswer(RecordFields::copy(answer)))
        return;
    int previous = 0;
    for (int k = 0; k < object.segmentCount; k++) {
        const int first = object.segmentRanges[2 * k], end = object.segmentRanges[2 * k + 1];
        if (first != previous || end < first || end > object.pointCount)
            std::abort();
        previous = end;
    }
    for (int k = 0; k < walked(object.segmentCount); k++) {
        object.selectedSegment = k;
        String text;
        object.getObjectInfo(1, &object, text);
    }
    object.computeMapCoordinates(map);
}

void readByName(const MGeneric* response, VLKPMap* map)
{
    RouteAnswer answer(nullptr, response, RoutingHandler::routeRecord(response));
    const RouteSegments* s = answer.getSegments();
    for (int i = -1; i <= walked(s->count()); ++i) {
        s->instruction(i);
        s->text6(i);
        s->pointCount(i);
    }
    RouteCoordinates* points = answer.getCoordinates();
    points->build(map);
    const int n = points->count();
    if (points->x(-1) != -1 || points->y(n < 0 ? 0 : n) != -1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    VLKPMap map;
    map.rasterWidth = 4096;
    map.rasterHeight = 4096;
    map.originX = 600;
    map.originY = 3000;
    map.scaleX = 0.001;
    map.scaleY = 0.001;
    map.infoRead = true;
    PeloxClient* client = new PeloxClient(nullptr, String(u"agent"), nullptr);
    MLCAnswerCollector collector;
    collector.setListener(client, true);
    forEachServiceAnswer(data, size, [&](VLKNamedRecord& answer, MGeneric* response) {
        readByPosition(&answer, &map);
        if (response)
            readByName(response, &map);
        collector.notifyListeners(0, reinterpret_cast<MWORD>(RecordFields::copy(&answer)), 0, 0, 0, 0);
    });
    collector.setListener(client, false);
    PeloxClient::dispose(client);
    return 0;
}
