// test-labels: threads
// The map canvas: its render thread, command coalescing, objects, animation, paint trigger and hit tests.
#include "CanvasTestSupport.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>

#include "bitmapgraphics/DibImage.h"
#include "mapengine/CanvasObject.h"
#include "mapengine/MapObjectPainter.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mutil/Trigger.h"
#include "platform/os/Clock.h"
#include "support/BlockedThread.h"
#include "support/Within.h"

using namespace canvastest;

namespace {

// Fills a square of its colour around each point of the point layer, optionally holding the thread at a gate.
class DotPainter : public MapEventListener {
public:
    void setMap(VLKPMap* m, MapCanvas* c) override
    {
        map = m;
        canvas = c;
    }
    void getVisibleLayers(MapTransform*, unsigned char* flags) override
    {
        for (int i = 0; i < map->layerCount; i++)
            flags[i] = i == POINTS;
    }
    void paintMap(Graphics* g, MapTransform* v) override
    {
        v->pickMargin = pickMargin;
        centres.push_back(v->centerX);
        quick.push_back(v->quickPaint);
        graphics = g;
    }
    bool paintLayer(VLKObjectCursor* cursor, int level) override
    {
        if (level != 1)
            return true;
        MapTransform* v = canvas->lastView;
        (void)v;
        while (VLKObject* o = cursor->next()) {
            drawn++;
            int sx = 0, sy = 0;
            current->mapToScreen(o->x, o->y, 0, sx, sy);
            graphics->setColor(Color(0, 0, 255, 255));
            graphics->fillRect(sx - 2, sy - 2, 5, 5);
        }
        return true;
    }
    bool pickObjects(VLKObjectCursor* cursor, MapTransform*, int level, int, int, int, VLKObject*& result) override
    {
        result = nullptr;
        if (level != 1)
            return false;
        result = cursor->next();
        return false;
    }
    VLKPMap* map = nullptr;
    MapCanvas* canvas = nullptr;
    Graphics* graphics = nullptr;
    MapTransform* current = nullptr;
    std::vector<int> centres;
    std::vector<int> quick;
    int drawn = 0;
    int pickMargin = 0;
};

// Takes the view of each draw from event 1, so that the painter projects with it.
class ViewTap : public Listener {
public:
    explicit ViewTap(DotPainter& p) : painter(p) {}
    int notification(ListenerSupport*, MWORD code, MWORD v, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code == 1) {
            painter.current = reinterpret_cast<MapTransform*>(v);
            renderThread = Thread::currentThreadID();
        }
        // After a draw the thread holds no lock: a test can hold it there while it queues commands.
        if (code == 2 && gate)
            gate->pass();
        return 0;
    }
    DotPainter& painter;
    Gate* gate = nullptr;
    std::atomic<uint32_t> renderThread{0};
};

// A canvas object of a square of screen pixels, hit inside it.
class SquarePainter : public MapObjectPainter {
public:
    void paint(VLKObject* o, int level, MapTransform*, Graphics* g) override
    {
        painted.push_back({o->id, level});
        g->setColor(Color(255, 0, 0, 255));
        g->fillRect(o->x, o->y, 10, 10);
    }
    bool hitTest(VLKObject* o, int, MapTransform*, int x, int y, int) override
    {
        return x >= o->x && x < o->x + 10 && y >= o->y && y < o->y + 10;
    }
    std::vector<std::pair<int, int>> painted;
};

class MapCanvasTest : public CanvasRuntimeTest {
protected:
    void makeCanvas(bool start = true)
    {
        CanvasRuntimeTest::makeCanvas(&painter, start);
        canvas->setListener(&tap, true);
        canvas->setListener(&events, true);
    }
    // A running canvas that has drawn once (before: the views painted so far) and whose thread is now held by gate
    // in its next draw.
    void makeCanvasHeldInDraw(Gate& gate, int& before)
    {
        tap.gate = &gate;
        makeCanvas();
        ASSERT_EQ(redraw(), 0);
        before = (int)painter.centres.size();
        gate.close();
        canvas->repaint(nullptr);
        ASSERT_TRUE(gate.waitArrived(before + 1));
    }
    DotPainter painter;
    ViewTap tap{painter};
    EventLog events;
};

