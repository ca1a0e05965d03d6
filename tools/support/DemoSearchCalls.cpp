// Reads search requests and answers them from the demo town's names and places.
#include "support/DemoSearchCalls.h"

#include <algorithm>
#include <cstdlib>

#include "demo/DemoSearch.h"
#include "support/DemoRouteCall.h"

namespace mapservice {

namespace {

// A count field's value, bounded by the demo search's own limit; fallback when absent or not positive.
size_t countOf(const vorlinkpeer::Value* request, const char* name) {
    const vorlinkpeer::Value* v = request ? request->field(name) : nullptr;
    // Text that does not start with a number parses as 0 and so ends in the fallback like an
    // absent field; "12x" still counts as 12.
    const long n = v ? std::strtol(v->text.c_str(), nullptr, 10) : 0;
    if (n <= 0 || n > long(demo::DemoSearch::MAX_FOUND))
        return demo::DemoSearch::MAX_FOUND;
    return size_t(n);
}

std::u16string utf16(const std::string& s) {
    // Search texts are matched against ASCII names: other characters never match and stay as they are.
    std::u16string out;
    // Reading bytes as unsigned keeps those from 0x80 upwards at 0x80 to 0xFF; as signed chars
    // they would be sign-extended, 0xC3 turning into 0xFFC3.
    for (unsigned char c : s)
        out += char16_t(c);
    return out;
}

double longitudeOf(const demo::Point& p, const MapServiceScript& service) {
    return service.originX + p.x * service.scaleX;
}

// Raster y grows downwards and latitude upwards, so y is taken from the raster height, the inverse
// of rasterPoint. With originY 100, rasterHeight 4000 and scaleY 0.5, a y of 1000 gives 100 + 3000
// * 0.5 = 1600.
double latitudeOf(const demo::Point& p, const MapServiceScript& service) {
    return service.originY + (service.rasterHeight - p.y) * service.scaleY;
}

} // namespace

// Without a request or its "SearchText" the places stay empty, and the reply is still a complete
// geocoding response.
Reply demoTextSearchReply(const GenericCall& call, const demo::DemoTown& town, const MapServiceScript& service) {
    std::vector<answerrecords::Place> places;
    const vorlinkpeer::Value* request = call.request();
    const vorlinkpeer::Value* text = request ? request->field("SearchText") : nullptr;
    if (text) {
        const size_t most = countOf(request, "MaxNoOfAlternatives");
        for (const demo::Found& f : demo::DemoSearch(town).text(utf16(text->text))) {
            if (places.size() >= most)
                break;
            answerrecords::Place p;
            p.longitude = longitudeOf(f.at, service);
            p.latitude = latitudeOf(f.at, service);
            p.name = f.name;
            p.properties = {{u"name", f.name}};
            places.push_back(p);
        }
    }
    Reply reply;
    reply.response = answerrecords::geocodingResponse(places);
    return reply;
}

Reply demoNearSearchReply(const GenericCall& call, const demo::DemoTown& town, const MapServiceScript& service) {
    std::vector<answerrecords::NearPlace> places;
    const vorlinkpeer::Value* request = call.request();
    const vorlinkpeer::Value* points = request ? request->field("Points") : nullptr;
    const vorlinkpeer::Value* radius = request ? request->field("Radius") : nullptr;
    demo::Point centre;
    // The checks run from left to right: elements[0] may be read only once the list is known to
    // hold something, and centre has a value only after rasterPoint returned true.
    if (points && radius && !points->elements.empty() && !points->elements[0].fields.empty() &&
        rasterPoint(&points->elements[0], service, centre)) {
        std::vector<int> wanted;
        // Empty ids are skipped because atoi would turn them into 0, which would then filter for a
        // layer 0 nobody asked for.
        if (const vorlinkpeer::Value* layers = request->field("PeloxLayerIDs"))
            for (const vorlinkpeer::Value& id : layers->elements)
                if (!id.text.empty())
                    wanted.push_back(std::atoi(id.text.c_str()));
        const size_t most = countOf(request, "MaxNoOfGeocodeAlternatives");
        const long metres = std::strtol(radius->text.c_str(), nullptr, 10);
        // The radius is clamped while it is still a long, so the narrowing to int cannot change
        // it: -5 becomes 0, 250000 becomes 100000.
        const int bounded = metres < 0 ? 0 : metres > 100000 ? 100000 : int(metres);
        for (const demo::Found& f : demo::DemoSearch(town).near(centre, bounded, -1)) {
            // f.group indexes the town's group list; the layer and the symbol come from there, not
            // from the search result.
            const demo::PoiGroup& group = town.poiGroups()[f.group];
            // Unwanted layers are passed over before the count is checked, so they use up none of
            // the allowed places.
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), group.layer) == wanted.end())
                continue;
            if (places.size() >= most)
                break;
            answerrecords::NearPlace p;
            p.longitude = longitudeOf(f.at, service);
            p.latitude = latitudeOf(f.at, service);
            p.distance = f.metres;
            p.name = f.name;
            p.symbol = group.symbol;
            places.push_back(p);
        }
    }
    Reply reply;
    reply.response = answerrecords::proximityResponse(places);
    return reply;
}

} // namespace mapservice
