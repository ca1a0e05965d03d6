// Tiles of the demo town read back by the client's decoder: what lies at named places, at several zooms.
#include <gtest/gtest.h>

#include "DemoTileFixture.h"

namespace {

constexpr int LAND = 0xF2EFE9;
constexpr int WATER = 0xAAD3DF;
constexpr int PARK = 0xC8E6B4;
constexpr int STREET = 0xFFFFFF;

class DemoTileRendererTest : public DemoTileFixture {};

} // namespace

TEST_F(DemoTileRendererTest, NamedPlacesShowWhatLiesThere) {
    const DemoTileRenderer renderer(town, placement());
    const struct {
        const char* place;
        int x, y;
        int colour;
    } rows[] = {
        {"Mill Lake", 800, 3600, WATER},
        {"City Park's lawn", 1450, 2350, PARK},
        {"the crossing of two grid streets", 1600, 1800, STREET},
        {"a block between streets", 1900, 1850, LAND},
    };
    for (int z : {15, 16, 18}) {
        for (const auto& row : rows) {
            const Place p = placeOf(row.x, row.y, z);
            ASSERT_TRUE(renderer.touches(p.x, p.y, z)) << row.place;
            const std::string file = renderer.render(p.x, p.y, z);
            EXPECT_EQ(row.colour, pixelOf(file, p.px, p.py)) << row.place << " at zoom " << z;
        }
    }
}

TEST_F(DemoTileRendererTest, DeepZoomsFillTheTileWithWhatLiesUnderIt) {
    const DemoTileRenderer renderer(town, placement());
    // A tile a few centimetres wide: the whole town lies millions of pixels away, cut to the tile.
    for (int z : {24, 28}) {
        const Place lake = placeOf(800, 3600, z);
        const std::string file = renderer.render(lake.x, lake.y, z);
        for (int at : {0, 128, 255})
            EXPECT_EQ(WATER, pixelOf(file, at, 255 - at)) << "zoom " << z;
        const Place street = placeOf(2000, 2100, z);
        EXPECT_EQ(STREET, pixelOf(renderer.render(street.x, street.y, z), 128, 128)) << "zoom " << z;
    }
}

TEST_F(DemoTileRendererTest, OnlyTilesOverTheTownAreDrawnForIt) {
    const DemoTileRenderer renderer(town, placement());
    // The whole world's first tile holds the town as a dot; the neighbours of the town's tiles hold none of it.
    const Place world = placeOf(2000, 2000, 0);
    EXPECT_TRUE(renderer.touches(world.x, world.y, 0));
    EXPECT_EQ(LAND, pixelOf(renderer.render(world.x, world.y, 0), 0, 0));
    const Place west = placeOf(0, 2000, 14);
    const Place east = placeOf(4095, 2000, 14);
    EXPECT_TRUE(renderer.touches(west.x, west.y, 14));
    EXPECT_TRUE(renderer.touches(east.x, east.y, 14));
    EXPECT_FALSE(renderer.touches(west.x - 1, west.y, 14));
    EXPECT_FALSE(renderer.touches(east.x + 1, east.y, 14));
    const Place north = placeOf(2000, 0, 14);
    EXPECT_FALSE(renderer.touches(north.x, north.y + 1, 14));
}