TEST_F(MapCanvasTest, ACanvasBeforeThePackageLogsAndStillWorks)
{
    VorlinkREPackage::deinit();
    MapCanvas early(nullptr);
    EXPECT_NE(logText().find("MapCanvas: VorlinkRE Package not initialized"), std::string::npos);
    early.setSize(3, 4, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(early.width, 5);
    EXPECT_EQ(early.height, 5);
    EXPECT_EQ(early.focusX, 2);
    EXPECT_EQ(early.focusY, 2);
    EXPECT_EQ(early.addMap(nullptr), -1);
    VorlinkREPackage::init(0, String(u""), 1);
}

TEST_F(MapCanvasTest, ObjectsGetFallingIdsAndEnterTheirLevels)
{
    MapCanvas c(nullptr);
    SquarePainter sp;
    CanvasObject a, b, d;
    a.painter = b.painter = d.painter = &sp;
    int top[] = {0}, twice[] = {3, 7}, one[] = {5};
    c.addObject(&a, top, 1);
    c.addObject(&b, twice, 2);
    c.addObject(&d, one, 1);
    EXPECT_EQ(a.id, -1);
    EXPECT_EQ(b.id, -2);
    EXPECT_EQ(d.id, -3);
    const std::vector<CanvasObjectList::Entry> entries = c.objects.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].level, 0);
    EXPECT_EQ(entries[0].object, &a);
    EXPECT_EQ(entries[1].level, 3);
    EXPECT_EQ(entries[2].level, 5);
    EXPECT_EQ(entries[2].object, &d);
    EXPECT_EQ(entries[3].level, 7);
    EXPECT_EQ(entries[3].object, &b);
    c.removeObjects(&d, false, nullptr);
    EXPECT_EQ(c.objects.size(), 3);
    c.removeObjects(nullptr, true, nullptr);
    EXPECT_EQ(c.objects.size(), 0);
}


// Past the lowest int the ids start again at -1 instead of running out of the int range.
TEST_F(MapCanvasTest, ObjectIdsStartAgainAtMinusOneAfterTheLowestInt)
{
    MapCanvas c(nullptr);
    CanvasObject last, wrapped;
    int top[] = {0};
    c.nextObjectId = INT32_MIN + 1;
    c.addObject(&last, top, 1);
    EXPECT_EQ(last.id, INT32_MIN);
    c.addObject(&wrapped, top, 1);
    EXPECT_EQ(wrapped.id, -1);
    c.removeObjects(nullptr, true, nullptr);
}
TEST_F(MapCanvasTest, ASetViewDrawsOnTheRenderThreadAndTellsEveryone)
{
    makeCanvas();
    EXPECT_EQ(canvas->findObjectsAt(10, 10, 2, &events), 0);
    addPoint(map, 1, 2048, 2048, "centre");
    ASSERT_EQ(redraw(), 0);
    EXPECT_GE(canvas->getDrawCount(), 1);
    EXPECT_GE(painter.drawn, 1);
    // Before and after each draw, and the repaint after it, in that order.
    auto before = events.codes(1), after = events.codes(2);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(before[0][4], 0u); // not frozen
    EXPECT_EQ(after.back()[5], 0u); // final draw, not fast
    EXPECT_GE(repaints.count(25), 1u);
    EXPECT_EQ(events.count(5), 0u); // added before the listener
    // The drawn image reaches a graphics: the background and the point at the centre.
    Image* out = Image::createImage(W, H, 24);
    Graphics* g = out->getGraphics(nullptr);
    ASSERT_TRUE(canvas->paint(g));
    g->flush();
    DibImage* dib = static_cast<DibImage*>(out);
    EXPECT_EQ(dib->getPixel(3, 3) & 0xFFFFFF, 0xC8C8D2);
    EXPECT_EQ(dib->getPixel(W / 2, H / 2) & 0xFFFFFF, 0x0000FF);
    delete g;
    delete out;
}

