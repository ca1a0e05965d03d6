// The demo town as served layers: every feature in its layer, and an area answer carries what lies in it.
#include "support/DemoMapLayers.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(service.mapName, u"demo");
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
