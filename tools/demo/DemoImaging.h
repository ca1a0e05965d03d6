// The image runtime of the demo programs that draw pictures: set up for as long as it lives.
#pragma once

#include "demo/DemoTileRenderer.h"

namespace mapservice {
class MapServiceScript;
}

class DemoImaging {
public:
    // A headless screen (pictures are drawn in memory, no window), the system and the toolkit started, the bitmap
    // image factory installed.
    DemoImaging();
    // All of it undone, in reverse.
    ~DemoImaging();

    // Where the demo map service puts the town, so that the pictures and the map agree.
    static DemoTileRenderer::Placement placementOf(const mapservice::MapServiceScript& service);

    DemoImaging(const DemoImaging&) = delete;
    DemoImaging& operator=(const DemoImaging&) = delete;
};