TEST_F(MapCanvasTest, NewerStatesReplaceQueuedOnesAndDroppedRepaintsComplete)
{
    Gate gate;
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(makeCanvasHeldInDraw(gate, before));
    // While the thread is held in a draw: two views, then a repaint that overtakes them.
    MapTransform* first = canvas->getMapView();
    first->setCenter(1000, 1000);
    MapTransform* second = canvas->getMapView();
    second->setCenter(3000, 3000);
    int secondX = second->centerX;
    Request* r1 = new Request();
    Request* r2 = new Request();
    Request* dropped = new Request();
    canvas->setMapView(first, nullptr, r1);
    canvas->setMapView(second, nullptr, r2);
    canvas->repaint(dropped);
    gate.release();
    ASSERT_TRUE(r2->waitProcessed(20000));
    ASSERT_TRUE(r1->waitProcessed(20000));
    // The repaint came out first while the views waited: it was dropped, and its waiter was told so.
    ASSERT_TRUE(dropped->waitProcessed(20000));
    EXPECT_EQ(dropped->status, -1);
    EXPECT_EQ(r1->status, 0);
    EXPECT_EQ(r2->status, 0);
    // Only the second view was drawn after the held draw.
    ASSERT_EQ((int)painter.centres.size(), before + 2);
    EXPECT_EQ(painter.centres.back(), secondX);
    r1->release();
    r2->release();
    dropped->release();
}

TEST_F(MapCanvasTest, AViewSetOnAStoppedCanvasCompletesAtOnce)
{
    MapCanvas c(nullptr);
    Request* r = new Request();
    MapTransform* v = new MapTransform(&c);
    EXPECT_EQ(c.setMapView(v, nullptr, r), r);
    EXPECT_TRUE(r->isProcessed());
    EXPECT_EQ(r->status, -1);
    r->release();
    // A repaint of a stopped canvas does not leave its waiter hanging either.
    Request* p = new Request();
    c.repaint(p);
    EXPECT_TRUE(p->waitProcessed(0));
    EXPECT_EQ(p->status, -1);
    p->release();
}

// A repaint pushed while the ending render thread closes its pipe: it lands before the close and is completed, or
// after it and is refused; either way its waiter learns it. The test holds the pipe's lock until the thread waits
// for it on its way out, then pushes.
TEST_F(MapCanvasTest, ACommandPushedAsThePipeClosesIsCompleted)
{
    Gate gate;
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(makeCanvasHeldInDraw(gate, before));
    // A stop without a command: the thread leaves as soon as it finds the pipe empty.
    canvas->Thread::requestStop();
    canvas->commands.lockAndPeek();
    gate.release();
    bool reached = within5s([&] { return gate.left >= before + 1 && blockedOnALock(tap.renderThread); });
    Request* late = new Request();
    canvas->repaint(late);
    canvas->commands.unlock();
    EXPECT_TRUE(reached);
    ASSERT_TRUE(canvas->join(5000));
    EXPECT_TRUE(late->isProcessed());
    EXPECT_EQ(late->status, -1);
    if (late->isProcessed())
        late->release();
}

