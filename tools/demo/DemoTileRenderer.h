// Draws tiles and other windows of the demo town with the system's own bitmap graphics, placed on the world as the
// demo map service places the town, and writes them as GIF files.
#pragma once

#include <string>

#include "demo/DemoTown.h"

class DemoTileRenderer {
public:
    // Pixels a side of a tile.
    static constexpr int SIDE = 256;

    // Where the town's raster lies on the world, in arc minutes, as the map service describes it: raster point
    // (x, y) is at (originX + x * scaleX, originY + (rasterHeight - y) * scaleY).
    struct Placement {
        double originX = 0;
        double originY = 0;
        double scaleX = 1;
        double scaleY = 1;
        int rasterHeight = demo::DemoTown::SIZE;
    };

    // The colours (0xRRGGBB) a picture is drawn in: the land, parks, water, the railway, the roads' casing and each
    // road kind's body (footpath, street, avenue, ring road, motorway link, motorway).
    struct Palette {
        int land;
        int park;
        int water;
        int railway;
        int casing;
        int roads[6];
    };
    // The tiles' colours, and those of a picture taken from the air.
    static const Palette MAP_COLOURS;
    static const Palette AERIAL_COLOURS;

    // town and placement are kept by reference and copy; town must outlive the renderer. Images are made by the
    // installed image factory.
    DemoTileRenderer(const demo::DemoTown& town, const Placement& placement);

    // Whether tile (x, y) of zoom z covers any of the town.
    bool touches(int x, int y, int z) const;
    // The tile as a GIF file in MAP_COLOURS: land, then parks and water, the railway and the roads by kind, widths
    // following the zoom's metres per pixel. Empty when the image cannot be made.
    std::string render(int x, int y, int z) const;
    // The window from (west, south) to (east, north) (arc minutes) as a GIF file of width x height pixels drawn as
    // render draws a tile, in palette's colours. Empty when the image cannot be made.
    std::string renderWindow(double west, double south, double east, double north, int width, int height,
                             const Palette& palette) const;

private:
    const demo::DemoTown& town;
    Placement placement;
};
