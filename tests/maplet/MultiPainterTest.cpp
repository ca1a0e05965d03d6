// The layered painter without drawing: its attribute table from the painter file, the attributes of each map
// layer, visible layers and layer requests by zoom, objects' info texts, spacings and class tests.
#include "PainterTestSupport.h"

#include <climits>

#include "support/ByteStrings.h"

#include "mapengine/MapTransform.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "maplet/MapletClassIds.h"
#include "mapengine/MapViewClassIds.h"

using namespace paintertest;

namespace {

// The tests drive the painter directly: makePainterCanvas gets false for its start argument, then
// each test sets painter fields or hands in a view and reads back what the painter worked out. The
// painter takes its attribute table from the fixture's properties when it is built, so a changed
// painter file has to be in place before that call. Views and the cursor are plain pointers: a
// test deletes the views it asks for, while the fixture keeps one cursor for all object lookups.
class MultiPainterTest : public PainterRuntimeTest {
protected:
    // A copy of the canvas's view that reports metres per pixel m (all the painter reads of it here).
    MapTransform* viewAt(double m)
    {
        MapTransform* v = canvas->getMapView();
        v->metresPerPixel = m;
        return v;
    }
    // The first object of layer index in the map.
    VLKObject* firstOf(int layer)
    {
        // The cursor comes from the map, so makePainterCanvas must have run; later calls only
        // point the same cursor at another layer.
        if (!cursor)
            cursor = map->createCursor();
        cursor->init(map->layers[layer], nullptr, 0, 0);
        return cursor->next();
    }
    void TearDown() override
    {
        // The cursor goes first, because the base's TearDown deletes the map it was created from.
        delete cursor;
        PainterRuntimeTest::TearDown();
    }
    VLKObjectCursor* cursor = nullptr;
};

TEST_F(MultiPainterTest, TakesEveryLayerLineOfThePainterFile)
{
    makePainterCanvas(true, W, H, false);
    EXPECT_EQ(painter->attributesByNumber.size(), 9) << "\"Version\" and comments are no layers";
    Integer key(STREETS);
    auto* streets = static_cast<LayerAttributes*>(painter->attributesByNumber.get(&key));
    ASSERT_NE(streets, nullptr);
    EXPECT_TRUE(streets->name.equals(u"Street"));
    // The mask drops the top byte, leaving red, green and blue to compare.
    EXPECT_EQ(streets->colours[6].value & 0xFFFFFF, layerColour(STREETS, 6));
}

TEST_F(MultiPainterTest, EveryMapLayerGetsTheLineOfItsNumber)
{
    makePainterCanvas(true, W, H, false);
    // A mismatch must end the test here, as the loop below indexes the painter's attributes by map
    // layer.
    ASSERT_EQ(painter->layerAttributeCount, map->layerCount);
    // In the order of the map's layers: the position is the layer's index, the value its number in
    // the painter file.
    const int numbers[] = {PARKS, WATER, MAIN_ROADS, STREETS, ONE_WAY, PATHS, MOTORWAYS, SIGHTS, SHOPS};
    for (int i = 0; i < map->layerCount; i++)
        EXPECT_EQ(painter->layerAttributes[i]->layerNumber, numbers[i]) << i;
    EXPECT_EQ(logText().find("not assigned"), std::string::npos) << logText();
}

TEST_F(MultiPainterTest, ALayerWithoutALineIsLoggedAndNeverShown)
{
    // The file without the sights' line.
    std::string text = painterPropertyText();
    size_t at = text.find("305=");
    // The + 1 takes the line break too: for a line starting at 10 with its break at 16, 7
    // characters go and no blank line stays.
    text.erase(at, text.find('\n', at) - at + 1);
    delete properties;
    // This must precede makePainterCanvas, which hands the pointer to the painter; TearDown
    // deletes the replacement after the painter.
    properties = loadProperties(text);
    makePainterCanvas(true, W, H, false);
    EXPECT_EQ(painter->layerAttributes[I_SIGHTS], &painter->defaultAttributes);
    EXPECT_NE(logText().find("MultiPainter::initialize() actual layer attributes not assigned ! actLayer: sights, 305"),
              std::string::npos)
        << logText();
    // At 12 metres per pixel the sights do show when they have their line, so the 0 below comes
    // from the missing line and not from the zoom.
    MapTransform* v = viewAt(12);
    unsigned char flags[9];
    painter->getVisibleLayers(v, flags);
    EXPECT_EQ(flags[I_SIGHTS], 0);
    EXPECT_EQ(flags[I_STREETS], 1);
    delete v;
}

TEST_F(MultiPainterTest, VisibleLayersFollowTheZoom)
{
    makePainterCanvas(true, W, H, false);
    // Going outwards one layer drops out per step: paths between 2 and 12, sights between 12 and
    // 300, streets between 300 and 500. Parks stay throughout.
    const struct {
        double m;
        bool paths, sights, streets;
    } rows[] = {{2, true, true, true}, {12, false, true, true}, {300, false, false, true}, {500, false, false, false}};
    for (const auto& row : rows) {
        MapTransform* v = viewAt(row.m);
        unsigned char flags[9];
        painter->getVisibleLayers(v, flags);
        EXPECT_EQ(flags[I_PATHS], row.paths) << row.m;
        EXPECT_EQ(flags[I_SIGHTS], row.sights) << row.m;
        EXPECT_EQ(flags[I_STREETS], row.streets) << row.m;
        EXPECT_EQ(flags[I_PARKS], 1) << row.m;
        delete v;
    }
}

TEST_F(MultiPainterTest, LayerRequestGivesLeastSizesAndDetail)
{
    makePainterCanvas(true, W, H, false);
    MapTransform* v = viewAt(12);
    int detail = v->getDetailLevel();
    unsigned char flags[9];
    int minPixels[9], minDetail[9];
    EXPECT_TRUE(painter->getLayerRequest(v, flags, minPixels, minDetail));
    EXPECT_EQ(flags[I_PATHS], 0);
    EXPECT_EQ(minPixels[I_MAIN_ROADS], 0);
    // The larger of the view's detail and 2: a view detail of 1 gives 2, one of 5 gives 5.
    EXPECT_EQ(minDetail[I_MAIN_ROADS], detail > 2 ? detail : 2) << "main roads ask at least detail 2";
    EXPECT_EQ(minDetail[I_STREETS], 0) << "-1 asks for no detail";
    delete v;
    // Zoomed out beyond every limit but the open ones.
    painter->attributesOf(map->layers[I_PARKS])->styleFlags |= LayerAttributes::HIDDEN;
    // Paths, sights and streets need no flag, since their zoom limits already hide them at 500.
    // The |= keeps the layer's other style bits.
    painter->attributesOf(map->layers[I_WATER])->styleFlags |= LayerAttributes::HIDDEN;
    painter->attributesOf(map->layers[I_MAIN_ROADS])->styleFlags |= LayerAttributes::HIDDEN;
    painter->attributesOf(map->layers[I_ONE_WAY])->styleFlags |= LayerAttributes::HIDDEN;
    painter->attributesOf(map->layers[I_MOTORWAYS])->styleFlags |= LayerAttributes::HIDDEN;
    painter->attributesOf(map->layers[I_SHOPS])->styleFlags |= LayerAttributes::HIDDEN;
    v = viewAt(1000);
    // With no layer left to ask for, the request itself answers false.
    EXPECT_FALSE(painter->getLayerRequest(v, flags, minPixels, minDetail));
    delete v;
}

TEST_F(MultiPainterTest, InfoTextsByMode)
{
    makePainterCanvas(true, W, H, false);
    addArea(map, I_PARKS, 1, {{100, 100}, {200, 100}, {200, 200}, {100, 100}}, "Rose Garden|Old Town");
    addArea(map, I_WATER, 2, {{300, 100}, {400, 100}, {400, 200}, {300, 100}}, "");
    // Mode 1 turns the bar into a line break and appends the layer's name in brackets; modes 0 and
    // 2 keep the part before the bar. Without an object name, modes 0 and 1 fall back to the
    // layer's name unless it is hidden, and mode 2 gives nothing.
    const struct {
        int layer, mode;
        bool hide;
        const char16_t* text;
    } rows[] = {
        {I_PARKS, 1, false, u"Rose Garden\nOld Town (Park)"},
        {I_PARKS, 1, true, u"Rose Garden\nOld Town"},
        {I_PARKS, 0, false, u"Rose Garden"},
        {I_PARKS, 2, false, u"Rose Garden"},
        {I_WATER, 1, false, u"Water"},
        {I_WATER, 1, true, u""},
        {I_WATER, 0, false, u"Water"},
        {I_WATER, 0, true, u""},
        {I_WATER, 2, false, u""},
    };
    // One string serves all rows, so an empty result also proves that the text of the row before
    // was cleared.
    String text;
    for (const auto& row : rows) {
        painter->hideLayerNames = row.hide;
        painter->getObjectInfo(row.mode, firstOf(row.layer), text);
        EXPECT_TRUE(text.equals(row.text)) << narrow(text) << " / " << row.layer << " mode " << row.mode << " hide " << row.hide;
    }
}

TEST_F(MultiPainterTest, HighResolutionDoublesTheSpacings)
{
    makePainterCanvas(true, W, H, false);
    const int normal[6] = {1, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(painter->spacing[i], normal[i]);
    painter->setHiRes(true);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(painter->spacing[i], 2 * normal[i]);
    // Switching back must restore the exact values, 5 to 10 to 5, with no doubling left over.
    painter->setHiRes(false);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(painter->spacing[i], normal[i]);
}

TEST_F(MultiPainterTest, AnswersItsClassesAndTheDefaults)
{
    makePainterCanvas(true, W, H, false);
    EXPECT_TRUE(painter->instanceof(OID_MULTIPAINTER));
    EXPECT_TRUE(painter->instanceof(OID_LAYERPAINTER));
    EXPECT_TRUE(painter->instanceof(OID_MAPEVENTLISTENER));
    EXPECT_FALSE(painter->instanceof(OID_SESSIONHOLDER));
    // Asked through this base, the painter must still answer for its full class.
    ObjectInfoProvider* face = painter;
    EXPECT_TRUE(face->instanceof(OID_OBJECTINFOPROVIDER));
    EXPECT_TRUE(face->instanceof(OID_MULTIPAINTER));
    EXPECT_EQ(painter->antiAliasing, 1);
    EXPECT_EQ(painter->quickSkipFlags, 43);
    // Starting at 7 shows that the zeros are written even though the call answers false.
    int dx = 7, dy = 7;
    EXPECT_FALSE(painter->getDisplacement(5, dx, dy));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

// Symbol numbers outside 0 to 9999 name no set.
TEST_F(MultiPainterTest, SymbolNumbersOutsideTheSetsNameNoStrip)
{
    makePainterCanvas(true, W, H, false);
    EXPECT_EQ(painter->symbolSet(3), strips[0]);
    EXPECT_EQ(painter->symbolSet(19), strips[1]);
    EXPECT_EQ(painter->symbolSet(25), nullptr);
    // Division by ten truncates towards zero in C++, so on its own it would put -1 into set 0;
    // negative numbers need their own check.
    for (int n : {10000, 10009, 123456, -1, -10, INT_MIN, INT_MAX})
        EXPECT_EQ(painter->symbolSet(n), nullptr) << n;
}

// Over the points of the last projection: runs of points inside the screen whose segments turn by at most 360
// of 4096 from the run's first; the steepest (by its rise) wins.
TEST_F(MultiPainterTest, TheStraightStretchIsTheSteepestRun)
{
    makePainterCanvas(true, W, H, false);
    painter->screenRect.setBounds(0, 0, 100, 100);
    // Fills the buffer whose address the painter received in makePainterCanvas, standing in for a
    // projection.
    auto set = [&](std::vector<std::pair<int, int>> pts) {
        points.ensureCapacity((int)pts.size(), false);
        for (size_t i = 0; i < pts.size(); i++) {
            points.x[i] = pts[i].first;
            points.y[i] = pts[i].second;
        }
        points.count = (int)pts.size();
    };
    Point out(-1, -1);
    set({{10, 10}});
    // A single point has no segment, so out keeps its -1.
    painter->findStraightStretch(out);
    EXPECT_EQ(out.x, -1);
    set({{10, 10}, {90, 90}});
    painter->findStraightStretch(out);
    // The result is a pair of point indices, first and last of the run, not a screen position.
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 1);
    // 0-2 goes down 40 nearly straight, 2-4 sideways, 4-5 down 36.
    set({{10, 10}, {10, 30}, {12, 50}, {40, 52}, {70, 54}, {70, 90}});
    // The second segment turns about 65 units from the first and stays in the run; the third turns
    // about 980 and ends it. The rises are 40, 4 and 36, so 0-2 wins.
    painter->findStraightStretch(out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 2);
    // A first point off the screen is passed over.
    set({{150, 10}, {40, 10}, {40, 20}, {70, 25}, {70, 95}});
    painter->findStraightStretch(out);
    // Indices still count the skipped point. The run 3-4 rises 70, against 10 for 1-2 and 5 for
    // 2-3.
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, 4);
}

}  // namespace
