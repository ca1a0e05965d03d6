// test-labels: threads
// The client's map painter: each layer's attributes scaled for the screen's density (a table by dots per inch),
// records scaled once however often the map's layers are assigned, label fonts and spacings, and tiles-only
// hiding the whole vector map.
#include "maplet/PainterTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "mapengine/MapTransform.h"
#include "maplet/LayerAttributes.h"
#include "peloxmc/MMCMultiPainter.h"

using namespace paintertest;

namespace {

constexpr uint32_t BACKGROUND = 0xC8C8D2;
// The street line of the tests: upper limit 1000, lower limit 2, width steps (5, 3) and (1, 2), font size 12.
const char* const STREET_LINE = "Street|1000.0|2.0|0|2|0|-1|8|6316128|16777215|14737632|16777215|0|16777215|0|255|"
                                "4|5|3|1|2|Helvetica|0|12";

class MMCMultiPainterTest : public PainterRuntimeTest {
protected:
    // The fixture's painter file with the street line above, the painter at dotsPerInch on a new town map on a
    // canvas (not started).
    void makeScaledPainter(int dotsPerInch)
    {
        std::string text = painterPropertyText();
        std::string key = "\n" + std::to_string(STREETS) + "=";
        size_t at = text.find(key) + key.size();
        text.replace(at, text.find('\n', at) - at, STREET_LINE);
        delete properties;
        properties = loadProperties(text);
        map = makePainterMap();
        MMCMultiPainter::Factors f = MMCMultiPainter::factorsFor(dotsPerInch);
        scaled = new MMCMultiPainter(nullptr, properties, String(u"symbols"), &points, f.range, f.first, f.second,
                                     f.font);
        painter = scaled;
        painter->symbolSets[0] = strips[0];
        painter->symbolSets[1] = strips[1];
        attachCanvas(painter, W, H, false);
    }
    LayerAttributes* street() { return painter->layerAttributes[I_STREETS]; }
    std::vector<int> steps(const LayerAttributes* a)
    {
        return std::vector<int>(a->widthSteps, a->widthSteps + a->widthStepCount);
    }
    std::vector<int> spacing() { return std::vector<int>(painter->spacing, painter->spacing + 6); }

