// test-labels: threads
// Symbol strips reach the layered painter through the maplet: the first draw asks for the strip and leaves the
// symbols out, the application loads it in the background, and the repaint that follows draws them; a strip
// that does not exist is asked for once and its symbols stay out.
#include "MapletFixture.h"

#include "PainterTestSupport.h"

#include <chrono>

#include "mapengine/MapPainterBase.h"
#include "mawt/Image.h"

using namespace mapletfixture;

namespace {

class MultiPainterSymbolsTest : public MapletTest {
protected:
    void SetUp() override
    {
        MapletTest::SetUp();
        ASSERT_FALSE(paintertest::makeSymbolStrip(root.file("app"), 0).empty());
        properties = paintertest::painterProperties();
        map = paintertest::makePainterMap();
        paintertest::addSight(map, 20, 2600, 1500, "Castle");
        paintertest::addShop(map, 21, 1500, 2800, "Baker", 55);
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        // The maplet deletes what hangs on the canvas as its repaint listener.
        draws = new EventLog;
        canvas->repaintListener = draws;
        maplet = new Maplet(canvas, panel, &canvasArea, app);
        painter = new MultiPainter(maplet, properties, String(u"symbols"), &points);
        entry = new MapPainterBase(map, painter, nullptr);
        canvas->addMap(entry);
        // The maplet owns them from here on: it deletes the canvas, the entry, the map and the painter.
        maplet->map = map;
        maplet->painter = painter;
        canvas->start();
    }
    void TearDown() override
    {
        MapletTest::TearDown();
        delete properties;
    }
    uint32_t castlePixel()
    {
        canvas->lock.lock();
        int x = 0, y = 0;
        canvas->lastView->mapToScreen(2600, 1500, 0, x, y);
        uint32_t p = (uint32_t)canvas->image->getPixel(x, y) & 0xFFFFFF;
        canvas->lock.unlock();
        return p;
    }
    // Waits for draws until the castle's symbol shows; false when none came within 20 s.
    bool waitForSymbol()
    {
        std::unique_lock<std::mutex> hold(draws->mutex);
        return draws->changed.wait_for(hold, std::chrono::seconds(20), [&] {
            hold.unlock();
            bool shown = castlePixel() == paintertest::symbolColour(0, 3);
            hold.lock();
            return shown;
        });
    }

    Properties* properties = nullptr;
    MultiPainter* painter = nullptr;
    MapPainterBase* entry = nullptr;
    PointBuffer points;
    EventLog* draws = nullptr;
};

TEST_F(MultiPainterSymbolsTest, TheStripArrivesThroughTheMapletAndIsDrawn)
{
    MapTransform* v = canvas->getMapView();
    v->setCenter(2048, 2048);
    v->zoomToSize(3000, 4000);
    show(v);
    ASSERT_TRUE(waitForSymbol()) << "the castle's symbol after the strip arrived";
    EXPECT_EQ(painter->symbolSets[0] != nullptr, true);
    // Set 5 names no file: asked for once, its shop never drawn.
    MapTransform* again = canvas->getMapView();
    show(again);
    EXPECT_EQ(painter->symbolSets[5], nullptr);
    EXPECT_EQ(app->calls, 2) << "one request for each set";
    canvas->lock.lock();
    int x = 0, y = 0;
    canvas->lastView->mapToScreen(1500, 2800, 0, x, y);
    uint32_t shop = (uint32_t)canvas->image->getPixel(x, y) & 0xFFFFFF;
    canvas->lock.unlock();
    EXPECT_EQ(shop, 0xC8C8D2u) << "no symbol where set 5 is missing";
}

// The maplet goes while its canvas's thread is held in a draw: the painter, kept for the thread, must not ask the
// gone maplet for its strips when the thread draws on.
TEST_F(MultiPainterSymbolsTest, APainterKeptForAStuckCanvasNoLongerAsksTheGoneMaplet)
{
    // A second map whose painter holds the thread in its next draw, before the symbols are asked for.
    Gate gate;
    gate.close();
    PickPainter gated;
    gated.gate = &gate;
    VLKPMap* second = makeMap();
    MapPainterBase* secondEntry = new MapPainterBase(second, &gated, nullptr);
    canvas->addMap(secondEntry);
    MapTransform* v = canvas->getMapView();
    v->setCenter(2048, 2048);
    v->zoomToSize(3000, 4000);
    canvas->setMapView(v, nullptr, nullptr);
    ASSERT_TRUE(gate.waitArrived(1));
    ASSERT_EQ(painter->symbolSets[0], nullptr);
    deleteMapletWhileTheClockRuns();
    ASSERT_NE(logText().find("can't shutdown canvas"), std::string::npos);
    // What the thread does next, here on the test's thread: under ASan a call into the gone maplet is a use after
    // free.
    EXPECT_EQ(painter->symbolSet(3), nullptr);
    gate.release();
    ASSERT_TRUE(canvas->join(-1));
    EXPECT_EQ(app->calls, 0);
    // Everything the maplet kept for the thread goes now.
    delete canvas;
    delete draws;
    delete entry;
    delete secondEntry;
    delete painter;
    delete map;
    delete second;
}

}  // namespace