TEST_F(MapCanvasTest, HitsRunFromTheTopObjectsDownThroughTheLevelsToTheMap)
{
    makeCanvas();
    addPoint(map, 1, 2048, 2048, "centre");
    SquarePainter sp;
    CanvasObject onTop, atLevel;
    onTop.painter = atLevel.painter = &sp;
    int top[] = {0}, mid[] = {4};
    // Placed before the canvas knows them: its thread may draw them at once.
    onTop.x = atLevel.x = W / 2 - 5;
    onTop.y = atLevel.y = H / 2 - 5;
    canvas->addObject(&onTop, top, 1);
    canvas->addObject(&atLevel, mid, 1);
    ASSERT_EQ(redraw(), 0);
    // Only the level object, at its level (the layer update may have drawn once more, under the canvas's lock);
    // top objects are painted at paint time.
    canvas->lock.lock();
    const std::vector<std::pair<int, int>> painted = sp.painted;
    canvas->lock.unlock();
    ASSERT_FALSE(painted.empty());
    for (auto& p : painted)
        EXPECT_EQ(p, std::make_pair(atLevel.id, 4));
    EventLog hits;
    EXPECT_EQ(canvas->findObjectsAt(W / 2, H / 2, 3, &hits), 3);
    ASSERT_EQ(hits.calls.size(), 3u);
    EXPECT_EQ(hits.calls[0][0], 100u);
    EXPECT_EQ(hits.calls[0][1], reinterpret_cast<MWORD>(&onTop));
    EXPECT_EQ(hits.calls[1][1], reinterpret_cast<MWORD>(&atLevel));
    EXPECT_EQ(hits.calls[2][0], 101u);
    EXPECT_EQ(hits.calls[2][2], reinterpret_cast<MWORD>(entry));
    EXPECT_EQ(hits.calls[2][3], (MWORD)POINTS);
    EXPECT_EQ(hits.calls[2][5], 2u);
    // A callback that answers non-zero ends the search at the first hit.
    EventLog first;
    first.answer = 1;
    EXPECT_EQ(canvas->findObjectsAt(W / 2, H / 2, 3, &first), 1);
    // Far from everything: nothing.
    EventLog none;
    EXPECT_EQ(canvas->findObjectsAt(5, 5, 1, &none), 0);
    canvas->removeObjects(nullptr, true, nullptr);
}

// The ids of the map objects a hit test reports, taken as they are reported (the cursor reuses its object).
class IdTap : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD object, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code == 101)
            ids.insert(reinterpret_cast<VLKObject*>(object)->id);
        return 0;
    }
    std::set<int> ids;
};

// A steeply tilted view: a tap on the drawn centre of each point finds that point, on the near rows and on the far
// ones, because the hit test takes the tap back through the projection that drew it. The painter keeps a pick
// margin of a small symbol's size, as a symbol painter does.
TEST_F(MapCanvasTest, ATapOnTheDrawnCentreOfAnObjectInATiltedViewHitsIt)
{
    painter.pickMargin = 6;
    makeCanvas();
    int bands = 0;
    MapView* tilted = tiltedView(canvas, bands);
    tilted->setRotationX(MapView::MAX_TILT, -2);
    tilted->setRotationZ(0.4);
    int first = tilted->getSkyRows();
    // Points spread over the drawn rows, from the far ones near the horizon down to the near ones.
    std::vector<std::pair<int, int>> spots;
    for (int sy = first + 6; sy < H - 8; sy += 24)
        for (int sx = 12; sx < W - 12; sx += 36) {
            int x = 0, y = 0;
            tilted->screenToMap(sx, sy, x, y);
            spots.push_back({x, y});
            addPoint(map, 100 + (int)spots.size() - 1, x, y, "spot");
        }
    Request* shown = new Request();
    canvas->setMapView(tilted, nullptr, shown);
    ASSERT_TRUE(shown->waitProcessed(20000));
    shown->release();
    ASSERT_EQ(redraw(), 0);
    canvas->lock.lock();
    MapTransform* drawn = canvas->lastView->clone();
    canvas->lock.unlock();
    int tapped = 0;
    for (size_t n = 0; n < spots.size(); n++) {
        int sx = 0, sy = 0;
        drawn->mapToScreen(spots[n].first, spots[n].second, 0, sx, sy);
        if (sx < 0 || sx >= W || sy <= first || sy >= H)
            continue;
        tapped++;
        IdTap hits;
        canvas->findObjectsAt(sx, sy, 2, &hits);
        EXPECT_EQ(hits.ids.count(100 + (int)n), 1u)
            << "the spot at (" << spots[n].first << ", " << spots[n].second << ") drawn at (" << sx << ", " << sy
            << ")";
    }
    EXPECT_EQ(tapped, (int)spots.size());
    delete drawn;
}

