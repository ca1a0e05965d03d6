// The driving instructions of a route answer: one per segment, with running lengths and times, turn codes,
// texts, properties and the number of points each segment is drawn with.
#pragma once

#include <vector>

#include "mbase/String.h"

class MGeneric;

// Reads the route record (not owned) of a route answer. A segment's fields are read by position and name, each
// checked: a field that is missing or of another type is an absent value (0, 0.0 or an empty text), and so is a
// segment index out of range.
class RouteSegments : public Object {
public:
    explicit RouteSegments(const MGeneric* route);

    // The turn code of an angle: 0, -35, -90, -100, -180, 180, 100, 90, 35 give 0 to 8, any other angle 0.
    static int turnCode(int angle);

    int count() const { return static_cast<int>(totalLengths.size()); }
    double longitude(int i) const;
    double latitude(int i) const;
    int turn(int i) const;
    String text4(int i) const { return text(i, 4); }
    String text6(int i) const { return text(i, 6); }
    String text7(int i) const { return text(i, 7); }
    String text8(int i) const { return text(i, 8); }
    String text9(int i) const { return text(i, 9); }
    // The properties "StreetTypeAsInt" and "NodeTypeAsInt": the value of the last pair whose key matches (any
    // case) as a decimal int; -1 when the segment's properties are empty or none matches; 0 when the segment has
    // no properties field.
    int streetType(int i) const { return property(i, u"StreetTypeAsInt"); }
    int nodeType(int i) const { return property(i, u"NodeTypeAsInt"); }
    // Metres and seconds of segment i, and their running sums up to and including i.
    int length(int i) const;
    int totalLength(int i) const;
    int duration(int i) const;
    int totalDuration(int i) const;
    // The instruction text (with the markup tags of the route texts).
    String instruction(int i) const;
    int pointCount(int i) const;

    // The segment records' coordinate field: "MapCoordinates" (ints) when segment 0 has it with points, else
    // "Coordinates" (world doubles); the index of that field in segment i, -1 when it has none.
    static bool usesMapCoordinates(const MGeneric* route);
    static int coordinatesIndex(const MGeneric* segment, bool mapCoordinates);
    // The segment records of route, null when there are none.
    static const MGeneric* segmentAt(const MGeneric* route, int i);

private:
    const MGeneric* segment(int i) const { return segmentAt(route, i); }
    String text(int i, int field) const;
    int property(int i, const MCHAR* key) const;

    const MGeneric* route;
    int propertiesIndex = -1;
    std::vector<int> totalLengths;
    std::vector<int> totalDurations;
    std::vector<int> pointCounts;
};
