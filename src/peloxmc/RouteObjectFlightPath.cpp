// RouteObjectFlightPath: the route object's points, segments and texts copied for the generator thread.
#include "peloxmc/RouteObjectFlightPath.h"

#include <algorithm>

#include "mbase/Log.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmc/RoadTypeRouteAnimation.h"
#include "peloxmrc/PELOXRouteObject.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

void logError(const String& text) { Log::getLog()->log(text, 4); }

bool isArray(const MGeneric* record, int i, int type) { return RecordFields::has(record, i, type) && record->getARR(i); }

// A null record gives a segment with empty texts and both flags false.
RouteObjectFlightPath::Segment readSegment(const MGeneric* record)
{
    RouteObjectFlightPath::Segment s;
    if (!record) return s;
    s.street4 = String(RecordFields::stringAt(record, 4));
    s.street5 = String(RecordFields::stringAt(record, 5));
    if (isArray(record, 13, D::MGENERIC_ARR) && record->getARRLength(13) > 0) {
        s.text4 = s.street4;
        s.text5 = s.street5;
        s.text8 = String(RecordFields::stringAt(record, 8));
    }
    s.hasText0 = RecordFields::has(record, 0, D::STRING);
    if (s.hasText0) s.text0 = String(RecordFields::stringAt(record, 0));
    s.detailed = record->getFieldCount() > 13 && RecordFields::has(record, 13, D::MGENERIC_ARR);
    return s;
}

}  // namespace

// The base class gets all three arguments or none: without xs, neither ys nor pointCount is used
// and the path has no points.
RouteObjectFlightPath::RouteObjectFlightPath(const PELOXRouteObject* route)
    : RouteFlightPath(route && route->xs ? route->xs : nullptr, route && route->xs ? route->ys : nullptr,
                      route && route->xs ? route->pointCount : 0)
{
    if (!route) return;
    hasRoute = true;
    if (auto* mine = dynamic_cast<const MyRouteObject*>(route)) {
        pointCounts = mine->getPointCounts();
        roadTypes = mine->getTexts6();
        // Each text counts as present here, even an empty one; getRoadType checks the length as
        // well.
        hasRoadType.assign(roadTypes.size(), true);
    } else {
        // The ranges hold the points each segment is drawn with.
        for (int k = 0; k < route->segmentCount; ++k) {
            // A range pair of 10 and 25 gives 15 points. Without ranges each segment counts 0
            // points, which puts point 0 in the first segment and the later points in the last.
            pointCounts.push_back(route->segmentRanges ? route->segmentRanges[2 * k + 1] - route->segmentRanges[2 * k] : 0);
            roadTypes.push_back(route->segmentTexts ? route->segmentTexts[k] : String());
            hasRoadType.push_back(route->segmentTexts != nullptr);
        }
    }
    const MGeneric* record = route->route;
    // The number of segment records comes from the answer and may differ from the number of point
    // counts, so readers of segments check their index against its own size.
    const int n = isArray(record, 3, D::MGENERIC_ARR) ? record->getARRLength(3) : 0;
    for (int k = 0; k < n; ++k)
        segments.push_back(readSegment(record->getARRMGENERIC(3, k)));
    // A point's segment is the first (before the last) whose running total of point counts reaches the point; the
    // largest total so far rises with the segments, so one walk along both serves every point.
    const int last = getSegmentCount() - 1;
    // With counts 5, 3 and 4 the totals are 5, 8 and 12: points 0 to 5 belong to segment 0, points
    // 6 to 8 to segment 1 and later ones to segment 2.
    long long total = 0, highest = 0;
    int segment = 0;
    if (last >= 0) total = highest = pointCounts[0];
    segmentOfPoint.resize(static_cast<size_t>(getPointCount()));
    for (int point = 0; point < getPointCount(); ++point) {
        // One point can pass several segments: with counts 5, 0 and 3, point 6 goes straight from
        // segment 0 to segment 2.
        while (segment < last && point > highest) {
            ++segment;
            total += pointCounts[segment];
            highest = std::max(highest, total);
        }
        segmentOfPoint[static_cast<size_t>(point)] = std::max(segment, 0);
    }
    // At least one entry, because getSegment answers 0 for a route without segments and that
    // missing road type is logged once too.
    missingLogged.assign(static_cast<size_t>(std::max(last + 1, 1)), false);
}

RouteAnimation* RouteObjectFlightPath::createAnimation(VLKPMap* map)
{
    auto* animation = new RoadTypeRouteAnimation(this, map, progress);
    // The flag must be set before the generation starts, or requestStop could not reach it. The
    // animation keeps its address and the path's, so the path has to outlive it.
    animation->stop = &stopRequested;
    if (animation->generateRouteAnimation() == 0) return animation;
    delete animation;
    return nullptr;
}

