// MyRouteObject: the user's computed route as one route object, with per-segment ranges and texts, for the 3-D flight.
#pragma once

#include <vector>

#include "mbase/String.h"
#include "peloxmrc/PELOXRouteObject.h"

class RouteAnswer;

// Never declared to a map component and never painted: its points and visible flag are the route's geometry.
class MyRouteObject : public PELOXRouteObject {
public:
    MyRouteObject();

    // Fills the object from a route answer (not owned); without one it stays empty. Segment i's distance range is
    // [d, d + its length] with d the lengths of the segments before it, both held within the int range. Coordinates
    // that were never built give no points.
    void buildFromAnswer(const RouteAnswer* answer);
    int getSegmentCount() const { return segmentTotal; }

    // Per segment: the cumulative metres before and after it, two ints each.
    const std::vector<int>& getDistanceRanges() const { return distanceRanges; }
    const std::vector<String>& getInstructions() const { return instructions; }
    const std::vector<String>& getTexts6() const { return texts6; }
    const std::vector<int>& getPointCounts() const { return pointCounts; }
    const std::vector<String>& getDurations() const { return durations; }
    // The three text arrays handed to the flight with the object: fields 4, an empty text each, fields 8.
    const std::vector<String>& getTexts4() const { return texts4; }
    const std::vector<String>& getTexts7() const { return texts7; }
    const std::vector<String>& getTexts8() const { return texts8; }

private:
    int segmentTotal = 0;
    std::vector<int> distanceRanges;
    std::vector<String> instructions;
    std::vector<String> texts6;
    std::vector<int> pointCounts;
    std::vector<String> durations;
    std::vector<String> texts4;
    std::vector<String> texts7;
    std::vector<String> texts8;
};
