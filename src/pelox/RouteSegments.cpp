// The driving instructions of a route answer.
#include "pelox/RouteSegments.h"

#include <climits>
#include <cstdint>

#include "mbase/Integer.h"
#include "pelox/PeerRecord.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Turns a route record into lookups by segment. The constructor walks the segments once and stores
// running lengths, durations and point counts; the length of these lists is the segment count. The
// other getters read the record anew on each call, so the route must outlive this object.
// RouteCoordinates uses the same static helpers, which keeps its points in line with the counts
// here. The constants are field positions within a segment record.
constexpr int POSITION = 0, LENGTH = 1, DURATION = 2, TURN = 3, INSTRUCTIONS = 13;

// Running sums of peer values stay within the int range.
int saturated(int64_t v) { return static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v); }

int segmentsIndex(const MGeneric* route) {
    const MCHAR* names[] = {u"Segments"};
    return ServiceRequestHandler::findField(route, D::MGENERIC_ARR, names, 1);
}

} // namespace

const MGeneric* RouteSegments::segmentAt(const MGeneric* route, int i) {
    const int at = segmentsIndex(route);
    return at >= 0 ? PeerRecord::recordElement(route, at, i) : nullptr;
}

bool RouteSegments::usesMapCoordinates(const MGeneric* route) {
    const MGeneric* first = segmentAt(route, 0);
    const int at = coordinatesIndex(first, true);
    // An empty integer array in segment 0 gives false, and the whole route is then read from
    // "Coordinates".
    return at >= 0 && PeerRecord::arrayLength(first->getMGENERIC(at), 0, D::INT_ARR) > 0;
}

int RouteSegments::coordinatesIndex(const MGeneric* segment, bool mapCoordinates) {
    const MCHAR* names[] = {mapCoordinates ? u"MapCoordinates" : u"Coordinates"};
    const int at = ServiceRequestHandler::findField(segment, D::MGENERIC, names, 1);
    // A field that is present but holds null counts as missing, so callers can use getMGENERIC(at)
    // without a test.
    return at >= 0 && segment->getMGENERIC(at) ? at : -1;
}

RouteSegments::RouteSegments(const MGeneric* route) : route(route) {
    const int at = segmentsIndex(route);
    const int n = at >= 0 ? PeerRecord::arrayLength(route, at, D::MGENERIC_ARR) : 0;
    const bool mapCoordinates = usesMapCoordinates(route);
    // The sums run in 64 bits and are clamped only when stored, so the true sum is not lost:
    // lengths 2147483647, 10 and -20 store 2147483647, 2147483647 and 2147483637.
    int64_t lengthSum = 0, durationSum = 0;
    for (int i = 0; i < n; ++i) {
        const MGeneric* s = segment(i);
        lengthSum += PeerRecord::intAt(s, LENGTH, 0);
        durationSum += PeerRecord::intAt(s, DURATION, 0);
        totalLengths.push_back(saturated(lengthSum));
        totalDurations.push_back(saturated(durationSum));
        const int c = coordinatesIndex(s, mapCoordinates);
        // Array 0 alone is measured, with the element type of the route-wide choice, just as
        // RouteCoordinates does when it adds the points.
        pointCounts.push_back(c >= 0 ? PeerRecord::arrayLength(s->getMGENERIC(c), 0,
                                                                mapCoordinates ? D::INT_ARR : D::DOUBLE_ARR)
                                     : 0);
    }
    if (n > 0) {
        const MCHAR* names[] = {u"Properties"};
        // Looked up once, in the last segment, and then used by property for whichever segment it
        // is asked about. With no segments it stays -1.
        propertiesIndex = ServiceRequestHandler::findField(segment(n - 1), D::MGENERIC_ARR, names, 1);
    }
}

// The code is the index in the table, so the order of the entries matters. Only exact angles
// match: -90 gives 2, but -91 gives 0.
int RouteSegments::turnCode(int angle) {
    static const int angles[] = {0, -35, -90, -100, -180, 180, 100, 90, 35};
    for (int code = 0; code < 9; ++code) {
        if (angles[code] == angle)
            return code;
    }
    return 0;
}

double RouteSegments::longitude(int i) const {
    return PeerRecord::doubleAt(PeerRecord::recordAt(segment(i), POSITION), 0, 0.0);
}

double RouteSegments::latitude(int i) const {
    return PeerRecord::doubleAt(PeerRecord::recordAt(segment(i), POSITION), 1, 0.0);
}

int RouteSegments::turn(int i) const {
    // The angle is field 1 of the nested turn record.
    return turnCode(PeerRecord::intAt(PeerRecord::recordAt(segment(i), TURN), 1, 0));
}

String RouteSegments::text(int i, int field) const {
    String out;
    PeerRecord::stringAt(segment(i), field, out);
    return out;
}

int RouteSegments::property(int i, const MCHAR* key) const {
    const MGeneric* s = segment(i);
    if (!PeerRecord::has(s, propertiesIndex, D::MGENERIC_ARR))
        return 0;
    int value = -1;
    const int n = PeerRecord::arrayLength(s, propertiesIndex, D::MGENERIC_ARR);
    for (int j = 0; j < n; ++j) {
        const MGeneric* pair = PeerRecord::recordElement(s, propertiesIndex, j);
        String name, text;
        // The loop goes on after a match, so values 3 and then 5 under the same key give 5.
        if (PeerRecord::stringAt(pair, 0, name) && name.equalsIgnoreCase(key) && PeerRecord::stringAt(pair, 1, text))
            value = Integer::parseInt(text);
    }
    return value;
}

int RouteSegments::length(int i) const { return PeerRecord::intAt(segment(i), LENGTH, 0); }

int RouteSegments::duration(int i) const { return PeerRecord::intAt(segment(i), DURATION, 0); }

// The index is checked here because reading a vector out of range is undefined.
int RouteSegments::totalLength(int i) const { return i >= 0 && i < count() ? totalLengths[i] : 0; }

int RouteSegments::totalDuration(int i) const { return i >= 0 && i < count() ? totalDurations[i] : 0; }

int RouteSegments::pointCount(int i) const { return i >= 0 && i < count() ? pointCounts[i] : 0; }

String RouteSegments::instruction(int i) const {
    String out;
    // Only the first element of the instructions array is used, and the text is its field 0.
    PeerRecord::stringAt(PeerRecord::recordElement(segment(i), INSTRUCTIONS, 0), 0, out);
    return out;
}
