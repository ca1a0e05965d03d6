// A painter property file of the tests' own and its symbol strips: the layers of a small town map with their
// colours, widths, zoom limits and symbols, and the map description whose layers carry the same numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../mapengine/MapTestData.h"

class MImageLib;
class Properties;

namespace paintertest {

// Layer numbers of the painter file (the first digit after the hundreds or thousands is the kind: 1 areas,
// 2 lines, anything else points).
enum LayerNumber : int {
    PARKS = 1100,     // areas, labelled, dark outline
    WATER = 1200,     // areas, one colour, no outline
    MAIN_ROADS = 2100, // lines, casing, body and centre line, shields in text boxes
    STREETS = 2200,   // lines, labelled along the line
    ONE_WAY = 2300,   // lines with direction arrows
    PATHS = 2400,     // lines shown only below 5 metres per pixel
    MOTORWAYS = 2500, // lines, shields on symbol 7
    SIGHTS = 305,     // points (kind 3), symbol 3, shown between 0.5 and 200 metres per pixel
    SHOPS = 45,       // points (kind 0), a symbol per object in attribute 1
};

// Layer indices of painterMapShape, in map order.
enum LayerIndex : int { I_PARKS, I_WATER, I_MAIN_ROADS, I_STREETS, I_ONE_WAY, I_PATHS, I_MOTORWAYS, I_SIGHTS, I_SHOPS };

constexpr int SYMBOL_CELL = 16;   // cells are 16 x 16 pixels
constexpr int SYMBOL_SIZE = 12;   // each symbol a 12 x 12 square at the cell's top-left corner
constexpr uint32_t SYMBOL_KEY = 0xFF00FF;

// "Version=3" and one attribute line per layer (key: the layer number).
std::string painterPropertyText();
// The text loaded into a new table, as the panel loads the file.
Properties* painterProperties();
// Any property text loaded into a new table.
Properties* loadProperties(const std::string& text);
// The colour (0xRRGGBB) that a layer's line gives as colour index.
uint32_t layerColour(int layerNumber, int index);

// The map description whose layers carry the painter's numbers (4096 x 4096 raster near 50 degrees north, about
// 12 metres per pixel when fitted into 240 x 320). Areas have a name; lines a name and a one-way flag; sights a
// name; shops a name and a symbol number.
maptest::MapShape painterMapShape();

// The fill colour (0xRRGGBB) of symbol cell 0 to 9 of strip set: the same ten colours for every set, shifted by set.
uint32_t symbolColour(int set, int cell);
// Writes strip set (ten cells side by side on the key colour, as a GIF) into dir with ImageMagick's convert;
// answers the file's path, or "" when convert failed.
std::string makeSymbolStrip(const std::string& dir, int set);
// Writes a strip of cells cells of set (as makeSymbolStrip draws them) to path; false when convert failed.
bool writeSymbolStrip(const std::string& path, int set, int cells);
// Writes a width x height logo to path in equal vertical bands of the colours, left to right, with the
// bottom-right pixel in the key colour; false when convert failed.
bool writeLogo(const std::string& path, int width, int height, const std::vector<uint32_t>& colours);
// The strip at path as an image strip of ten cells with a transparent corner; null when it does not decode.
MImageLib* loadSymbolStrip(const std::string& path);

}  // namespace paintertest
