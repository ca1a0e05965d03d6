// Pickable canvas objects and the map entry of a maplet: class ids, outlines, and what the entry owns.
#include "mapengine/CanvasTestSupport.h"

#include "mapengine/MapObjectClassIds.h"
#include "mapengine/PointBuffer.h"
#include "maplet/MapLayer.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/ObjectInfoProvider.h"
#include "maplet/ObjectPainter.h"
#include "mbase/String.h"

using namespace canvastest;

namespace {

// Checks a map layer by itself, then on a canvas, and finally the entry that ties a map to its
// event handler and text provider. The small stubs implement just enough of each interface to be
// instantiated, so their addresses and inherited defaults can be tested without a running maplet.
// Ownership runs through the tests: a layer copies its outline, an entry deletes its controller,
// and the map and both faces remain with the test. An entry is therefore destroyed before the map
// it refers to.
class SilentHandler : public ObjectPainter {
public:
    int handleObjectEvent(VLKObject*, int, int, int, bool, int, int) override { return 0; }
};

class FixedInfo : public ObjectInfoProvider {
public:
    void getObjectInfo(int, VLKObject*, String& text) override { text = u"info"; }
};

// Counts its own destruction, as a data controller the entry owns.
class CountedController : public Object {
public:
    explicit CountedController(int& gone) : gone(gone) {}
    ~CountedController() override { gone++; }
    // Held by reference so that the count can still be read once the controller is deleted; the
    // counter must outlive the object.
    int& gone;
};

class MapLayerTest : public CanvasRuntimeTest {};

TEST_F(MapLayerTest, AMapLayerAnswersOnlyItsOwnClassId)
{
    MapLayer layer;
    EXPECT_TRUE(layer.instanceof(OID_MAPLAYER));
    EXPECT_FALSE(layer.instanceof(OID_VLKOBJECT));
    EXPECT_FALSE(layer.instanceof(1));
}

TEST_F(MapLayerTest, AnObjectHandlerTakesNoKeysUnlessItSaysSo)
{
    SilentHandler handler;
    MapLayer layer;
    // SilentHandler overrides only the object event, so the key calls through this pointer reach
    // the inherited default, which answers 0.
    ObjectPainter* face = &handler;
    EXPECT_TRUE(face->instanceof(OID_OBJECTPAINTER));
    for (int eventId : {401, 402})
        EXPECT_EQ(0, face->handleKeyEvent(&layer, eventId, 1004, 0)) << eventId;
}

TEST_F(MapLayerTest, ANewMapLayerHasIdMinusOneAndNothingElse)
{
    MapLayer layer;
    EXPECT_EQ(layer.id, -1);
    EXPECT_EQ(layer.x, 0);
    EXPECT_EQ(layer.y, 0);
    EXPECT_EQ(layer.width, 0);
    EXPECT_EQ(layer.height, 0);
    EXPECT_EQ(layer.layer, nullptr);
    EXPECT_EQ(layer.painter, nullptr);
    EXPECT_EQ(layer.objectHandler, nullptr);
    EXPECT_EQ(layer.infoProvider, nullptr);
    EXPECT_EQ(layer.xs, nullptr);
    EXPECT_EQ(layer.ys, nullptr);
    EXPECT_EQ(layer.pointCount, 0);
    EXPECT_EQ(layer.ownerData, 0);
}

TEST_F(MapLayerTest, PointsAreCopiedAndReplacedAndTheEngineDecodesNoneOfThem)
{
    // The sanitizer's leak check sees that every replaced outline and the last one are freed.
    MapLayer layer;
    int xs[] = {10, 30, 30};
    int ys[] = {20, 20, 25};
    layer.setPoints(xs, ys, 3);
    // Changing the caller's array after the call must not show in the layer: its first x stays 10,
    // not 99.
    xs[0] = 99;
    ASSERT_EQ(layer.pointCount, 3);
    EXPECT_EQ(layer.xs[0], 10);
    EXPECT_EQ(layer.ys[2], 25);
    int xs2[] = {1, 2};
    int ys2[] = {3, 4};
    layer.setPoints(xs2, ys2, 2);
    EXPECT_EQ(layer.pointCount, 2);
    EXPECT_EQ(layer.xs[1], 2);
    EXPECT_EQ(layer.ys[0], 3);
    // Without a packed record the engine's own geometry reading finds nothing.
    PointBuffer buffer;
    EXPECT_EQ(layer.decodeGeometry(buffer), 0);
    // A null outline with count 0 clears the layer: both arrays return to null, as in a new layer.
    layer.setPoints(nullptr, nullptr, 0);
    EXPECT_EQ(layer.pointCount, 0);
    EXPECT_EQ(layer.xs, nullptr);
    EXPECT_EQ(layer.ys, nullptr);
}

TEST_F(MapLayerTest, ACloneIsAPlainMapObjectWithoutTheOutline)
{
    MapLayer layer;
    int xs[] = {5, 6};
    int ys[] = {7, 8};
    layer.setPoints(xs, ys, 2);
    // A value other than the initial -1, so that the check on the copy proves the id was carried
    // over.
    layer.id = -4;
    VLKObject* copy = layer.clone(nullptr);
    EXPECT_TRUE(copy->instanceof(OID_VLKOBJECT));
    EXPECT_FALSE(copy->instanceof(OID_MAPLAYER));
    EXPECT_EQ(copy->id, -4);
    PointBuffer buffer;
    EXPECT_EQ(copy->decodeGeometry(buffer), 0);
    delete copy;
}

TEST_F(MapLayerTest, ACanvasGivesAnAddedMapLayerANegativeId)
{
    MapCanvas c(nullptr);
    MapLayer first, second;
    int level = 3;
    c.addObject(&first, &level, 1);
    c.addObject(&second, &level, 1);
    EXPECT_LT(first.id, 0);
    EXPECT_LT(second.id, 0);
    EXPECT_NE(first.id, second.id);
    // Both layers are locals declared after the canvas and so are destroyed before it. Taking them
    // off here keeps the canvas from holding pointers to dead objects when its own destructor
    // runs.
    c.removeObjects(nullptr, true, nullptr);
}

TEST_F(MapLayerTest, ThePickFacesAnswerTheirClassIds)
{
    SilentHandler handler;
    FixedInfo info;
    EXPECT_TRUE(handler.instanceof(OID_OBJECTPAINTER));
    EXPECT_FALSE(handler.instanceof(OID_OBJECTINFOPROVIDER));
    EXPECT_TRUE(info.instanceof(OID_OBJECTINFOPROVIDER));
    EXPECT_FALSE(info.instanceof(OID_OBJECTPAINTER));
}

TEST_F(MapLayerTest, TheMapEntryKeepsItsFacesAndPassesForTheEnginesEntry)
{
    VLKPMap* own = makeMap();
    SilentHandler handler;
    FixedInfo info;
    int gone = 0;
    // The controller is handed over with no pointer kept; its end can be seen only through the
    // counter.
    MapletMapPainter* entry = new MapletMapPainter(own, nullptr, new CountedController(gone), &handler, &info);
    EXPECT_TRUE(entry->instanceof(OID_MAPLETMAPPAINTER));
    EXPECT_TRUE(entry->instanceof(OID_MAPPAINTERBASE));
    EXPECT_FALSE(entry->instanceof(OID_MAPLAYER));
    EXPECT_EQ(entry->map, own);
    EXPECT_EQ(entry->objectHandler, &handler);
    EXPECT_EQ(entry->infoProvider, &info);
    ASSERT_NE(entry->cursor, nullptr);
    ASSERT_NE(entry->layerFlags, nullptr);
    // The controller goes with the entry; the faces and the map stay their owners'.
    delete entry;
    EXPECT_EQ(gone, 1);
    // Reading the map after the entry is gone shows that the entry did not delete it, which is why
    // the test does so next.
    EXPECT_EQ(own->layerCount, 3);
    delete own;
}

TEST_F(MapLayerTest, TheMapEntryTakesNullFaces)
{
    VLKPMap* own = makeMap();
    {
        // The inner block ends the entry's life before the map is deleted below.
        MapletMapPainter entry(own, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(entry.objectHandler, nullptr);
        EXPECT_EQ(entry.infoProvider, nullptr);
    }
    delete own;
}

}  // namespace
