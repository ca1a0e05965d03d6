// RouteObjectFlightPath: a computed route's points with its road types and street names, flown by the road-type
// flight that slows down for smaller roads and street changes.
#pragma once

#include <functional>
#include <vector>

#include "mbase/String.h"
#include "peloxmc/FlightSettings.h"
#include "peloxmc/RouteFlightPath.h"

class PELOXRouteObject;

// Everything is copied from the route object when the path is made (on the UI thread), so that the generator
// thread never reads the route object, which may change or go while the flight is generated.
class RouteObjectFlightPath : public RouteFlightPath {
public:
    // What the path keeps of one segment record of the routing answer.
    struct Segment {
        // Fields 4 and 5, read whether or not the segment has instructions: street changes compare them.
        String street4;
        String street5;
        // Fields 4, 5 and 8, kept only when the segment's field 13 array is not empty.
        String text4;
        String text5;
        String text8;
        // Field 0 when it is a text.
        String text0;
        bool hasText0 = false;
        // More than 13 fields, field 13 an array of records (empty or not).
        bool detailed = false;
    };

    // route (may be null) is read here and not kept.
    explicit RouteObjectFlightPath(const PELOXRouteObject* route);

    // A RoadTypeRouteAnimation over the path, or null when its generation fails.
    RouteAnimation* createAnimation(VLKPMap* map) override;
    // The road type's speed.
    int getSpeedClass(int point) override;
    // The streets (field 4, else field 5, case ignored) of the point and of the point the road type looks ahead to
    // differ.
    bool isStreetChangeAhead(int point) override;
    int getViewHeight(int point) override;

    // The segment a route point lies in, by the segments' point counts (looked up for the route's own points).
    int getSegment(int point);
    // The last character of the segment's road-type text as a digit; 0 without a text (logged once per segment).
    int getRoadType(int point);
    // The descriptive texts of a segment: "street / name", the field 8 text and the route's first segment's field 0
    // for a detailed segment of a route with more than one segment.
    void describeSegment(int segment, String& text1, String& text2, String& text3) const;
    // Texts 4, 5 and 8 of each segment as the application lists them, used instead of the record's.
    void setTextTable(int count, std::vector<String> texts4, std::vector<String> texts5, std::vector<String> texts8);

    int getSegmentCount() const { return static_cast<int>(pointCounts.size()); }

    FlightSettings settings;
    // Called with the generation's progress in percent, on the generator thread.
    std::function<void(int)> progress;

private:
    bool hasRoute = false;
    std::vector<int> pointCounts;
    // The segment of each of the route's points, so that the generation's cost stays linear in the points.
    std::vector<int> segmentOfPoint;
    // The segments whose missing road type has been logged.
    std::vector<bool> missingLogged;
    // Missing texts are null entries (hasRoadType false).
    std::vector<String> roadTypes;
    std::vector<bool> hasRoadType;
    std::vector<Segment> segments;
    bool useTable = false;
    std::vector<String> table4;
    std::vector<String> table5;
    std::vector<String> table8;
};
