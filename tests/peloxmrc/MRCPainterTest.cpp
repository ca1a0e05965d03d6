// test-labels: threads
// The painter of declared objects on the map panel's canvas, on the headless screen: a polygon's interior, a
// line's stroke and its offset line, an icon's hot spot at its position, icons along a line, a label box, icons over
// lines, nothing outside the canvas; stylus taps on icons reach the component's event handler; commands, replays
// and paints at once. OSTREL_MRC_PNG=<path> keeps the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "peloxmrc/MRCEventHandler.h"
#include "peloxmrc/MRCLabel.h"
#include "peloxmrc/MRCPainter.h"
#include "support/ScreenWindow.h"
#include "MRCPanelFixture.h"

namespace {

using R = DeclarationRecord;

// Records the object events the painter passes on.
class EventRecorder : public MRCEventHandler {
public:
    void objectPressed(const String& id) override { note("pressed", id); }
    void objectReleased(const String& id) override { note("released", id); }
    void objectEntered(const String& id) override { note("entered", id); }
    void objectExited(const String& id) override { note("exited", id); }
    void objectDragged(const String& id) override { note("dragged", id); }
    void objectMoved(const String& id) override { note("moved", id); }
    void viewChanged(int, int, int, int, double, bool) override {}
    void commandAnswered(int, int) override {}
    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> held(mutex);
        return events;
    }
    void clear()
    {
        std::lock_guard<std::mutex> held(mutex);
        events.clear();
    }

private:
    void note(const char* what, const String& id)
    {
        std::string text(what);
        text += ' ';
        for (int i = 0; i < id.length(); i++)
            text += static_cast<char>(id[i]);
        std::lock_guard<std::mutex> held(mutex);
        events.push_back(text);
    }
    std::mutex mutex;
    std::vector<std::string> events;
};

// Channels within the step of a 16-bit screen.
bool sameColour(uint32_t expected, uint32_t actual)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF)) > 8)
            return false;
    }
    return true;
}

constexpr uint32_t RED = 0xC80000, BLUE = 0x0000C8, GREEN = 0x00B400, GREY = 0x505050, YELLOW = 0xE0E000;
constexpr int HUGE_MPP = 2000000000;

class MRCPainterTest : public MRCPanelFixture {
protected:
    void TearDown() override
    {
        MRCPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    // The symbols of strip 3, each with its hot spot at (6, 6): the middle of its coloured square.
    void openWithSymbols()
    {
        openMrcPanel();
        writeStrip(3);
        writeHotSpots(3, "6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6");
        showBlankMap();
        // Zoomed into the middle of the raster, so that the whole canvas lies on the map (declared points are held
        // in the raster).
        MapTransform* view = canvas()->getMapView();
        view->setCenter(2048, 2048);
        view->zoomToSize(1000, 800);
        showView(view);
        mrc()->setEventHandler(&events, true);
    }
    // The world coordinate under a canvas point of the current view.
    std::pair<double, double> world(int x, int y)
    {
        MapTransform* view = canvas()->getMapView();
        int mx = 0, my = 0;
        view->screenToMap(x, y, mx, my);
        delete view;
        VLKPMap* map = mapPanel->maplet->map;
        return {map->xToWorld(mx), map->yToWorld(my)};
    }
    R line(const MCHAR* id, std::vector<std::pair<int, int>> points)
    {
        std::vector<double> lons, lats;
        for (const auto& p : points) {
            auto w = world(p.first, p.second);
            lons.push_back(w.first);
            lats.push_back(w.second);
        }
        return R().str(u"MapObjectID", id).coordinates(lons, lats);
    }
    R location(const MCHAR* id, int x, int y, int symbol)
    {
        auto w = world(x, y);
        return R().str(u"MapObjectID", id).coordinate(u"Coordinate", w.first, w.second).i32(u"SymbolID", symbol);
    }
    // A location "sight" shown at (100, 60) with symbol 37, and 38 while the pointer is on it; null when it is not
    // there.
    MRCLocation* showSight()
    {
        run(envelope({{u"DeclarePeloxLocation", location(u"sight", 100, 60, 37).i32(u"SymbolIDOnMouseOver", 38)},
                      {u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"sight"})}}));
        return mrc()->findMapObject(String(u"sight"));
    }
    // The screen colour at a canvas point.
    uint32_t at(int x, int y) { return colourAt(mapPanel->canvasRect.x + x, mapPanel->canvasRect.y + y); }
    // Repaints and looks again until the check holds (icons load in the background), at most 5 s.
    template <class Check>
    bool eventually(Check check)
    {
        return within5s([&] {
            settleCanvas();
            show();
            return check();
        });
    }
    void tap(int x, int y)
    {
        stylus(plat::InputEvent::STYLUS_DOWN, mapPanel->canvasRect.x + x, mapPanel->canvasRect.y + y);
        stylus(plat::InputEvent::STYLUS_UP, mapPanel->canvasRect.x + x, mapPanel->canvasRect.y + y);
    }

    EventRecorder events;
};

