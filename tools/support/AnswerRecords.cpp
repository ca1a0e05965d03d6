// Records the test map service answers with: tree building, wire form and the answers of the service operations.
#include "support/AnswerRecords.h"

#include <climits>
#include <cstdint>
#include <cstdio>

using vorlinkpeer::Out;

namespace answerrecords {

namespace {

// 17 significant digits bring back the same double when read again: 0.1 is written as
// 0.10000000000000001.
std::string numberText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The type comes separately from the node because writeValues passes the element type of an array
// here. Only the member of n that belongs to the type is read: number, real, text or fields.
void writeValue(Out& out, const Node& n, int type) {
    switch (type) {
    case BYTE:
    case UBYTE:
        out.u8(static_cast<int>(n.number));
        break;
    case SHORT:
        out.i16(static_cast<int>(n.number));
        break;
    case INT:
        out.i32(n.number);
        break;
    case DOUBLE:
        out.dbl(numberText(n.real));
        break;
    case STRING:
        out.str(n.text);
        break;
    case RECORD:
        // A record is written as its fields' values one after another, without a count or a mark,
        // so a reader needs the descriptor to find its end.
        writeValues(out, n.fields);
        break;
    default:
        break;
    }
}

} // namespace

Node byteField(const std::u16string& name, int v) {
    Node n{BYTE, name};
    n.number = v;
    return n;
}

Node intField(const std::u16string& name, int v) {
    Node n{INT, name};
    n.number = v;
    return n;
}

Node doubleField(const std::u16string& name, double v) {
    Node n{DOUBLE, name};
    n.real = v;
    return n;
}

Node stringField(const std::u16string& name, const std::u16string& v) {
    Node n{STRING, name};
    n.text = v;
    return n;
}

// The fields serve twice: their types and names make the descriptor, their contents the values.
Node record(const std::u16string& name, std::vector<Node> fields) {
    Node n{RECORD, name};
    n.fields = std::move(fields);
    return n;
}

// shape describes an element and is kept in fields, while elements holds the records themselves.
// Nothing compares the two: each element's fields have to follow shape in number, order and type,
// or a reader goes astray in the values.
Node recordArray(const std::u16string& name, std::vector<Node> shape, std::vector<Node> elements) {
    Node n{RECORD_ARRAY, name};
    n.fields = std::move(shape);
    n.elements = std::move(elements);
    return n;
}

// The elements have no names, as the descriptor gives an array of plain values just its own type
// and name.
Node doubleArray(const std::u16string& name, const std::vector<double>& values) {
    Node n{DOUBLE_ARRAY, name};
    for (double v : values)
        n.elements.push_back(doubleField(u"", v));
    return n;
}

Node intArray(const std::u16string& name, const std::vector<int>& values) {
    Node n{INT_ARRAY, name};
    for (int v : values)
        n.elements.push_back(intField(u"", v));
    return n;
}

Node stringArray(const std::u16string& name, const std::vector<std::u16string>& values) {
    Node n{STRING_ARRAY, name};
    for (const std::u16string& v : values)
        n.elements.push_back(stringField(u"", v));
    return n;
}

// Writes the number of fields, then a type and a name for each, going down into records and record
// arrays. For a record array it takes the shape and not the elements, so an empty array is
// described in full.
void writeDescriptor(Out& out, const std::vector<Node>& fields) {
    out.i16(static_cast<int>(fields.size()));
    for (const Node& f : fields) {
        out.i16(f.type).str(f.name);
        if (f.type == RECORD || f.type == RECORD_ARRAY)
            writeDescriptor(out, f.fields);
    }
}

// Writes the contents in the order of the descriptor, without names or types; both calls therefore
// have to get the same fields.
void writeValues(Out& out, const std::vector<Node>& fields) {
    for (const Node& f : fields) {
        // The types below RECORD_ARRAY are single values; those from it upwards are arrays and
        // start with a count.
        if (f.type < RECORD_ARRAY) {
            writeValue(out, f, f.type);
            continue;
        }
        const int n = static_cast<int>(f.elements.size());
        // A count that does not fit 16 bits is announced by -1 and follows as 32 bits: 32767 is
        // written as it is, 40000 as -1 and then 40000.
        if (n > 32767)
            out.i16(-1).i32(n);
        else
            out.i16(n);
        for (const Node& e : f.elements)
            writeValue(out, e, f.type - RECORD_ARRAY);
    }
}

// After the head come two blocks, each a descriptor followed by its values: first the single field
// that says whether the service was found, then the answer's fields. The second block is written
// whatever serviceFound says, with a count of 0 for no fields.
std::string genericAnswer(const std::u16string& callName, int requestId, bool serviceFound,
                          const std::vector<Node>& fields) {
    Out o;
    o.i16(10043).str(callName).i32(requestId).i32(0);
    const std::vector<Node> params{Node{UBYTE, u"NB", serviceFound ? 1 : 0}};
    writeDescriptor(o, params);
    writeValues(o, params);
    writeDescriptor(o, fields);
    writeValues(o, fields);
    return o.bytes();
}

std::vector<Node> serviceEnvelope(const std::u16string& service, const std::u16string& method, Node response,
                                  const std::u16string& responseName) {
    // The type and name of the response are overwritten, so a record built under another name
    // fits; its fields stay as they are.
    response.type = RECORD;
    response.name = responseName;
    return {stringField(u"CustomerID", u"mid"), stringField(u"ClientID", u"sid"), stringField(u"RequestID", u""),
            stringField(u"AuthenticationKey", u""), stringField(u"service", service),
            stringField(u"method", method), response};
}

Node updateCheckResponse(const UpdateCheck& a) {
    // A field that is switched off is missing from the descriptor as well as from the values,
    // which differs from a field sent as 0 or empty. With all four off the response is a record
    // without fields.
    std::vector<Node> fields;
    if (a.hasErrorCode)
        fields.push_back(intField(u"ErrorCode", a.errorCode));
    if (a.hasUpdateAvailable)
        fields.push_back(intField(u"UpdateAvailable", a.updateAvailable));
    if (a.hasOptional)
        fields.push_back(intField(u"Optional", a.optional));
    if (a.hasMessage)
        fields.push_back(stringField(u"UpdateMessage", a.message));
    return record(u"response", fields);
}

std::vector<Node> authenticationAnswer(const Authentication& a) {
    std::vector<Node> fields;
    // With wrongTypes the status goes out as the text "1", whatever a.status holds, and the extent
    // below as integers cut towards zero, 8.7 as 8.
    fields.push_back(a.wrongTypes ? stringField(u"", u"1") : byteField(u"", a.status));
    fields.push_back(stringField(u"", a.skin));
    fields.push_back(stringField(u"", u""));
    fields.push_back(stringField(u"", a.mapName));
    fields.push_back(stringField(u"", a.extra));
    for (int i = 0; i < 4; ++i) {
        const double v = a.withExtent ? a.extent[i] : 0.0;
        fields.push_back(a.wrongTypes ? intField(u"", static_cast<int>(v)) : doubleField(u"", v));
    }
    while (fields.size() < 15)
        fields.push_back(stringField(u"", u""));
    fields.push_back(stringField(u"", a.copyright));
    if (a.fieldCount < static_cast<int>(fields.size()))
        fields.resize(static_cast<size_t>(a.fieldCount < 0 ? 0 : a.fieldCount));
    return fields;
}

// The command comes last, behind three fields that are the same for any command.
std::vector<Node> mapCommand(int answerCode, const std::u16string& componentName, Node command) {
    return {byteField(u"answerCode", answerCode), intField(u"empty", 0), stringField(u"componentName", componentName),
            std::move(command)};
}

Node geocodingResponse(const std::vector<Place>& places) {
    // Shapes carry sample values such as 0 and empty texts, of which only the types and names are
    // written.
    const std::vector<Node> pairShape{stringField(u"key", u""), stringField(u"value", u"")};
    // Has to list the same fields in the same order as the items built in the loop below; a field
    // added in one place is needed in the other.
    const std::vector<Node> itemShape{record(u"Coordinate", {doubleField(u"Longitude", 0), doubleField(u"Latitude", 0)}),
                                      stringField(u"Name", u""), recordArray(u"Properties", pairShape, {}),
                                      recordArray(u"Attributes", pairShape, {})};
    std::vector<Node> items;
    for (const Place& p : places) {
        std::vector<Node> properties, attributes;
        for (const auto& kv : p.properties)
            properties.push_back(record(u"", {stringField(u"key", kv.first), stringField(u"value", kv.second)}));
        for (const auto& kv : p.attributes)
            attributes.push_back(record(u"", {stringField(u"key", kv.first), stringField(u"value", kv.second)}));
        items.push_back(record(u"", {record(u"Coordinate", {doubleField(u"Longitude", p.longitude),
                                                             doubleField(u"Latitude", p.latitude)}),
                                     stringField(u"Name", p.name), recordArray(u"Properties", pairShape, properties),
                                     recordArray(u"Attributes", pairShape, attributes)}));
    }
    return record(u"response", {recordArray(u"Items", itemShape, items)});
}

Node proximityResponse(const std::vector<NearPlace>& places) {
    // Builds the items and, from an empty NearPlace, their shape as well, so that the two cannot
    // drift apart. Fields without data are filled in because they hold the positions of those
    // after them.
    auto item = [](const NearPlace& p) {
        std::vector<Node> f;
        f.push_back(intField(u"id", 0));
        f.push_back(stringField(u"layer", u""));
        f.push_back(intField(u"kind", 0));
        f.push_back(doubleField(u"Longitude", p.longitude));
        f.push_back(doubleField(u"Latitude", p.latitude));
        f.push_back(intField(u"distance", p.distance));
        f.push_back(stringField(u"direction", p.side));
        f.push_back(stringField(u"text7", u""));
        f.push_back(stringField(u"name1", p.name));
        f.push_back(stringField(u"name2", u""));
        f.push_back(stringField(u"name3", u""));
        f.push_back(stringField(u"street", p.street));
        f.push_back(stringField(u"zip", p.zip));
        f.push_back(stringField(u"city", p.city));
        // Eight empty texts, "texta" at position 14 to "texth" at 21, which put the symbol at 22.
        for (int i = 14; i <= 21; ++i)
            f.push_back(stringField(u"text" + std::u16string(1, static_cast<char16_t>(u'a' + i - 14)), u""));
        f.push_back(intField(u"symbolid", p.symbol));
        return f;
    };
    std::vector<Node> items;
    for (const NearPlace& p : places)
        items.push_back(record(u"", item(p)));
    std::vector<Node> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(stringField(u"f" + std::u16string(1, static_cast<char16_t>(u'0' + i)), u""));
    // All places hang in the Locations of a single address, behind ten empty texts "f0" to "f9".
    // Without places that address is still sent, with an empty Locations.
    first.push_back(recordArray(u"Locations", item(NearPlace()), items));
    std::vector<Node> shape = first;
    // The shape needs the fields of Locations only, not the places.
    shape.back().elements.clear();
    return record(u"response", {recordArray(u"Addresses", shape, {record(u"", first)})});
}

namespace {

// World points go out as doubles under "Coordinates", others as integers under "MapCoordinates",
// cut towards zero: 12.9 becomes 12 and -3.5 becomes -3. X and Y are two arrays of the same
// length, in which equal positions make a point.
Node coordinates(const std::vector<std::pair<double, double>>& points, bool world) {
    if (world) {
        std::vector<double> xs, ys;
        for (const auto& p : points) {
            xs.push_back(p.first);
            ys.push_back(p.second);
        }
        return record(u"Coordinates", {doubleArray(u"X", xs), doubleArray(u"Y", ys)});
    }
    std::vector<int> xs, ys;
    for (const auto& p : points) {
        xs.push_back(static_cast<int>(p.first));
        ys.push_back(static_cast<int>(p.second));
    }
    return record(u"MapCoordinates", {intArray(u"X", xs), intArray(u"Y", ys)});
}

// Makes the fields of one route segment. The form depends on world, so the shape and the segments
// of a route have to be made with the same value.
std::vector<Node> segment(const RouteStep& s, bool world) {
    const std::vector<Node> pairShape{stringField(u"key", u""), stringField(u"value", u"")};
    std::vector<Node> properties;
    for (const auto& kv : s.properties)
        properties.push_back(record(u"", {stringField(u"key", kv.first), stringField(u"value", kv.second)}));
    std::vector<Node> f;
    f.push_back(record(u"Position", {doubleField(u"Longitude", s.longitude), doubleField(u"Latitude", s.latitude)}));
    f.push_back(intField(u"Length", s.length));
    f.push_back(intField(u"Duration", s.duration));
    f.push_back(record(u"Turn", {intField(u"Kind", 0), intField(u"Angle", s.turn)}));
    // The digit is i modulo 10, so the names run from "Text4" to "Text9" and on with "Text0",
    // "Text1" and "Text2". Only the first holds data, the street.
    for (int i = 4; i <= 12; ++i)
        f.push_back(stringField(u"Text" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)),
                                i == 4 ? s.street : u""));
    f.push_back(recordArray(u"Instructions", {stringField(u"Text", u"")},
                            {record(u"", {stringField(u"Text", s.instruction)})}));
    f.push_back(coordinates(s.points, world));
    f.push_back(recordArray(u"Properties", pairShape, properties));
    return f;
}

} // namespace

Node routeResponse(const std::u16string& routeId, const std::vector<RouteStep>& steps, bool world) {
    std::vector<Node> segments;
    // Summed wide: a route of huge segments says the int field's limit.
    int64_t distance = 0;
    for (const RouteStep& s : steps) {
        segments.push_back(record(u"", segment(s, world)));
        distance += s.length;
    }
    // Two steps of 2000000000 add up to 4000000000, which is sent as 2147483647 instead of
    // wrapping to a negative length.
    const int total = static_cast<int>(distance > INT_MAX ? INT_MAX : distance < INT_MIN ? INT_MIN : distance);
    // A default RouteStep gives the segments' shape, so a route without steps is still described
    // in full. The overview is a list with the route's own id as its one entry.
    const Node route = record(u"Route", {stringField(u"RouteID", routeId),
                                         recordArray(u"Segments", segment(RouteStep(), world), segments),
                                         intField(u"Distance", total), stringArray(u"Overview", {routeId})});
    return record(u"response", {route});
}

// Uses the same coordinate form as the segments of routeResponse, without any other route data.
Node routeShapeResponse(const std::vector<std::pair<double, double>>& points, bool world) {
    return record(u"response", {coordinates(points, world)});
}

} // namespace answerrecords