int RouteObjectFlightPath::getSegment(int point)
{
    if (!hasRoute) {
        logError(String(u"M3DRouteControl::getSegment called while routeObject==NULL"));
        return 0;
    }
    if (point >= 0 && point < getPointCount()) return segmentOfPoint[static_cast<size_t>(point)];
    const int n = getSegmentCount();
    int segment = 0;
    // For points outside the route's own, the counts are taken off one by one: with counts 5, 3
    // and 4, point 20 ends in segment 2. A negative point stays in segment 0.
    while (segment < n - 1 && point > pointCounts[segment]) {
        point -= pointCounts[segment];
        ++segment;
    }
    return segment;
}

int RouteObjectFlightPath::getRoadType(int point)
{
    const int segment = getSegment(point);
    // The size check comes first since a route without segments still answers segment 0;
    // hasRoadType is as long as roadTypes and needs no check of its own.
    const bool known = segment < static_cast<int>(roadTypes.size()) && hasRoadType[segment] &&
                       roadTypes[segment].length() > 0;
    if (!known) {
        if (segment < static_cast<int>(missingLogged.size()) && !missingLogged[static_cast<size_t>(segment)]) {
            missingLogged[static_cast<size_t>(segment)] = true;
            logError(String(u"roadType == null | segmentRoadTypes num = ") + segment);
        }
        return 0;
    }
    // A text ending in 7 gives road type 7 and one ending in a letter gives 0, so the result stays
    // within 0 to 9 for the settings tables.
    const MCHAR last = roadTypes[segment].charAt(roadTypes[segment].length() - 1);
    // Only digits index the road-type table.
    return last >= u'0' && last <= u'9' ? last - u'0' : 0;
}

int RouteObjectFlightPath::getSpeedClass(int point) { return static_cast<int>(settings.speeds[getRoadType(point)]); }

int RouteObjectFlightPath::getViewHeight(int point) { return settings.viewHeights[getRoadType(point)]; }

bool RouteObjectFlightPath::isStreetChangeAhead(int point)
{
    const int t = getRoadType(point);
    // A look-ahead of 5 compares with the point 20 further on; near the end of the route the last
    // point stands in for it.
    const int ahead = std::min(point + 4 * settings.lookAhead[t], getPointCount() - 1);
    const int from = getSegment(point);
    const int to = getSegment(ahead);
    const int n = static_cast<int>(segments.size());
    const String none;
    // A segment without a record counts as having empty street names, so two of them are no street
    // change.
    const Segment* a = from < n ? &segments[from] : nullptr;
    const Segment* b = to < n ? &segments[to] : nullptr;
    const String& a4 = a ? a->street4 : none;
    const String& b4 = b ? b->street4 : none;
    // A difference in either field is enough: equal field 4 texts still leave field 5 to decide.
    if (!a4.equalsIgnoreCase(&b4)) return true;
    return !(a ? a->street5 : none).equalsIgnoreCase(b ? &b->street5 : &none);
}

void RouteObjectFlightPath::setTextTable(int count, std::vector<String> texts4, std::vector<String> texts5,
                                         std::vector<String> texts8)
{
    useTable = true;
    const size_t n = static_cast<size_t>(std::max(count, 0));
    table4 = std::move(texts4);
    table5 = std::move(texts5);
    table8 = std::move(texts8);
    // The tables are cut to count but never lengthened: with a count of 3, five texts become three
    // and two stay two. describeSegment reads the missing ones as empty.
    for (std::vector<String>* t : {&table4, &table5, &table8})
        t->resize(std::min(t->size(), n));
}

void RouteObjectFlightPath::describeSegment(int segment, String& text1, String& text2, String& text3) const
{
    // A negative segment becomes a huge index here, fails each size check below and so yields
    // empty texts.
    const size_t k = static_cast<size_t>(segment);
    const Segment none;
    const Segment& s = k < segments.size() ? segments[k] : none;
    const String empty;
    // Once a table is set, an entry it lacks is shown as empty and the record's text is not used
    // in its place.
    const String& t4 = !useTable ? s.text4 : k < table4.size() ? table4[k] : empty;
    const String& t5 = !useTable ? s.text5 : k < table5.size() ? table5[k] : empty;
    const String& t8 = !useTable ? s.text8 : k < table8.size() ? table8[k] : empty;
    text1 = t4;
    // The separator needs both texts: "A" and "B" give "A / B", while either one alone stands
    // without it.
    if (t4.length() > 0 && t5.length() > 0) text1.append(u" / ");
    text1.append(t5);
    text2 = t8;
    text3 = String();
    if (s.detailed && segments.size() > 1 && s.hasText0 && segments[0].hasText0) text3 = segments[0].text0;
}
