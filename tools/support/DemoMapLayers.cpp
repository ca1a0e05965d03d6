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

ServedLayer layerOf(const std::u16string& name, int type) {
    ServedLayer layer;
    layer.name = name;
    layer.type = type;
    return layer;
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
    const std::pair<const char16_t*, const std::vector<demo::Shape>*> shapes[] = {
        {u"water", &town.waters()}, {u"parks", &town.parks()}, {u"railway", &town.railways()}};
    for (const auto& [name, list] : shapes) {
        ServedLayer layer = layerOf(name, 0);
        for (const demo::Shape& s : *list)
            layer.objects.push_back(object(s.points, 0, s.name));
        layers.push_back(layer);
    }
    const std::pair<demo::RoadKind, const char16_t*> roads[] = {
        {demo::RoadKind::STREET, u"streets"},   {demo::RoadKind::AVENUE, u"avenues"},
        {demo::RoadKind::RING, u"ring road"},   {demo::RoadKind::MOTORWAY, u"motorway"},
        {demo::RoadKind::FEEDER, u"motorway links"}, {demo::RoadKind::FOOTPATH, u"footpaths"}};
    for (const auto& [kind, name] : roads) {
        ServedLayer layer = layerOf(name, 0);
        for (const demo::Street& s : town.streets())
            if (s.kind == kind)
                layer.objects.push_back(
                    object(s.points, demo::DemoTown::speedKmh(kind), s.number.empty() ? s.name : s.number));
        layers.push_back(layer);
    }
    for (int g = 0; g < int(town.poiGroups().size()); ++g) {
        ServedLayer layer = layerOf(town.poiGroups()[g].name, 1);
        for (const demo::Poi& poi : town.pois())
            if (poi.group == g)
                layer.objects.push_back(object({poi.at}, town.poiGroups()[g].symbol, poi.name));
        layers.push_back(layer);
    }
    ServedLayer houses = layerOf(u"house numbers", 1);
    for (const demo::House& h : town.houses())
        houses.objects.push_back(object({h.at}, h.number, decimal(h.number)));
    layers.push_back(houses);
    return layers;
}

void serveDemoTown(MapServiceScript& service, const demo::DemoTown& town) {
    service.mapName = u"demo";
    service.version = 1.0;
    service.rasterWidth = demo::DemoTown::SIZE;
    service.rasterHeight = demo::DemoTown::SIZE;
    // Arc minutes per metre: a minute of latitude is 1852 m, one of longitude shrinks with the cosine.
    service.originX = 8.0 * 60;
    service.originY = 50.0 * 60;
    service.scaleY = 1.0 / 1852;
    service.scaleX = 1.0 / (1852 * std::cos(50.0 * std::acos(-1.0) / 180));
    service.layers = demoLayers(town);
}

} // namespace mapservice
