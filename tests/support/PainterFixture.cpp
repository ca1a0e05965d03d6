// A painter property file of the tests' own and its symbol strips: the layers of a small town map with their
// colours, widths, zoom limits and symbols, and the map description whose layers carry the same numbers.
#include "PainterFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "mawt/Image.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Properties.h"
#include "mutil/MImageLib.h"

namespace paintertest {

namespace {

struct LayerLine {
    int number;
    std::string name;
    std::string maxMpp, minMpp;
    int symbol, flags, minPixels, minDetail;
    uint32_t colours[8];
    std::vector<int> widths;  // threshold, width, ...
};

// Colours by index: 0 outline or casing (and point label halo), 1 pen or body (point label text), 2 fill or centre
// line, 3 area label halo or thin body, 4 area label text or shield inner box, 5 line label halo or shield box,
// 6 line label and shield text, 7 arrows.
const std::vector<LayerLine>& lines()
{
    static const std::vector<LayerLine> table = {
        {PARKS, "Park", "-1", "0", 0, 2, 0, -1,
         {0x206020, 0x90D090, 0x90D090, 0xFFFFFF, 0x000060, 0, 0, 0}, {}},
        {WATER, "Water", "-1", "0", 0, 0, 0, -1,
         {0x80A0F0, 0x80A0F0, 0x80A0F0, 0xFFFFFF, 0x000040, 0, 0, 0}, {}},
        {MAIN_ROADS, "Main road", "-1", "0", 0, 6, 0, 2,
         {0x804000, 0xF0A030, 0xFFFF00, 0xF0A030, 0xFFFFFF, 0x0000C0, 0x000080, 0}, {50, 3, 20, 5, 10, 8}},
        {STREETS, "Street", "400", "0", 0, 2, 0, -1,
         {0x606060, 0xFFFFFF, 0xE0E0E0, 0xFFFFFF, 0, 0xFFFFFF, 0x000000, 0x0000FF}, {60, 2, 20, 4}},
        {ONE_WAY, "One-way street", "-1", "0", 0, 8, 0, -1,
         {0x404040, 0xC0C0FF, 0xA0A0E0, 0xC0C0FF, 0, 0, 0, 0xFF0000}, {100, 6}},
        {PATHS, "Footpath", "5", "0", 0, 0, 0, -1,
         {0x202020, 0x808080, 0x808080, 0x808080, 0, 0, 0, 0}, {5, 2}},
        {MOTORWAYS, "Motorway", "-1", "0", 7, 6, 0, -1,
         {0x400000, 0xC03030, 0xFFC0C0, 0xC03030, 0xFFFFFF, 0xC00000, 0xFFFFFF, 0}, {60, 3, 20, 6}},
        {SIGHTS, "Sight", "200", "0.5", 3, 2, 0, -1,
         {0xFFFFFF, 0x000000, 0, 0, 0, 0, 0, 0}, {}},
        {SHOPS, "Shop", "-1", "0", 0, 2, 0, -1,
         {0xFFFFFF, 0x300030, 0, 0, 0, 0, 0, 0}, {}},
    };
    return table;
}

std::string attributeLine(const LayerLine& l)
{
    std::ostringstream s;
    s << l.name << '|' << l.maxMpp << '|' << l.minMpp << '|' << l.symbol << '|' << l.flags << '|' << l.minPixels
      << '|' << l.minDetail << "|8";
    for (uint32_t c : l.colours)
        s << '|' << c;
    s << '|' << l.widths.size();
    for (int w : l.widths)
        s << '|' << w;
    s << "|Helvetica|0|10";
    return s.str();
}

const uint32_t PALETTE[10] = {0xC00000, 0x00A000, 0x0000C0, 0xC0C000, 0x00A0A0,
                              0x8000C0, 0xC06000, 0x404040, 0x008060, 0x600000};

}  // namespace

std::string painterPropertyText()
{
    std::string text = "# Painter of the town test map\nVersion=3\n";
    for (const LayerLine& l : lines())
        text += std::to_string(l.number) + "=" + attributeLine(l) + "\n";
    return text;
}

Properties* painterProperties()
{
    return loadProperties(painterPropertyText());
}

Properties* loadProperties(const std::string& text)
{
    Properties* p = new Properties();
    ByteArrayInputStream in(reinterpret_cast<const unsigned char*>(text.data()), (int)text.size(), false);
    Exception* err = nullptr;
    p->load(&in, err);
    delete err;
    return p;
}

uint32_t layerColour(int layerNumber, int index)
{
    for (const LayerLine& l : lines())
        if (l.number == layerNumber)
            return l.colours[index];
    return 0;
}

maptest::MapShape painterMapShape()
{
    using D = MGenericDescriptor;
    maptest::MapShape shape;
    shape.originX = 600;
    shape.originY = 3000;
    shape.scaleX = 0.0005;
    shape.scaleY = 0.0005;
    shape.layers = {{"parks", 10, 4, {D::STRING}, PARKS},
                    {"water", 10, 4, {D::STRING}, WATER},
                    {"main roads", 10, 2, {D::STRING, D::INT}, MAIN_ROADS},
                    {"streets", 10, 2, {D::STRING, D::INT}, STREETS},
                    {"one-way", 10, 2, {D::STRING, D::INT}, ONE_WAY},
                    {"paths", 10, 2, {D::STRING, D::INT}, PATHS},
                    {"motorways", 10, 2, {D::STRING, D::INT}, MOTORWAYS},
                    {"sights", 10, 1, {D::STRING}, SIGHTS},
                    {"shops", 10, 1, {D::STRING, D::INT}, SHOPS}};
    return shape;
}

uint32_t symbolColour(int set, int cell)
{
    return PALETTE[(cell + set) % 10];
}

namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs convert's drawing command with the image's path after it, once per test program for each command and file
// type (the path's extension chooses the format): the same command draws the same bytes, which later calls write
// again (convert takes a good part of a second each time, and fixtures draw their strips and logos for every test).
bool drawImage(const std::string& command, const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, std::string> drawn;
    std::lock_guard<std::mutex> held(lock);
    const size_t dot = path.find_last_of("./");
    const std::string key = command + " *" + (dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : "");
    auto it = drawn.find(key);
    if (it == drawn.end()) {
        if (std::system((command + " '" + path + "'").c_str()) != 0)
            return false;
        std::string bytes = readBytes(path);
        if (bytes.empty())
            return false;
        drawn.emplace(key, bytes);
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << it->second;
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string makeSymbolStrip(const std::string& dir, int set)
{
    std::string path = dir + "/symbols" + std::to_string(set) + ".gif";
    return writeSymbolStrip(path, set, 10) ? path : std::string();
}

bool writeLogo(const std::string& path, int width, int height, const std::vector<uint32_t>& colours)
{
    char colour[16];
    const int n = static_cast<int>(colours.size());
    std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:'#FF00FF'";
    for (int i = 0; i < n; i++) {
        std::snprintf(colour, sizeof colour, "#%06X", colours[i]);
        command += " -fill '" + std::string(colour) + "' -draw 'rectangle " + std::to_string(i * width / n) + ",0 " +
                   std::to_string((i + 1) * width / n - 1) + "," + std::to_string(height - 1) + "'";
    }
    command += " -fill '#FF00FF' -draw 'point " + std::to_string(width - 1) + "," + std::to_string(height - 1) + "'";
    return drawImage(command, path);
}

bool writeSymbolStrip(const std::string& path, int set, int cells)
{
    char colour[16];
    std::string command = "convert -size " + std::to_string(cells * SYMBOL_CELL) + "x" + std::to_string(SYMBOL_CELL) +
                          " xc:'#FF00FF'";
    for (int cell = 0; cell < cells; cell++) {
        std::snprintf(colour, sizeof colour, "#%06X", symbolColour(set, cell));
        int x = cell * SYMBOL_CELL;
        command += " -fill '" + std::string(colour) + "' -draw 'rectangle " + std::to_string(x) + ",0 " +
                   std::to_string(x + SYMBOL_SIZE - 1) + "," + std::to_string(SYMBOL_SIZE - 1) + "'";
    }
    return drawImage(command, path);
}

MImageLib* loadSymbolStrip(const std::string& path)
{
    std::string bytes = readBytes(path);
    Exception* err = nullptr;
    Image* image = Image::createImage(reinterpret_cast<const uint8_t*>(bytes.data()), (int)bytes.size(), 0, err);
    delete err;
    return image ? new MImageLib(image, 10, true) : nullptr;
}

}  // namespace paintertest
