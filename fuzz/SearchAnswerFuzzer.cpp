// fuzz-libs: peloxmc pelox peloxmrc mtiles mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: generic answers (the body of frame 10043) read from arbitrary bytes by the named record reader over
// the transport; each record, and the response of a service envelope, handed to the readers of search and route
// answers: the geocoding and proximity result lists item by item, the route answer's segments and coordinates,
// and the route shape. Reads by position must find absent values where a record is not as expected, and points
// must answer -1 outside their range.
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
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RouteSegments.h"
#include "pelox/RouteShape.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceRequestHandler.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/ProximityResultList.h"
#include "protocol/MGeneric.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"

namespace {

// Items and segments walked per list: enough for every seed, bounded for speed.
constexpr int WALK = 64;


int walked(int count) { return count < WALK ? count : WALK; }

void readList(ResultList& list, bool geocode) {
    const int n = walked(list.count());
    for (int i = -1; i <= n; ++i) {
        list.longitude(i);
        list.latitude(i);
        list.text1(i);
        list.text4(i);
        String text, distance;
        MMCLocation* location = list.describe(i, text, &distance, i % 2 == 0);
        if (geocode && location)
            std::abort();
        delete location;
        if (geocode) {
            GeocodeResultList& g = static_cast<GeocodeResultList&>(list);
            int theme = 0, symbol = 0, layer = 0;
            g.attributes(i, theme, symbol, layer);
            for (int j = -1; j <= walked(g.propertyCount(i)); ++j) {
                g.propertyKey(i, j);
                g.propertyValue(i, j);
            }
        } else {
            ProximityResultList& p = static_cast<ProximityResultList&>(list);
            p.side(i);
            p.distance(i);
            for (int f = 0; f < 24; ++f) {
                p.intField(i, f);
                p.textField(i, f);
            }
        }
    }
}

void readPoints(RoutePoints& points, VLKPMap* map) {
    points.build(map);
    const int n = points.count();
    if (points.x(-1) != -1 || points.y(n < 0 ? 0 : n) != -1)
        std::abort();
    for (int i = 0; i < walked(n); ++i) {
        points.x(i);
        points.y(i);
    }
}

void readRoute(const MGeneric* response, VLKPMap* map) {
    RouteAnswer answer(nullptr, response, RoutingHandler::routeRecord(response));
    String id;
    answer.routeId(id);
    const RouteSegments* s = answer.getSegments();
    for (int i = -1; i <= walked(s->count()); ++i) {
        s->longitude(i);
        s->turn(i);
        s->text4(i);
        s->text9(i);
        s->streetType(i);
        s->nodeType(i);
        s->length(i);
        s->totalLength(i);
        s->totalDuration(i);
        s->instruction(i);
        s->pointCount(i);
    }
    readPoints(*answer.getCoordinates(), map);
    RouteShape shape(nullptr, response);
    readPoints(shape, map);
}

void readAll(const MGeneric* record, VLKPMap* map) {
    GeocodeResultList geocode(nullptr, record);
    readList(geocode, true);
    ProximityResultList proximity(nullptr, record);
    readList(proximity, false);
    readRoute(record, map);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    forEachServiceAnswer(data, size, [&map](VLKNamedRecord& answer, MGeneric* response) {
        readAll(&answer, &map);
        if (response)
            readAll(response, &map);
    });
    return 0;
}