// A map opened again after a lost session may come back with more layers than it had when it joined the canvas.
// Mended: with map bounds that reach the lowest int (a peer's extent saturated there) and the view at that end, the
// square around a tap overflowed when it reached past the int range.
TEST_F(MapCanvasTest, ATapAtTheLowEndOfTheIntRangeHitsWhatIsDrawnThere)
{
    makeCanvas();
    Rectangle wide(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas->accessMapBounds(true, &wide);
    const int corner = INT32_MIN + 10;
    addPoint(map, 1, corner, corner, "corner");
    ASSERT_EQ(showView([](MapTransform* v) {
        v->zoomTo(INT32_MAX, INT32_MAX, true);
        v->setCenter(INT32_MIN, INT32_MIN);
    }), 0);
    canvas->lock.lock();
    int sx = 0, sy = 0;
    canvas->lastView->mapToScreen(corner, corner, 0, sx, sy);
    canvas->lock.unlock();
    IdTap hits;
    EXPECT_EQ(canvas->findObjectsAt(sx, sy, 1, &hits), 1);
    EXPECT_EQ(hits.ids, std::set<int>{1});
}

TEST_F(MapCanvasTest, AHitTestAfterTheMapGainedLayersAsksForAllOfThem)
{
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    maptest::MapShape shape;
    shape.originX = 600;
    shape.originY = 3000;
    shape.scaleX = 0.0005;
    shape.scaleY = 0.0005;
    for (int i = 0; i < 40; i++)
        shape.layers.push_back({"layer" + std::to_string(i), 10, i == POINTS ? 1 : 2, {MGenericDescriptor::STRING}});
    maptest::Reader r(maptest::mapInfo(shape));
    Exception* err = nullptr;
    map->readMapInfo(&r.io, err);
    ASSERT_EQ(err, nullptr);
    ASSERT_EQ(map->layerCount, 40);
    addPoint(map, 1, 2048, 2048, "centre");
    ASSERT_EQ(redraw(), 0);
    EventLog hits;
    EXPECT_EQ(canvas->findObjectsAt(W / 2, H / 2, 3, &hits), 1);
}

// Animates over duration ms, moving the test clock by 40 ms a frame; each frame lies between from and to.
class StepAnimator : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD pairWord, MWORD, MWORD p, MWORD, MWORD) override
    {
        auto* pair = reinterpret_cast<MapCanvas::ViewPair*>(pairWord);
        if (code == 30) {
            fromX = pair->from->centerX;
            toX = pair->to->centerX;
            return duration;
        }
        progress.push_back((int)p);
        MapTransform* frame = pair->to->clone();
        frame->setCenter(fromX + (int)((int64_t)(toX - fromX) * (int)p / 100000), pair->to->centerY);
        pair->frame = frame;
        plat::TestClock::advance(40);
        return 0;
    }
    int duration = 200;
    int fromX = 0, toX = 0;
    std::vector<int> progress;
};

TEST_F(MapCanvasTest, AnAnimatedViewChangeDrawsFramesUpToTheEnd)
{
    plat::TestClock::set(1700000000000LL, 1000000);
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    int draws = (int)painter.centres.size();
    MapTransform* v = canvas->getMapView();
    v->setCenter(v->centerX + 1500, v->centerY);
    int target = v->centerX;
    StepAnimator animator;
    Request* r = new Request();
    canvas->setMapView(v, &animator, r);
    ASSERT_TRUE(r->waitProcessed(20000));
    r->release();
    plat::TestClock::clear();
    // 200 ms at 40 ms a frame, starting one frame in: 20 % steps, the last frame exactly at the end.
    ASSERT_GE(animator.progress.size(), 2u);
    EXPECT_EQ(animator.progress.back(), 100000);
    for (size_t i = 1; i < animator.progress.size(); i++)
        EXPECT_GT(animator.progress[i], animator.progress[i - 1]);
    // Every frame, then the final view.
    EXPECT_EQ((int)painter.centres.size(), draws + (int)animator.progress.size() + 1);
    EXPECT_EQ(painter.centres.back(), target);
    auto after = events.codes(2);
    EXPECT_EQ(after[after.size() - 2][5], 1u); // frames are fast
    EXPECT_EQ(after.back()[5], 0u);
}

// Moves the work view three times, one step per call, then ends.
class PanTrigger : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD workWord, MWORD, MWORD, MWORD) override
    {
        auto* work = reinterpret_cast<MapTransform*>(workWord);
        if (calls++ == 3)
            return -1;
        work->setCenter(work->centerX + 200, work->centerY);
        return 1;
    }
    int calls = 0;
};