TEST_F(MRCPainterTest, DeclaredObjectsOnTheScreen)
{
    openWithSymbols();
    const uint32_t frame = colourAt(mapPanel->canvasRect.x - 2, mapPanel->canvasRect.y + 80);
    const int right = canvas()->width + 200;
    run(envelope({{u"DeclarePeloxPolygon",
                   line(u"area", {{10, 10}, {60, 10}, {60, 50}, {10, 50}})
                       .color(u"FillColor", 200, 0, 0, 255)
                       .color(u"StrokeColor", 200, 0, 0, 255)},
                  {u"DeclarePeloxPolyline",
                   line(u"road", {{-100, 80}, {right, 80}})
                       .recs(u"StrokePaintRules",
                             {R::lineRule(u"AREAS", HUGE_MPP, {R::strokeDetail(0, 3, R::color(0, 0, 200, 255), 0)}),
                              R::lineRule(u"OTHER", HUGE_MPP, {R::strokeDetail(0, 1, R::color(0, 180, 0, 255), 3)})})},
                  {u"DeclarePeloxPolyline",
                   line(u"trail", {{10, 120}, {180, 120}})
                       .recs(u"StrokePaintRules",
                             {R::lineRule(u"AREAS", HUGE_MPP, {R::strokeDetail(0, 1, R::color(80, 80, 80, 255), 0)})})
                       .recs(u"IconPaintRules",
                             {R::lineRule(u"OTHER", HUGE_MPP, {R::iconDetail(0, 16, 30, u"", 40, 0)})})},
                  {u"DeclarePeloxLocation", location(u"sight", 120, 30, 37)},
                  {u"DeclarePeloxLocation", location(u"onroad", 150, 80, 34)},
                  {u"DeclarePeloxLabel",
                   R().str(u"MapObjectID", u"note")
                       .coordinate(u"Coordinate", world(160, 140).first, world(160, 140).second)
                       .strings(u"Text", {u"Hi"})
                       .color(u"BgrdColor", 224, 224, 0, 255)
                       .color(u"InscriptionColor", 0, 0, 0, 255)},
                  {u"ControlMapObject",
                   R().str(u"command", u"SHOW")
                       .strings(u"MapObjectIDs", {u"area", u"road", u"trail", u"sight", u"onroad", u"note"})}}));
    ASSERT_EQ(6, mrc()->getObjectCount());

    EXPECT_TRUE(eventually([&] { return sameColour(RED, at(35, 30)); })) << "the polygon's interior";
    EXPECT_TRUE(sameColour(BLUE, at(100, 80))) << "the stroke on its centre line";
    // The offset line of 3 pixels lies 2.5 pixels right of the direction of travel (down, for a line going east).
    EXPECT_TRUE(sameColour(GREEN, at(100, 83)) || sameColour(GREEN, at(100, 82))) << "the offset line";
    EXPECT_FALSE(sameColour(GREEN, at(100, 77)) || sameColour(GREEN, at(100, 78))) << "not on the left";
    EXPECT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(120, 30)); }))
        << "the icon's hot spot at its position";
    EXPECT_FALSE(sameColour(paintertest::symbolColour(3, 7), at(112, 30))) << "the icon begins 6 pixels left";
    EXPECT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 4), at(150, 80)); }))
        << "an icon is drawn over a line";
    // Icons along the line every 40 pixels from its start, scaled to fit 16 pixels across their diagonal.
    for (int x : {10, 50, 90, 130, 170})
        EXPECT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 0), at(x, 120)); }))
            << "an icon along the line at " << x;
    EXPECT_TRUE(sameColour(GREY, at(30, 119)) || sameColour(GREY, at(30, 120)) || sameColour(GREY, at(30, 121)))
        << "the line between the icons";
    MRCLabel* note = static_cast<MRCLabel*>(mrc()->findMapObject(String(u"note")));
    note->mgLock.lock();
    ASSERT_NE(nullptr, note->textBox);
    const Rectangle box = *note->textBox;
    note->mgLock.unlock();
    EXPECT_TRUE(sameColour(YELLOW, at(160 + box.x + 1, 140 + box.y + 1))) << "the label's box";
    EXPECT_EQ(frame, colourAt(mapPanel->canvasRect.x - 2, mapPanel->canvasRect.y + 80)) << "nothing outside the canvas";

    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MRC_PNG", root.file("mrc.png")));
}

