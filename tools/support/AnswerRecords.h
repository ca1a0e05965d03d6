// Records the test map service answers with: a small tree of typed fields, its wire form (descriptor and values)
// and one builder per service operation's answer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/VorlinkPeer.h"

namespace answerrecords {

// Type codes of the record fields.
constexpr int RECORD = 0, BYTE = 1, UBYTE = 2, SHORT = 3, INT = 4, DOUBLE = 5, STRING = 6;
constexpr int RECORD_ARRAY = 128, INT_ARRAY = 132, DOUBLE_ARRAY = 133, STRING_ARRAY = 134;

// One field of a record. A record field lists its fields; a record array lists in fields the shape of its elements
// (the descriptor) and in elements the element records; the other arrays list their elements as plain fields.
struct Node {
    int type = RECORD;
    std::u16string name;
    int64_t number = 0;
    double real = 0.0;
    std::u16string text;
    std::vector<Node> fields;
    std::vector<Node> elements;
};

Node byteField(const std::u16string& name, int v);
Node intField(const std::u16string& name, int v);
Node doubleField(const std::u16string& name, double v);
Node stringField(const std::u16string& name, const std::u16string& v);
Node record(const std::u16string& name, std::vector<Node> fields);
// An array of records: shape gives the element descriptor's fields, elements the records (their names unused).
Node recordArray(const std::u16string& name, std::vector<Node> shape, std::vector<Node> elements);
Node doubleArray(const std::u16string& name, const std::vector<double>& values);
Node intArray(const std::u16string& name, const std::vector<int>& values);
Node stringArray(const std::u16string& name, const std::vector<std::u16string>& values);

// The descriptor of a record's fields, then their values, as the client reads them.
void writeDescriptor(vorlinkpeer::Out& out, const std::vector<Node>& fields);
void writeValues(vorlinkpeer::Out& out, const std::vector<Node>& fields);

// A generic answer frame (10043, without the magic): the call's name, the request id (-1 for a record sent without
// a request), the parameters (the flag "NB": 1 when the service was found) and the record.
std::string genericAnswer(const std::u16string& callName, int requestId, bool serviceFound,
                          const std::vector<Node>& fields);

// The envelope of a service answer: the wrapper's six texts (customer, client, request id, key, service, method)
// and the response record under responseName.
std::vector<Node> serviceEnvelope(const std::u16string& service, const std::u16string& method, Node response,
                                  const std::u16string& responseName = u"response");

// The answer of the version check: only the given fields, each when present ("ErrorCode", "UpdateAvailable",
// "Optional" as ints, "UpdateMessage" as a string).
struct UpdateCheck {
    bool hasErrorCode = true;
    int errorCode = 0;
    bool hasUpdateAvailable = true;
    int updateAvailable = 0;
    bool hasOptional = false;
    int optional = 0;
    bool hasMessage = false;
    std::u16string message;
};
Node updateCheckResponse(const UpdateCheck& answer);

// The authentication answer, read by position: byte status 0, skin 1, map name (or a refusal text) 3, a further
// text 4, the map extent in 5 to 8 (doubles: its west, north, east and south edges in world units, by default the
// whole served map), the copyright in 15; fields beyond fieldCount are left out. With wrongTypes the status is a
// string and the extent ints.
struct Authentication {
    int status = 1;
    std::u16string skin = u"skin";
    std::u16string mapName = u"city_test";
    std::u16string extra = u"extra";
    bool withExtent = true;
    double extent[4] = {600.0, 3004.096, 604.096, 3000.0};
    std::u16string copyright;
    int fieldCount = 16;
    bool wrongTypes = false;
};
std::vector<Node> authenticationAnswer(const Authentication& answer);

// A map command envelope ("MLC"): "answerCode" byte, "empty" int, "componentName" string, then the command record.
std::vector<Node> mapCommand(int answerCode, const std::u16string& componentName, Node command);

// Free-text geocoding response: field 0 the items, each with a coordinate record (longitude, latitude), a name,
// properties (key, value) and attributes (name, value).
struct Place {
    double longitude = 0.0;
    double latitude = 0.0;
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> properties;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
};
Node geocodingResponse(const std::vector<Place>& places);

// Proximity search response: "Addresses", whose first element's field 10 lists the places, each read by position:
// 3 longitude and 4 latitude (doubles), 5 distance in metres, 6 side ("left" or "right"), 8 name, 11 street, 12 zip,
// 13 city, 22 symbol id; the other positions carry empty values of the types the readers expect.
struct NearPlace {
    double longitude = 0.0;
    double latitude = 0.0;
    int distance = 0;
    std::u16string side;
    std::u16string name;
    std::u16string street;
    std::u16string zip;
    std::u16string city;
    int symbol = 0;
};
Node proximityResponse(const std::vector<NearPlace>& places);

// One segment of a route answer: position (degrees as the service gives them), length in metres, duration in
// seconds, turn angle, instruction text, its points (map raster units, or world units when world) and properties.
struct RouteStep {
    double longitude = 0.0;
    double latitude = 0.0;
    int length = 0;
    int duration = 0;
    int turn = 0;
    std::u16string instruction;
    std::vector<std::pair<double, double>> points;
    std::vector<std::pair<std::u16string, std::u16string>> properties;
    // The segment's text 4 (the street); the other texts are empty.
    std::u16string street;
};
// The response of "calculateRoute" and "fetchRoute": a record field "Route" with "RouteID", "Segments" (segment
// records: 0 the position record, 1 length, 2 duration, 3 a record whose int 1 is the turn, 4 and 6 to 9 texts, 13
// the instruction records, then "MapCoordinates" (int arrays) or "Coordinates" (double arrays) and "Properties"),
// "Distance" and a non-empty "Overview" (field 3).
Node routeResponse(const std::u16string& routeId, const std::vector<RouteStep>& steps, bool world);
// The response of "fetchRouteShape": "MapCoordinates" (int arrays X and Y) or, when world, "Coordinates" (doubles).
Node routeShapeResponse(const std::vector<std::pair<double, double>>& points, bool world);

} // namespace answerrecords