TEST_F(MapCanvasTest, APaintTriggerDrivesTheViewUntilItEnds)
{
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    MapTransform* start = canvas->getMapView();
    int x0 = start->centerX;
    delete start;
    int draws = (int)painter.centres.size();
    PanTrigger trigger;
    canvas->setPaintTrigger(&trigger);
    // The trigger's last view becomes the canvas's view, drawn once more in full.
    ASSERT_TRUE(within5s([&] { return canvas->getDrawCount() >= draws + 4; }));
    ASSERT_EQ(redraw(), 0);
    EXPECT_EQ(trigger.calls, 4);
    MapTransform* end = canvas->getMapView();
    EXPECT_EQ(end->centerX, x0 + 600);
    delete end;
    EXPECT_GE((int)painter.centres.size(), draws + 4);
}

TEST_F(MapCanvasTest, APaintTriggerStillQueuedWhenTheThreadStopsIsForgotten)
{
    Gate gate;
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(makeCanvasHeldInDraw(gate, before));
    // While the thread is held in a draw, a trigger queues behind the stop, which comes first.
    PanTrigger trigger;
    canvas->setPaintTrigger(&trigger);
    canvas->requestStop();
    gate.release();
    ASSERT_TRUE(canvas->join(20000));
    EXPECT_EQ(trigger.calls, 0);
    // The queued trigger's request is gone with its command: shutting down must not touch it.
    canvas->shutdown();
    EXPECT_EQ(nullptr, canvas->paintTrigger);
}

TEST_F(MapCanvasTest, AFrozenCanvasRedrawsQuicklyOnItsTimeOut)
{
    plat::TestClock::set(1700000000000LL, 1000000);
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    canvas->freeze(true, 10, 3);
    EXPECT_EQ(events.count(7), 1u);
    // Let the freeze reach the thread; within the time-out a tick does nothing.
    ASSERT_EQ(redraw(), 0);
    int64_t draws = canvas->getDrawCount();
    canvas->onTrigger();
    EXPECT_EQ(canvas->commands.size(), 0);
    // Past it, the tick redraws.
    plat::TestClock::advance(11);
    canvas->onTrigger();
    ASSERT_TRUE(within5s([&] { return canvas->getDrawCount() > draws; }));
    EXPECT_EQ(painter.quick.back(), 3);
    canvas->freeze(false, 0, 0);
    EXPECT_EQ(events.codes(8).size(), 1u);
    ASSERT_EQ(redraw(), 0);
    EXPECT_EQ(painter.quick.back(), 0);
    plat::TestClock::clear();
}

TEST_F(MapCanvasTest, TheOwnersTriggerRedrawsAFrozenCanvas)
{
    map = makeMap();
    Trigger trigger(20, String(u"TR"));
    canvas = new MapCanvas(&trigger);
    EXPECT_EQ(canvas->theTrigger, &trigger);
    canvas->repaintListener = &repaints;
    canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
    entry = new MapPainterBase(map, &painter, nullptr);
    canvas->addMap(entry);
    canvas->setListener(&tap, true);
    canvas->start();
    ASSERT_EQ(redraw(), 0);
    canvas->freeze(true, 0, 2);
    ASSERT_EQ(redraw(), 0);
    // Every 200 ms past the time-out the trigger asks for a quick redraw, without anyone setting a view.
    int64_t draws = canvas->getDrawCount();
    EXPECT_TRUE(within5s([&] { return canvas->getDrawCount() >= draws + 2; }));
    EXPECT_EQ(painter.quick.back(), 2);
    // The canvas leaves the trigger before it dies.
    delete canvas;
    canvas = nullptr;
    EXPECT_EQ(repaints.count(25) > 0, true);
}