    MMCMultiPainter* scaled = nullptr;
};

TEST_F(MMCMultiPainterTest, AttributesAreScaledForTheScreensDotsPerInch)
{
    const struct Row {
        int dpi;
        double upper, lower;
        std::vector<int> steps;
        int fontSize;
        int labelFontSize;
        std::vector<int> spacing;
    } rows[] = {
        {96, 1000.0, 2.0, {5, 3, 1, 2}, 12, 10, {1, 1, 2, 3, 4, 5}},
        // Threshold 5 halves to 2, width 3 doubles to 6 and keeps its lowest bit (7), threshold 1 stays at 1.
        {192, 500.0, 1.0, {2, 7, 1, 4}, 24, 20, {2, 2, 4, 6, 8, 10}},
        // Not dense enough for larger fonts or doubled spacings.
        {120, 800.0, 1.6, {4, 3, 1, 2}, 12, 10, {1, 1, 2, 3, 4, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dpi);
        makeScaledPainter(row.dpi);
        LayerAttributes* a = street();
        EXPECT_EQ(row.upper, a->maxMetresPerPixel);
        EXPECT_DOUBLE_EQ(row.lower, a->minMetresPerPixel);
        EXPECT_EQ(row.steps, steps(a));
        EXPECT_EQ(row.fontSize, a->font.getSize());
        EXPECT_EQ(0, a->font.getStyle());
        EXPECT_EQ(row.labelFontSize, painter->normalFont.getSize());
        EXPECT_EQ(row.labelFontSize, painter->quickFont.getSize());
        EXPECT_EQ(row.spacing, spacing());
        dropPainterCanvas();
    }
}

TEST_F(MMCMultiPainterTest, AtTheReferenceDensityEveryLayerKeepsItsLine)
{
    makePainterCanvas(true, W, H, false);
    std::vector<std::vector<int>> plainSteps;
    std::vector<double> plainLimits;
    std::vector<int> plainFonts;
    for (int i = 0; i < map->layerCount; i++) {
        LayerAttributes* a = painter->layerAttributes[i];
        plainSteps.push_back(steps(a));
        plainLimits.push_back(a->maxMetresPerPixel);
        plainLimits.push_back(a->minMetresPerPixel);
        plainFonts.push_back(a->font.getSize());
    }
    dropPainterCanvas();
    map = makePainterMap();
    painter = new MMCMultiPainter(nullptr, properties, String(u"symbols"), &points, 1.0, 1.0, 1.0, 1.0);
    attachCanvas(painter, W, H, false);
    for (int i = 0; i < map->layerCount; i++) {
        LayerAttributes* a = painter->layerAttributes[i];
        EXPECT_EQ(plainSteps[i], steps(a)) << i;
        EXPECT_EQ(plainLimits[2 * i], a->maxMetresPerPixel) << i;
        EXPECT_EQ(plainLimits[2 * i + 1], a->minMetresPerPixel) << i;
        EXPECT_EQ(plainFonts[i], a->font.getSize()) << i;
    }
}

// The layers of a map are assigned again when the map is described anew; a record scaled on every assignment
// would grow each time (width 7, then 15).
TEST_F(MMCMultiPainterTest, ARecordIsScaledOnceHoweverOftenTheLayersAreAssigned)
{
    makeScaledPainter(192);
    painter->initialize(map);
    painter->initialize(map);
    EXPECT_EQ(std::vector<int>({2, 7, 1, 4}), steps(street()));
    EXPECT_EQ(500.0, street()->maxMetresPerPixel);
    EXPECT_EQ(24, street()->font.getSize());
}

TEST_F(MMCMultiPainterTest, ARecordSharedByTwoLayersIsScaledOnce)
{
    // The one-way layer drawn by the street line too.
    maptest::MapShape shape = painterMapShape();
    shape.layers[I_ONE_WAY].number = STREETS;
    std::string text = painterPropertyText();
    std::string key = "\n" + std::to_string(STREETS) + "=";
    size_t at = text.find(key) + key.size();
    text.replace(at, text.find('\n', at) - at, STREET_LINE);
    delete properties;
    properties = loadProperties(text);
    map = canvastest::mapOf(shape);
    MMCMultiPainter::Factors f = MMCMultiPainter::factorsFor(192);
    painter = new MMCMultiPainter(nullptr, properties, String(u"symbols"), &points, f.range, f.first, f.second, f.font);
    attachCanvas(painter, W, H, false);
    ASSERT_EQ(painter->layerAttributes[I_STREETS], painter->layerAttributes[I_ONE_WAY]);
    EXPECT_EQ(std::vector<int>({2, 7, 1, 4}), steps(street()));
}

TEST_F(MMCMultiPainterTest, TheFactorsFollowTheDotsPerInch)
{
    const struct {
        int dpi;
        double range, first, second, font;
    } rows[] = {{96, 1.0, 1.0, 1.0, 1.0}, {192, 0.5, 0.5, 2.0, 2.0}, {120, 0.8, 0.8, 1.25, 1.0}, {144, 2.0 / 3, 2.0 / 3, 1.5, 2.0}};
    for (const auto& row : rows) {
        MMCMultiPainter::Factors f = MMCMultiPainter::factorsFor(row.dpi);
        EXPECT_DOUBLE_EQ(row.range, f.range) << row.dpi;
        EXPECT_DOUBLE_EQ(row.first, f.first) << row.dpi;
        EXPECT_DOUBLE_EQ(row.second, f.second) << row.dpi;
        EXPECT_DOUBLE_EQ(row.font, f.font) << row.dpi;
    }
}

TEST_F(MMCMultiPainterTest, TilesOnlyHidesEveryLayerAndOffLetsTheZoomDecide)
{
    makeScaledPainter(96);
    MapTransform* v = canvas->getMapView();
    v->metresPerPixel = 12;
    unsigned char flags[9];
    scaled->setTilesOnly(true);
    std::fill(flags, flags + 9, 7);
    painter->getVisibleLayers(v, flags);
    EXPECT_EQ(std::vector<unsigned char>(9, 0), std::vector<unsigned char>(flags, flags + 9));
    int minPixels[9], minDetail[9];
    EXPECT_FALSE(painter->getLayerRequest(v, flags, minPixels, minDetail)) << "nothing is asked for either";
    scaled->setTilesOnly(false);
    painter->getVisibleLayers(v, flags);
    EXPECT_EQ(1, flags[I_PARKS]);
    EXPECT_EQ(1, flags[I_STREETS]);
    EXPECT_EQ(0, flags[I_PATHS]) << "below its zoom";
    delete v;
}

TEST_F(MMCMultiPainterTest, ADrawnFrameShowsTheAreaOnlyWhileTilesOnlyIsOff)
{
    makeScaledPainter(96);
    addArea(map, I_PARKS, 1, {{1200, 1200}, {2000, 1250}, {1900, 1900}, {1250, 1850}, {1200, 1200}}, "Rose Garden");
    canvas->start();
    auto frame = [&] {
        return showView([](MapTransform* v) {
            v->setCenter(2048, 2048);
            v->zoomToSize(3000, 4000);
        });
    };
    ASSERT_EQ(0, frame());
    savePng("town-vector.png");
    // Inside the park, away from its label.
    auto park = screenOf(1400, 1400);
    EXPECT_EQ(layerColour(PARKS, 2), px(park.first, park.second));
    scaled->setTilesOnly(true);
    ASSERT_EQ(0, redraw());
    savePng("town-tiles-only.png");
    EXPECT_EQ(BACKGROUND, px(park.first, park.second));
    scaled->setTilesOnly(false);
    ASSERT_EQ(0, redraw());
    EXPECT_EQ(layerColour(PARKS, 2), px(park.first, park.second));
}

// The service describes the map anew with fewer layers while tiles-only is on: the layer request, with its arrays
// sized for the map's layers as they are now (as the data controller sizes them), is answered for those layers.
TEST_F(MMCMultiPainterTest, TilesOnlyFollowsAMapDescribedAnewWithFewerLayers)
{
    makeScaledPainter(96);
    scaled->setTilesOnly(true);
    maptest::MapShape shape = painterMapShape();
    shape.layers.resize(2);
    ASSERT_TRUE(maptest::readShape(map, shape));
    ASSERT_EQ(2, map->layerCount);
    std::unique_ptr<MapTransform> v(canvas->getMapView());
    std::vector<unsigned char> flags(2, 7);
    std::vector<int> minPixels(2, -1), minDetail(2, -1);
    map->mapLock.lock();
    const bool wanted = painter->getLayerRequest(v.get(), flags.data(), minPixels.data(), minDetail.data());
    map->mapLock.unlock();
    EXPECT_FALSE(wanted);
    EXPECT_EQ(std::vector<unsigned char>(2, 0), flags);
    EXPECT_EQ(2, painter->layerAttributeCount) << "the attributes follow the map's layers";
}

}  // namespace