// Widths, offsets and spacings of line rules come from the map service as any ints: lines with the extreme ones
// are drawn and hit-tested like others, and the objects after them are still drawn.
TEST_F(MRCPainterTest, LineRulesWithExtremeWidthsAndOffsetsAreDrawn)
{
    openWithSymbols();
    // As on a screen of twice the usual dots per inch: the rule's pixels are doubled.
    mrc()->lineWidthFactor = 2.0;
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    std::vector<R> strokes, icons;
    for (int offset : {big, small, 0})
        strokes.push_back(R::lineRule(u"AREAS", HUGE_MPP, {R::strokeDetail(0, big, R::color(0, 0, 200, 255), offset)}));
    for (int value : {big, small})
        icons.push_back(R::lineRule(u"OTHER", HUGE_MPP, {R::iconDetail(0, big, 30, u"", value, value)}));
    run(envelope({{u"DeclarePeloxPolyline",
                   line(u"wide", {{10, 80}, {180, 80}}).recs(u"StrokePaintRules", strokes).recs(u"IconPaintRules", icons)},
                  {u"DeclarePeloxLocation", location(u"sight", 120, 30, 37)},
                  {u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"wide", u"sight"})}}));
    ASSERT_EQ(2, mrc()->getObjectCount());
    EXPECT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(120, 30)); }))
        << "the icon after the line";
    MRCLocation* wide = mrc()->findMapObject(String(u"wide"));
    ASSERT_NE(nullptr, wide);
    MapTransform* view = canvas()->getMapView();
    EXPECT_TRUE(wide->painter->hitTest(wide, 0, view, 100, 80, 2)) << "the line is hit";
    delete view;
}

// The zoom level is the largest line width of the base map's style, which may be any int: a line without rules,
// drawn and hit-tested by the zoom level, is then drawn and at its widest (a tap 60 pixels off it hits it).
TEST_F(MRCPainterTest, ALineWithoutRulesAtTheLargestZoomLevelIsAtItsWidest)
{
    openWithSymbols();
    run(envelope({{u"DeclarePeloxPolyline", line(u"plain", {{-100, 80}, {canvas()->width + 200, 80}})},
                  {u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"plain"})}}));
    ASSERT_EQ(1, mrc()->getObjectCount());
    mrc()->zoomLevel = std::numeric_limits<int>::max();
    settleCanvas();
    show();
    MRCLocation* plain = mrc()->findMapObject(String(u"plain"));
    ASSERT_NE(nullptr, plain);
    MapTransform* view = canvas()->getMapView();
    EXPECT_TRUE(plain->painter->hitTest(plain, 0, view, 100, 80 + 60, 2)) << "a tap 60 pixels off the line";
    delete view;
    // Drawn at its widest in the grey of lines without rules, though both ends of the part on the screen lie off
    // it: the whole canvas, 152 pixels high, lies within its 256 pixels.
    const uint32_t lineGrey = 0x777777;
    EXPECT_TRUE(eventually([&] { return sameColour(lineGrey, at(100, 80)); })) << "on the line";
    EXPECT_TRUE(sameColour(lineGrey, at(100, 80 + 60))) << "60 pixels off the line";
    EXPECT_TRUE(sameColour(lineGrey, at(5, 80 - 70))) << "70 pixels off the line, near the left edge";
}

// A tap on an opaque pixel of an icon reaches the component's handler as a press and a release of that object
// (the canvas reports it to the maplet as a hit, event 100); a tap on the icon's key-coloured corner does not.
TEST_F(MRCPainterTest, StylusTapsOnIconsReachTheEventHandler)
{
    openWithSymbols();
    run(envelope({{u"DeclarePeloxLocation", location(u"sight", 100, 60, 37)},
                  {u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"sight"})}}));
    ASSERT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(100, 60)); }));
    tap(100, 60);
    std::vector<std::string> seen = events.seen();
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "pressed sight"));
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "released sight"));
    events.clear();
    // The cell's bottom-right corner (pixels 12 to 15 of the 16-pixel cell) has the strip's key colour.
    tap(100 - 6 + 14, 60 - 6 + 14);
    seen = events.seen();
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "pressed sight"));
    // Hidden objects are not hit.
    run(u"ControlMapObject", R().str(u"command", u"HIDE").strings(u"MapObjectIDs", {u"sight"}));
    events.clear();
    tap(100, 60);
    seen = events.seen();
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "pressed sight"));
}