TEST_F(MapCanvasTest, ANewSizeKeepsCentreAndZoomAndIsDrawn)
{
    makeCanvas();
    ASSERT_EQ(showView([](MapTransform* v) {
                  v->setCenter(1500, 2500);
                  v->setZoomPercent(40);
              }),
              0);
    MapTransform* before = canvas->getMapView();
    int64_t draws = canvas->getDrawCount();
    canvas->setSize(300, 200, 0x7FFFFFFF, 0x7FFFFFFF);
    ASSERT_EQ(redraw(), 0);
    MapTransform* after = canvas->getMapView();
    EXPECT_EQ(after->centerX, before->centerX);
    EXPECT_EQ(after->centerY, before->centerY);
    EXPECT_NEAR(after->getZoomPercent(), before->getZoomPercent(), 0.5);
    EXPECT_GT(canvas->getDrawCount(), draws);
    EXPECT_GE(canvas->image->getWidth(), 310);
    EXPECT_EQ(canvas->focusX, 150);
    EXPECT_EQ(canvas->focusY, 100);
    delete before;
    delete after;
}

TEST_F(MapCanvasTest, LayerUpdatesRepaintUntilShutdown)
{
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    int64_t draws = canvas->getDrawCount();
    addPoint(map, 7, 100, 100, "corner");
    EXPECT_TRUE(within5s([&] { return canvas->getDrawCount() > draws; }));
    canvas->shutdown();
    EXPECT_EQ(events.count(6), 1u);
    EXPECT_EQ(canvas->getMapEntry(0), nullptr);
    EXPECT_EQ(canvas->findObjectsAt(W / 2, H / 2, 2, &events), 0);
    EXPECT_EQ(map->notifyListeners(0, 0, 0, 0, 0, 0), 0); // nobody is listening any more
}

// A trigger client of the panel asks for the first entry on its own thread while the panel closes and opens maps:
// it gets the entry or null. The list was read without the lock, so a shutdown could free it between the bounds
// check and the read.
TEST_F(MapCanvasTest, EntriesAskedForWhileMapsComeAndGoAreTheEntryOrNull)
{
    makeCanvas(false);
    std::atomic<bool> stop{false};
    std::atomic<int> strangers{0};
    std::thread asker([&] {
        while (!stop.load()) {
            MapPainterBase* seen = canvas->getMapEntry(0);
            if (seen && seen != entry)
                ++strangers;
        }
    });
    for (int round = 0; round < 100000; ++round) {
        canvas->shutdown();
        canvas->addMap(entry);
    }
    stop = true;
    asker.join();
    EXPECT_EQ(strangers, 0);
    EXPECT_EQ(canvas->getMapEntry(0), entry);
}

// Keeps the work view where it is until told to end; counts its calls.
class StillTrigger : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        ++calls;
        return end.load() ? -1 : 1;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> end{false};
};

// The panel resizes the canvas on its own thread while a paint trigger runs on the canvas's thread, which compares
// each step's view with the one before: the comparison reads the size.
TEST_F(MapCanvasTest, AResizeWhileAPaintTriggerComparesViewsIsSafe)
{
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    StillTrigger trigger;
    canvas->setPaintTrigger(&trigger);
    std::atomic<bool> stop{false};
    std::thread resizer([&] {
        for (int i = 0; !stop.load(); ++i)
            canvas->setSize(W - i % 2, H, 0x7FFFFFFF, 0x7FFFFFFF);
    });
    EXPECT_TRUE(within5s([&] { return trigger.calls.load() >= 20; }));
    stop = true;
    resizer.join();
    trigger.end = true;
    EXPECT_EQ(0, redraw());
    EXPECT_EQ(H, canvas->height);
}

// Keeps the work view where it is; counts the calls that come after its owner ended it, and ends itself on one.
class EndedTrigger : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        renderThread = Thread::currentThreadID();
        ++calls;
        if (!ended.load())
            return 1;
        ++lateCalls;
        return -1;
    }
    std::atomic<uint32_t> renderThread{0};
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    std::atomic<bool> ended{false};
};

