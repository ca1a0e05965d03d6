// The demo town as served layers: every feature in its layer, and an area answer carries what lies in it.
#include "support/DemoMapLayers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "maplet/LayerAttributes.h"
#include "support/DefaultDataSet.h"
#include "support/TempDir.h"

using mapservice::MapServiceScript;
using mapservice::ServedLayer;

namespace {

int layerNamed(const std::vector<ServedLayer>& layers, const std::u16string& name) {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name)
            return int(i);
    return -1;
}

} // namespace

TEST(DemoMapLayersTest, EveryFeatureIsInTheLayerOfItsKind) {
    const demo::DemoTown town;
    const auto layers = mapservice::demoLayers(town);
    struct Row {
        std::u16string layer;
        int type;
        size_t objects;
    };
    const Row rows[] = {{u"water", 0, 2},       {u"parks", 0, 2},          {u"railway", 0, 1},
                        {u"streets", 0, 18},    {u"avenues", 0, 2},        {u"ring road", 0, 1},
                        {u"motorway", 0, 1},    {u"motorway links", 0, 1}, {u"footpaths", 0, 1},
                        {u"Restaurants", 1, 5}, {u"Health", 1, 5}};
    for (const Row& r : rows) {
        const int i = layerNamed(layers, r.layer);
        ASSERT_GE(i, 0);
        EXPECT_EQ(layers[i].type, r.type);
        EXPECT_EQ(layers[i].objects.size(), r.objects);
    }
    const int motorway = layerNamed(layers, u"motorway");
    EXPECT_EQ(layers[motorway].objects[0].label, u"A 7");
    EXPECT_EQ(layers[motorway].objects[0].value, 120);
    const int houses = layerNamed(layers, u"house numbers");
    ASSERT_GE(houses, 0);
    EXPECT_EQ(layers[houses].objects.size(), town.houses().size());
    EXPECT_EQ(layers[houses].objects[0].label, u"1");
    // Water first, so that roads and places are drawn over it.
    EXPECT_EQ(layerNamed(layers, u"water"), 0);
}

TEST(DemoMapLayersTest, AnAreaAnswerHoldsTheObjectsThatTouchIt) {
    const demo::DemoTown town;
    MapServiceScript service;
    mapservice::serveDemoTown(service, town);
    EXPECT_EQ(service.mapName, u"demo_town");
    EXPECT_EQ(service.rasterWidth, 4096);
    // A square metre of map is as long as it is wide on the ground: 1852 m a minute of latitude.
    EXPECT_NEAR(service.scaleY * 1852, 1.0, 1e-9);
    EXPECT_GT(service.scaleX, service.scaleY);

    mapservice::AskedArea lake;  // inside Mill Lake, away from the river's mouth
    lake.left = 600, lake.top = 3500, lake.right = 700, lake.bottom = 3700;
    lake.levels.assign(service.layers.size(), 0);
    const int water = layerNamed(service.layers, u"water");
    const int streets = layerNamed(service.layers, u"streets");
    service.objectsAnswer(water, lake);
    service.objectsAnswer(streets, lake);
    EXPECT_EQ(service.sentObjects(water), 1);
    EXPECT_EQ(service.sentObjects(streets), 0);

    mapservice::AskedArea centre;  // where Market Street crosses Castle Road
    centre.left = 1990, centre.top = 1990, centre.right = 2010, centre.bottom = 2010;
    centre.levels.assign(service.layers.size(), 0);
    service.objectsAnswer(streets, centre);
    EXPECT_EQ(service.sentObjects(streets), 2);
}

// The default data set's painter file of the region "demo" has a visible line for every served layer, under the
// layer's number, whose kind matches how the layer is served (areas, lines, points with one position).
TEST(DemoMapLayersTest, TheDefaultPainterDrawsEveryServedLayerAsItsKind) {
    TempDir root;
    ASSERT_TRUE(copyDefaultDataSet(root.file("app")));
    std::ifstream in(root.file("app/res/demo.prop"));
    ASSERT_TRUE(in);
    std::map<int, std::string> lines;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos || line.compare(0, eq, "Version") == 0)
            continue;
        lines[std::atoi(line.substr(0, eq).c_str())] = line.substr(eq + 1);
    }
    const demo::DemoTown town;
    const std::map<std::u16string, int> areas = {{u"water", LayerAttributes::AREA_LAYER},
                                                 {u"parks", LayerAttributes::AREA_LAYER}};
    const int pointKind = 3;
    for (const ServedLayer& layer : mapservice::demoLayers(town)) {
        SCOPED_TRACE(std::string(layer.name.begin(), layer.name.end()));
        ASSERT_EQ(lines.count(layer.number), 1u) << "no painter line for " << layer.number;
        const LayerAttributes attributes(layer.number, String(lines[layer.number].c_str()));
        const int expected = layer.type == 1 ? pointKind
                             : areas.count(layer.name) ? areas.at(layer.name)
                                                       : LayerAttributes::LINE_LAYER;
        EXPECT_EQ(attributes.kind, expected);
        EXPECT_TRUE(layer.textFirst) << "the painter reads the name first";
    }
}