// An object removed while a pick is delivering the pointer's entry on it: the pick holds the canvas's lock, so the
// removal waits for it; once the object is gone, the painter no longer holds it, and the pointer leaving later
// touches nothing of it. The client thread holds the widget-tree lock before the pick takes the canvas's, the order
// in which the trigger's steps take them too: a step asking for the canvas waits behind the removal, never holds
// it up.
TEST_F(MRCPainterTest, AnObjectEnteredDuringItsRemovalIsNotHeldAfterwards)
{
    openWithSymbols();
    MRCLocation* sight = showSight();
    ASSERT_NE(sight, nullptr);
    MRCPainter* painter = mrc()->getPainter();
    std::promise<void> treeHeld, picking;
    std::future<void> treeTaken = treeHeld.get_future(), pickStarted = picking.get_future();
    MGeneric* removal = envelope({{u"RemoveMapObject", R().strings(u"MapObjectIDs", {u"sight"})}});
    std::thread client([&] {
        mapPanel->skinRP->lock();
        treeHeld.set_value();
        pickStarted.wait_for(std::chrono::seconds(5));
        mrc()->handleSkinEvent(13, mapPanel, 0, 0, false, removal, nullptr);
        mapPanel->skinRP->unlock();
    });
    EXPECT_EQ(std::future_status::ready, treeTaken.wait_for(std::chrono::seconds(5)));
    canvas()->lock.lock();
    picking.set_value();
    // Out of the table, the removal goes on to take the object off the canvas, which waits for this pick.
    EXPECT_TRUE(within5s([&] { return mrc()->findMapObject(String(u"sight")) == nullptr; }));
    painter->handleObjectEvent(sight, 504, 100, 60, false, 0, 0);
    canvas()->lock.unlock();
    client.join();
    EXPECT_EQ(mrc()->getObjectCount(), 0);
    events.clear();
    painter->handleObjectEvent(nullptr, 505, 0, 0, false, 0, 0);
    EXPECT_TRUE(events.seen().empty());
}

// The pointer leaves an object that the render thread paints: the paint holds the object's lock while it looks at
// the highlight, and the exit, delivered outside the canvas's lock, reaches the same object. Neither waits for
// the other, whatever their order.
TEST_F(MRCPainterTest, ThePointerLeavesAnObjectThatIsBeingPainted)
{
    openWithSymbols();
    MRCLocation* sight = showSight();
    ASSERT_NE(sight, nullptr);
    MRCPainter* painter = mrc()->getPainter();
    ASSERT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(100, 60)); }));
    events.clear();
    painter->handleObjectEvent(sight, 504, 100, 60, false, 0, 0);
    painter->handleObjectEvent(nullptr, 505, 0, 0, false, 0, 0);
    const std::vector<std::string> expected{"entered sight", "exited sight"};
    EXPECT_EQ(expected, events.seen());
    sight->mgLock.lock();
    EXPECT_FALSE(sight->mouseOver);
    sight->mgLock.unlock();
    EXPECT_EQ(MRCPainter::NO_HIGHLIGHT, painter->getHighlightedId());
    EXPECT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(100, 60)); }));
}

// A tap on an icon drawn at half its size is tested against the unscaled cell of its symbol: the drawn icon's
// pixel (3, 3) is the cell's (6, 6), opaque; its pixel (7, 7) is the cell's (14, 14), in the key colour.
TEST_F(MRCPainterTest, TapsOnScaledIconsAreTestedAgainstTheirUnscaledCell)
{
    openWithSymbols();
    R half = R().i32(u"MinMPP", 0).i32(u"SymbolID", 37).dbl(u"MinScaleFactor", 0.5).dbl(u"MaxScaleFactor", 0.5);
    run(envelope({{u"DeclarePeloxLocation", location(u"small", 100, 60, 37).rec(u"PaintRule:0", half)},
                  {u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"small"})}}));
    ASSERT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(100, 60)); }));
    EXPECT_FALSE(sameColour(paintertest::symbolColour(3, 7), at(100 + 4, 60))) << "drawn at half its size";
    tap(100, 60);
    std::vector<std::string> seen = events.seen();
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "pressed small"));
    events.clear();
    tap(100 - 3 + 7, 60 - 3 + 7);
    seen = events.seen();
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "pressed small"));
}

