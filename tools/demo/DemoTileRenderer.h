// Draws tiles of the demo town with the system's own bitmap graphics, placed on the world as the demo map service
// places the town, and writes them as GIF files.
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

    // town and placement are kept by reference and copy; town must outlive the renderer. Images are made by the
    // installed image factory.
    DemoTileRenderer(const demo::DemoTown& town, const Placement& placement);

    // Whether tile (x, y) of zoom z covers any of the town.
    bool touches(int x, int y, int z) const;
    // The tile as a GIF file: land, then parks and water, the railway and the roads by kind, widths following the
    // zoom's metres per pixel. Empty when the image cannot be made.
    std::string render(int x, int y, int z) const;

private:
    const demo::DemoTown& town;
    Placement placement;
};