// The owner of a trigger may free it once setPaintTrigger(nullptr) returns, also when another trigger took its
// place before: the render thread, waiting for the canvas's lock to hand the trigger its next step, must not call
// it after that.
TEST_F(MapCanvasTest, AnEndedPaintTriggerIsNotCalledAgain)
{
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced, then ended" : "ended");
        EndedTrigger trigger, next;
        canvas->setPaintTrigger(&trigger);
        ASSERT_TRUE(within5s([&] { return trigger.calls.load() > 0; }));
        canvas->lock.lock();
        const bool waiting = within5s([&] { return blockedOnALock(trigger.renderThread.load()); });
        if (replaced)
            canvas->setPaintTrigger(&next);
        canvas->setPaintTrigger(nullptr);
        trigger.ended = true;
        next.ended = true;
        canvas->lock.unlock();
        EXPECT_TRUE(waiting);
        // The view set next runs once the trigger's command is done.
        EXPECT_EQ(0, redraw());
        EXPECT_EQ(0, trigger.lateCalls.load());
        EXPECT_EQ(0, next.calls.load());
    }
}

// Builds its first frame as the view animators do, by zooming a copy of the target view, which measures the view
// against the canvas's focus point and map bounds. Before that it lets another thread change the canvas and waits
// for it through relaxed flags only, which order nothing between the two threads, just as nothing orders a resize
// or new bounds against a frame.
class HeldFrameAnimator : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD pairWord, MWORD, MWORD, MWORD, MWORD) override
    {
        auto* pair = reinterpret_cast<MapCanvas::ViewPair*>(pairWord);
        if (code == 30)
            return 200;
        arrived.store(true, std::memory_order_relaxed);
        within5s([&] { return released.load(std::memory_order_relaxed); });
        MapTransform* frame = pair->to->clone();
        frame->zoomToSize(pair->to->visibleRect.width, pair->to->visibleRect.height);
        pair->frame = frame;
        frames.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    std::atomic<bool> arrived{false};
    std::atomic<bool> released{false};
    std::atomic<int> frames{0};
};

class MapCanvasFrameTest : public MapCanvasTest {
protected:
    // Starts an animated view change and runs change on this thread while the animator builds its first frame;
    // answers the status of the view change.
    template <class Change>
    int changeDuringFrame(Change change)
    {
        MapTransform* v = canvas->getMapView();
        v->setCenter(v->centerX + 1500, v->centerY);
        Request* r = new Request();
        canvas->setMapView(v, &animator, r);
        EXPECT_TRUE(within5s([&] { return animator.arrived.load(std::memory_order_relaxed); }));
        change();
        animator.released.store(true, std::memory_order_relaxed);
        bool done = r->waitProcessed(20000);
        int status = done ? r->status : -99;
        r->release();
        return status;
    }
    HeldFrameAnimator animator;
};

// The panel resizes the canvas on its own thread while the canvas's thread builds an animation frame, which reads
// the focus point that the resize moves.
TEST_F(MapCanvasFrameTest, AResizeWhileAnAnimatorBuildsAFrameIsSafe)
{
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    EXPECT_EQ(0, changeDuringFrame([&] { canvas->setSize(W - 20, H - 30, 0x7FFFFFFF, 0x7FFFFFFF); }));
    EXPECT_EQ(1, animator.frames.load());
    EXPECT_EQ(0, redraw());
    EXPECT_EQ((W - 20) / 2, canvas->focusX);
    EXPECT_EQ((H - 30) / 2, canvas->focusY);
}

// The service client gives the canvas the extent of the served map on its own thread while the canvas's thread
// builds an animation frame, which keeps the view inside the bounds.
TEST_F(MapCanvasFrameTest, NewMapBoundsWhileAnAnimatorBuildsAFrameAreSafe)
{
    makeCanvas();
    ASSERT_EQ(redraw(), 0);
    Rectangle served(100, 200, 3000, 3500);
    EXPECT_EQ(0, changeDuringFrame([&] { canvas->accessMapBounds(true, &served); }));
    EXPECT_GE(animator.frames.load(), 1);
    Rectangle read;
    canvas->accessMapBounds(false, &read);
    EXPECT_EQ(100, read.x);
    EXPECT_EQ(200, read.y);
    EXPECT_EQ(3000, read.width);
    EXPECT_EQ(3500, read.height);
}

} // namespace
