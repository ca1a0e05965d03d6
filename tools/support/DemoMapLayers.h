// The demo town as the scripted map service serves it: its description and one layer per kind of feature.
#pragma once

#include <vector>

#include "demo/DemoTown.h"
#include "support/MapServiceScript.h"

namespace mapservice {

// The layers in drawing order: "water", "parks", "railway", one line layer per road kind ("streets", "avenues",
// "ring road", "motorway", "motorway links", "footpaths"; an object's value is its speed in km/h, its label the
// road's name or the motorway's number), one point layer per group of places (value: the group's symbol) and
// "house numbers" (value: the house symbol, label: the number).
std::vector<ServedLayer> demoLayers(const demo::DemoTown& town);

// The dynamic map "demo_buses" (id 9) on the town's raster: one line layer "bus lines" (painter number 2600), a
// line along each avenue (value: its number, label "Bus " and the number).
ServedMap demoBusLines(const demo::DemoTown& town);

// Sets service's description to the demo map "demo_town" of the region "demo" (one raster unit a metre, the town
// around the first position of the client's simulated GPS receiver, near 50.5 degrees north), its layers to
// demoLayers and its dynamic maps to demoBusLines.
void serveDemoTown(MapServiceScript& service, const demo::DemoTown& town);

} // namespace mapservice
