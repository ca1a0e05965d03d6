// Shared set-up of the layered painter tests: the town map of the painter fixture with objects of every layer,
// the painter built from the fixture's property text, its symbol strips made by convert, and a running canvas.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <utility>
#include <vector>

#include "mapengine/CanvasTestSupport.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MultiPainter.h"
#include "mawt/Image.h"
#include "mbase/Properties.h"
#include "mutil/MImageLib.h"
#include "support/PainterFixture.h"

namespace paintertest {

using Points = std::vector<std::pair<int, int>>;

inline VLKPMap* makePainterMap()
{
    return canvastest::mapOf(painterMapShape());
}

inline void addRecord(VLKPMap* map, int layer, const std::string& record)
{
    maptest::Lists lists({record}, {});
    map->updateLayer(lists.lists, layer);
}

inline std::string nameAttribute(const std::string& name)
{
    std::string a;
    maptest::putString(a, name);
    return a;
}

inline std::string nameAndInt(const std::string& name, int value)
{
    std::string a = nameAttribute(name);
    maptest::put32(a, value);
    return a;
}

inline void addArea(VLKPMap* map, int layer, int id, const Points& ring, const std::string& name)
{
    addRecord(map, layer, maptest::lineRecord(id, ring, nameAttribute(name)));
}

inline void addLine(VLKPMap* map, int layer, int id, const Points& line, const std::string& name, int oneWay = 0)
{
    addRecord(map, layer, maptest::lineRecord(id, line, nameAndInt(name, oneWay)));
}

inline void addSight(VLKPMap* map, int id, int x, int y, const std::string& name)
{
    addRecord(map, I_SIGHTS, maptest::pointRecord(id, x, y, nameAttribute(name)));
}

inline void addShop(VLKPMap* map, int id, int x, int y, const std::string& name, int symbol)
{
    addRecord(map, I_SHOPS, maptest::pointRecord(id, x, y, nameAndInt(name, symbol)));
}

// The canvas runtime with the fixture's painter on the town map; symbol sets 0 and 1 made at set-up.
class PainterRuntimeTest : public canvastest::CanvasRuntimeTest {
protected:
    void SetUp() override
    {
        CanvasRuntimeTest::SetUp();
        properties = painterProperties();
        for (int set = 0; set < 2; set++) {
            std::string path = makeSymbolStrip(root.path(), set);
            ASSERT_FALSE(path.empty()) << "convert could not make symbol strip " << set;
            strips[set] = loadSymbolStrip(path);
            ASSERT_NE(strips[set], nullptr);
        }
    }
    void TearDown() override
    {
        dropPainterCanvas();
        for (MImageLib* s : strips)
            delete s;
        delete properties;
        CanvasRuntimeTest::TearDown();
    }
    // The painter (symbol sets 0 and 1 in place unless told otherwise) on a new town map on a canvas of w x h.
    void makePainterCanvas(bool withSymbols = true, int w = W, int h = H, bool start = true)
    {
        map = makePainterMap();
        painter = new MultiPainter(nullptr, properties, String(u"symbols"), &points);
        if (withSymbols) {
            painter->symbolSets[0] = strips[0];
            painter->symbolSets[1] = strips[1];
        }
        attachCanvas(painter, w, h, start);
    }
    // Deletes the canvas, its entry, the painter and the map.
    void dropPainterCanvas()
    {
        dropCanvas();
        delete painter;
        painter = nullptr;
        delete map;
        map = nullptr;
    }

    // The canvas pixel at (x, y) as 0xRRGGBB.
    uint32_t px(int x, int y) { return (uint32_t)canvas->image->getPixel(x, y) & 0xFFFFFF; }
    // Where the last drawn view shows the map point (x, y).
    std::pair<int, int> screenOf(int x, int y)
    {
        int sx = 0, sy = 0;
        canvas->lastView->mapToScreen(x, y, 0, sx, sy);
        return {sx, sy};
    }
    // Writes the canvas image as a PNG under the build folder ("frames/maplet/<name>"), for a look by eye.
    void savePng(const std::string& name)
    {
        int w = canvas->width, h = canvas->height;
        std::vector<uint8_t> bytes;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t p = px(x, y);
                bytes.push_back(p >> 16 & 255);
                bytes.push_back(p >> 8 & 255);
                bytes.push_back(p & 255);
            }
        std::string dir = std::string(OSTREL_BINARY_DIR) + "/frames/maplet";
        ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = w;
        image.height = h;
        image.format = PNG_FORMAT_RGB;
        ASSERT_TRUE(png_image_write_to_file(&image, (dir + "/" + name).c_str(), 0, bytes.data(), 0, nullptr));
    }

    Properties* properties = nullptr;
    MImageLib* strips[2] = {nullptr, nullptr};
    MultiPainter* painter = nullptr;
    PointBuffer points;
};

}  // namespace paintertest