// Commands on a client thread, the component's trigger on the application trigger's thread and paints on the
// canvas's render thread at once: icons, lines and areas are declared, shown, replaced and removed while the canvas
// draws them.
TEST_F(MRCPainterTest, CommandsReplaysAndPaintsAtOnce)
{
    openWithSymbols();
    app->getTrigger()->registerClient(mrc(), true);
    const int64_t drawn = framesBeside([&] {
        for (int i = 0; i < 40; i++) {
            std::u16string id = u"o" + std::u16string(1, char16_t(u'0' + i % 4));
            R object = i % 2 ? location(id.c_str(), 20 + i * 3, 40, 30 + i % 10)
                             : line(id.c_str(), {{10, 10 + i}, {150, 90}, {20, 140}})
                                   .color(u"Color", 0, 0, 200, 255)
                                   .recs(u"IconPaintRules",
                                         {R::lineRule(u"OTHER", HUGE_MPP, {R::iconDetail(0, 12, 31, u"", 30, 2)})})
                                   .recs(u"StrokePaintRules", {R::lineRule(u"ROADS", HUGE_MPP,
                                                                           {R::strokeDetail(0, 4, R::color(9, 9, 9, 255), -3)})});
            run(envelope({{i % 2 ? u"DeclarePeloxLocation" : u"DeclarePeloxPolyline", object},
                          {u"ControlMapObject", R().str(u"command", u"ENABLE").strings(u"MapObjectIDs", {id})}}));
            if (i % 5 == 4)
                run(u"RemoveMapObject", R().strings(u"MapObjectIDs", {u"o0", u"o1"}));
        }
    });
    ASSERT_TRUE(settleCanvas());
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(2, mrc()->getObjectCount());
}

// The zoom level of a resolution: the base map's line layers give thresholds (main roads: 50 metres per pixel
// width 3, 20 width 5, 10 width 8); a resolution takes the largest width of the first threshold at or above it,
// the last threshold's above them all. Without a layered painter the level is 1.
TEST_F(MRCPainterTest, ZoomLevelsFollowTheBaseMapsLineSteps)
{
    openMrcPanel();
    EXPECT_EQ(1, mrc()->updateZoomLevel(15));
    showServedMap(MapletPanel::MODE_LIVE);
    struct Row {
        int metresPerPixel;
        int level;
    };
    for (Row row : {Row{5, 8}, Row{10, 8}, Row{15, 5}, Row{50, 3}, Row{1000, 3}, Row{15, 5}}) {
        EXPECT_EQ(row.level, mrc()->updateZoomLevel(row.metresPerPixel)) << row.metresPerPixel;
        EXPECT_EQ(row.level, mrc()->getZoomLevel());
    }
}

TEST_F(MRCPainterTest, OffsetsOfPolylines)
{
    // Half a pixel lies on the centre line; 3 pixels lie 2.5 pixels to the right of travel, -3 to the left.
    const int xs[] = {0, 100, 100}, ys[] = {0, 0, 100};
    PointBuffer out, work;
    MRCPainter::offsetPolyline(xs, ys, 3, 0.5, out, nullptr, 0, work);
    ASSERT_EQ(3, out.count);
    EXPECT_EQ(0, out.y[0]);
    EXPECT_EQ(100, out.x[2]);
    // 3.5 pixels lie exactly 3 pixels away; the corner is the miter point.
    MRCPainter::offsetPolyline(xs, ys, 3, 3.5, out, nullptr, 0, work);
    ASSERT_EQ(3, out.count);
    EXPECT_EQ(0, out.x[0]);
    EXPECT_EQ(3, out.y[0]);
    EXPECT_EQ(97, out.x[1]);
    EXPECT_EQ(3, out.y[1]);
    EXPECT_EQ(97, out.x[2]);
    EXPECT_EQ(100, out.y[2]);
    MRCPainter::offsetPolyline(xs, ys, 3, -3.5, out, nullptr, 0, work);
    EXPECT_EQ(-3, out.y[0]);
    EXPECT_EQ(103, out.x[1]);
    EXPECT_EQ(-3, out.y[1]);
    EXPECT_EQ(103, out.x[2]);
    // 3 pixels: 2.5 pixels away, rounded to whole pixels.
    MRCPainter::offsetPolyline(xs, ys, 3, 3, out, nullptr, 0, work);
    EXPECT_NEAR(2.5, out.y[0], 0.5);
    EXPECT_NEAR(97.5, out.x[2], 0.5);
    // A line that turns straight back drops the joint.
    const int bx[] = {0, 100, 0}, by[] = {0, 0, 0};
    MRCPainter::offsetPolyline(bx, by, 3, 3, out, nullptr, 0, work);
    EXPECT_EQ(2, out.count);
    // One point stays itself.
    MRCPainter::offsetPolyline(xs, ys, 1, 3, out, nullptr, 0, work);
    ASSERT_EQ(1, out.count);
    EXPECT_EQ(0, out.x[0]);
}

}  // namespace
