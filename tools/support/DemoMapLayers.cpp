// Converts the demo town's features into served layers of raster points.
#include "support/DemoMapLayers.h"

#include <cmath>
#include <string>

namespace mapservice {

namespace {

MapObject object(const std::vector<demo::Point>& points, int value, const std::u16string& label) {
    MapObject o;
    for (const demo::Point& p : points)
        o.points.emplace_back(p.x, p.y);
    o.value = value;
    o.label = label;
    return o;
}

// The painter's number of each layer: its hundreds or thousands say the kind (1xxx areas, 2xxx lines, 3xx
// points). The default data set's painter file (scripts/make-default-data.sh) has a line for each.
ServedLayer layerOf(const std::u16string& name, int type, int number) {
    ServedLayer layer;
    layer.name = name;
    layer.type = type;
    layer.number = number;
    // The painter reads an object's name from its first attribute.
    layer.textFirst = true;
    return layer;
}

// Where the town's middle lies, in arc minutes: the first position the client's simulated GPS receiver reports
// (50 deg 32.128' N, 7 deg 3.371' E).
constexpr double TOWN_LATITUDE = 50 * 60 + 32.128;
constexpr double TOWN_LONGITUDE = 7 * 60 + 3.371;

// The painter's symbol of a house (its cell in the default data set's symbol strip).
constexpr int HOUSE_SYMBOL = 9;

// A place's name and, for a place with a telephone, its number after a bar: the painter names the place on the map
// by the part before the bar, and its info bubble shows each part as a line of its own. The numbers are of the range
// kept for fiction.
std::u16string withPhone(const std::u16string& name) {
    static const struct {
        const char16_t* name;
        const char16_t* phone;
    } phones[] = {{u"Grand Hotel", u"+1 202 555 0147"}};
    for (const auto& p : phones)
        if (name == p.name)
            return name + u"|" + p.phone;
    return name;
}

std::u16string decimal(int n) {
    std::u16string s;
    for (char c : std::to_string(n))
        s += char16_t(c);
    return s;
}

} // namespace

std::vector<ServedLayer> demoLayers(const demo::DemoTown& town) {
    std::vector<ServedLayer> layers;
    struct ShapeLayer {
        const char16_t* name;
        const std::vector<demo::Shape>* list;
        int number;
    };
    const ShapeLayer shapes[] = {
        {u"water", &town.waters(), 1200}, {u"parks", &town.parks(), 1100}, {u"railway", &town.railways(), 2300}};
    for (const auto& [name, list, number] : shapes) {
        ServedLayer layer = layerOf(name, 0, number);
        for (const demo::Shape& s : *list)
            layer.objects.push_back(object(s.points, 0, s.name));
        layers.push_back(layer);
    }
    struct RoadLayer {
        demo::RoadKind kind;
        const char16_t* name;
        int number;
    };
    const RoadLayer roads[] = {
        {demo::RoadKind::STREET, u"streets", 2200},   {demo::RoadKind::AVENUE, u"avenues", 2100},
        {demo::RoadKind::RING, u"ring road", 2110},   {demo::RoadKind::MOTORWAY, u"motorway", 2500},
        {demo::RoadKind::FEEDER, u"motorway links", 2510}, {demo::RoadKind::FOOTPATH, u"footpaths", 2700}};
    for (const auto& [kind, name, number] : roads) {
        ServedLayer layer = layerOf(name, 0, number);
        for (const demo::Street& s : town.streets())
            if (s.kind == kind)
                layer.objects.push_back(
                    object(s.points, demo::DemoTown::speedKmh(kind), s.number.empty() ? s.name : s.number));
        layers.push_back(layer);
    }
    for (int g = 0; g < int(town.poiGroups().size()); ++g) {
        ServedLayer layer = layerOf(town.poiGroups()[g].name, 1, 301 + g);
        for (const demo::Poi& poi : town.pois())
            if (poi.group == g)
                layer.objects.push_back(object({poi.at}, town.poiGroups()[g].symbol, withPhone(poi.name)));
        layers.push_back(layer);
    }
    // The painter takes a point's symbol from its value: every house shows the house symbol, its number as label.
    ServedLayer houses = layerOf(u"house numbers", 1, 390);
    for (const demo::House& h : town.houses())
        houses.objects.push_back(object({h.at}, HOUSE_SYMBOL, decimal(h.number)));
    layers.push_back(houses);
    return layers;
}

ServedMap demoBusLines(const demo::DemoTown& town) {
    ServedMap map;
    map.name = u"demo_buses";
    map.mapId = 9;
    ServedLayer lines = layerOf(u"bus lines", 0, 2600);
    int number = 0;
    for (const demo::Street& s : town.streets())
        if (s.kind == demo::RoadKind::AVENUE)
            lines.objects.push_back(object(s.points, ++number, u"Bus " + decimal(number)));
    map.layers.push_back(lines);
    return map;
}

void serveDemoTown(MapServiceScript& service, const demo::DemoTown& town) {
    service.mapName = u"demo_town";
    // The version of the default data set's painter files, which the client checks against the map's.
    service.version = 3.0;
    service.rasterWidth = demo::DemoTown::SIZE;
    service.rasterHeight = demo::DemoTown::SIZE;
    // Arc minutes per metre: a minute of latitude is 1852 m, one of longitude shrinks with the cosine.
    service.scaleY = 1.0 / 1852;
    service.scaleX = 1.0 / (1852 * std::cos(TOWN_LATITUDE / 60 * std::acos(-1.0) / 180));
    // The town's middle (the crossing of Market Street and Castle Road) lies where the simulated GPS receiver drives.
    const int middle = demo::DemoTown::SIZE / 2 - 48;
    service.originX = TOWN_LONGITUDE - middle * service.scaleX;
    service.originY = TOWN_LATITUDE - (demo::DemoTown::SIZE - middle) * service.scaleY;
    service.layers = demoLayers(town);
    service.dynamicMaps.push_back(demoBusLines(town));
    // The client's first view is the extent the authentication names: the whole town.
    service.authentication.mapName = service.mapName;
    service.authentication.extent[0] = service.originX;
    service.authentication.extent[1] = service.originY + demo::DemoTown::SIZE * service.scaleY;
    service.authentication.extent[2] = service.originX + demo::DemoTown::SIZE * service.scaleX;
    service.authentication.extent[3] = service.originY;
}

} // namespace mapservice
