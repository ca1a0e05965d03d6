// test-labels: threads
// The maplet's view history, metric setting, dirty region and class faces.
#include "MapletFixture.h"

#include "maplet/MapletClassIds.h"

using namespace mapletfixture;

namespace {

// Drives a maplet's record of shown views, mostly by calling it directly while the canvas is not
// started, so that each entry comes from a known call. One method serves both uses: a view with
// direction 0 is recorded, a null view with -1 or 1 steps through the entries and shows the one
// reached. Later tests send the canvas's draw report by hand or start the canvas to follow the
// same path for real. The rest covers the metric setting's notifications and the dirty box, which
// depends on the last drawn view when points come in map units.
class MapletHistoryTest : public MapletTest {
protected:
    void SetUp() override
    {
        MapletTest::SetUp();
        makeMaplet(false);
        // A screen width in map units: views this far apart are clearly different, one unit apart similar.
        MapTransform* probe = viewAt(SPOT_X, SPOT_Y);
        // Taken at the same default zoom as the views recorded later, so one step is a full canvas
        // width for them too.
        step = probe->screenToMapLength(W);
        delete probe;
    }
    // Records the view centred at (x, SPOT_Y), as a drawn view is recorded.
    void record(int x)
    {
        MapTransform* v = viewAt(x, SPOT_Y);
        // A clamped centre would make views meant to differ look alike, so the set-up is checked
        // before anything is recorded.
        ASSERT_EQ(v->centerX, x) << "the view must not be pulled back into the map";
        maplet->viewHistory(v, 0);
        // The history must hold its own copy, since the view passed in is deleted here while
        // entryX reads the entries later.
        delete v;
    }
    int entryX(int i) { return static_cast<MapTransform*>(maplet->history.elementAt(i))->centerX; }
    int step = 0;
};

TEST_F(MapletHistoryTest, TheMapletAnswersOnlyItsOwnClassIdAndMakesNothingByName)
{
    EXPECT_TRUE(maplet->instanceof(OID_MAPLET));
    EXPECT_FALSE(maplet->instanceof(OID_LISTENER));
    EXPECT_EQ(maplet->createInstance(String(u"com.tarnwell.maplet.Anything")), nullptr);
    EXPECT_EQ(maplet->createInstance(String(u"other.Thing")), nullptr);
}

TEST_F(MapletHistoryTest, AHundredAndOneDifferentViewsKeepTheLastHundred)
{
    ASSERT_GT(step, 20);
    // Neighbours lie a screen apart; the small offset i tells the entries apart.
    for (int i = 0; i < 101; i++)
        record(SPOT_X - step / 2 + (i % 2) * step + i);
    // Views 0 to 100 were recorded and view 0 fell out. Entry 0 is now view 1, which is odd and so
    // carries the extra step plus offset 1; entry 99 is view 100, even, with offset 100 alone.
    EXPECT_EQ(maplet->history.size(), 100);
    EXPECT_EQ(maplet->historyIndex, 99);
    EXPECT_EQ(entryX(0), SPOT_X - step / 2 + step + 1);
    EXPECT_EQ(entryX(99), SPOT_X - step / 2 + 100);
}

TEST_F(MapletHistoryTest, AViewSimilarToTheCurrentEntryAddsNothing)
{
    record(SPOT_X);
    record(SPOT_X + 1);
    EXPECT_EQ(maplet->history.size(), 1);
    EXPECT_EQ(maplet->historyIndex, 0);
    // The first view stays as it was recorded; the similar one does not replace it.
    EXPECT_EQ(entryX(0), SPOT_X);
}

TEST_F(MapletHistoryTest, AfterSteppingBackAViewLikeTheNextEntryMovesForwardWithoutAdding)
{
    record(SPOT_X);
    record(SPOT_X + step);
    record(SPOT_X + 2 * step);
    maplet->viewHistory(nullptr, -1);
    maplet->viewHistory(nullptr, -1);
    EXPECT_EQ(maplet->historyIndex, 0);
    // The current entry is 0, and this view lies one unit from entry 1. It matches the next entry,
    // so the index moves to 1 and entry 2 remains ahead.
    record(SPOT_X + step + 1);
    EXPECT_EQ(maplet->history.size(), 3);
    EXPECT_EQ(maplet->historyIndex, 1);
}

TEST_F(MapletHistoryTest, AfterSteppingBackANewViewDropsTheEntriesAhead)
{
    record(SPOT_X);
    record(SPOT_X + step);
    record(SPOT_X + 2 * step);
    maplet->viewHistory(nullptr, -1);
    maplet->viewHistory(nullptr, -1);
    // From index 0 this view resembles neither the current entry nor the next one. Entries 1 and 2
    // are dropped and it becomes the new entry 1, the last, so no step forward is left.
    record(SPOT_X - step);
    EXPECT_EQ(maplet->history.size(), 2);
    EXPECT_EQ(maplet->historyIndex, 1);
    EXPECT_EQ(entryX(0), SPOT_X);
    EXPECT_EQ(entryX(1), SPOT_X - step);
    EXPECT_FALSE(maplet->canStepHistory(1));
}

TEST_F(MapletHistoryTest, SteppingShowsTheEntryOnTheCanvas)
{
    record(SPOT_X);
    record(SPOT_X + step);
    EXPECT_TRUE(maplet->canStepHistory(-1));
    EXPECT_FALSE(maplet->canStepHistory(1));
    maplet->viewHistory(nullptr, -1);
    // getMapView hands out a copy that the caller must delete, here and after the step forward.
    MapTransform* shown = canvas->getMapView();
    EXPECT_EQ(shown->centerX, SPOT_X);
    delete shown;
    EXPECT_TRUE(maplet->canStepHistory(1));
    maplet->viewHistory(nullptr, 1);
    shown = canvas->getMapView();
    EXPECT_EQ(shown->centerX, SPOT_X + step);
    delete shown;
    EXPECT_EQ(maplet->historyIndex, 1);
}

TEST_F(MapletHistoryTest, SteppingBackAtTheFirstEntryDoesNothing)
{
    EXPECT_FALSE(maplet->canStepHistory(-1));
    EXPECT_FALSE(maplet->canStepHistory(1));
    maplet->viewHistory(nullptr, -1);
    // An empty history has index -1, and a step leaves it there.
    EXPECT_EQ(maplet->historyIndex, -1);
    record(SPOT_X);
    MapTransform* moved = viewAt(SPOT_X + step, SPOT_Y);
    // Moves the canvas away from the only entry without recording it. If the refused step below
    // showed entry 0 again, the centre would be back at SPOT_X.
    canvas->setMapView(moved, nullptr, nullptr);
    EXPECT_FALSE(maplet->canStepHistory(-1));
    maplet->viewHistory(nullptr, -1);
    EXPECT_EQ(maplet->historyIndex, 0);
    MapTransform* shown = canvas->getMapView();
    EXPECT_EQ(shown->centerX, SPOT_X + step);
    delete shown;
}

TEST_F(MapletHistoryTest, ANewFirstMapEmptiesTheHistoryAndASecondMapDoesNot)
{
    record(SPOT_X);
    record(SPOT_X + step);
    VLKPMap* second = makeMap();
    MapletMapPainter* secondEntry = new MapletMapPainter(second, nullptr, nullptr, nullptr, nullptr);
    // The fixture added its own entry before the maplet existed, so this is the canvas's second
    // map and the history stays.
    canvas->addMap(secondEntry);
    EXPECT_EQ(maplet->history.size(), 2);
    // The canvas starts over: its next map is its first.
    canvas->shutdown();
    canvas->addMap(entry);
    EXPECT_EQ(maplet->history.size(), 0);
    EXPECT_EQ(maplet->historyIndex, -1);
    EXPECT_FALSE(maplet->canStepHistory(-1));
    // The test made this entry and its map, so it frees them itself, the entry first because it
    // refers to the map.
    delete secondEntry;
    delete second;
}

TEST_F(MapletHistoryTest, ADrawnViewIsKeptAndRecordedUnlessFrozenOrFast)
{
    MapTransform* drawn = viewAt(SPOT_X, SPOT_Y);
    // As the canvas reports it: (view, 0, changed, frozen, fast).
    maplet->notification(canvas, 1, reinterpret_cast<MWORD>(drawn), 0, 1, 0, 0);
    ASSERT_NE(maplet->view, nullptr);
    // The maplet keeps a copy, which lets the test go on changing and finally delete the view it
    // reported.
    EXPECT_NE(maplet->view, drawn);
    EXPECT_EQ(maplet->view->centerX, SPOT_X);
    EXPECT_EQ(maplet->history.size(), 1);
    drawn->setCenter(SPOT_X + step, SPOT_Y);
    maplet->notification(canvas, 1, reinterpret_cast<MWORD>(drawn), 0, 1, 1, 0);
    maplet->notification(canvas, 1, reinterpret_cast<MWORD>(drawn), 0, 1, 0, 1);
    // The kept view has followed the reports to the new centre, although neither the frozen nor
    // the fast one added to the history.
    EXPECT_EQ(maplet->view->centerX, SPOT_X + step);
    EXPECT_EQ(maplet->history.size(), 1);
    delete drawn;
}

TEST_F(MapletHistoryTest, TheRunningCanvasRecordsWhatItDraws)
{
    canvas->start();
    // show waits until the draw request is processed, so the first view is drawn before the second
    // replaces it.
    show(viewAt(SPOT_X, SPOT_Y));
    show(viewAt(SPOT_X + step, SPOT_Y));
    EXPECT_EQ(maplet->history.size(), 2);
    EXPECT_EQ(maplet->historyIndex, 1);
    // The canvas is running now and its draw reports replace the maplet's view, so the view is
    // read under the maplet's lock.
    maplet->lock.lock();
    EXPECT_EQ(maplet->view->centerX, SPOT_X + step);
    maplet->lock.unlock();
}

// Counts the maplet's notifications.
class MetricLog : public Listener {
public:
    int notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override
    {
        calls.push_back({w1, w2, w3, w4, w5, w6});
        return 0;
    }
    // One row per notification, holding the six words that follow the sender.
    std::vector<std::vector<MWORD>> calls;
};

TEST_F(MapletHistoryTest, TheMetricSettingNotifiesOnlyWhenItChanges)
{
    MetricLog log;
    maplet->setListener(&log, true);
    EXPECT_TRUE(maplet->isMetricDisplay());
    maplet->setMetricDisplay(true);
    EXPECT_TRUE(log.calls.empty());
    maplet->setMetricDisplay(false);
    maplet->setMetricDisplay(false);
    maplet->setMetricDisplay(true);
    // Of the four calls, the first repeats the initial true and the third repeats false, so two
    // notify. The fourth word carries the new value, 0 and then 1.
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0], (std::vector<MWORD>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log.calls[1], (std::vector<MWORD>{1, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(maplet->isMetricDisplay());
    // The log is a local and the maplet lives until TearDown, so it must be unregistered before
    // the test returns.
    maplet->setListener(&log, false);
}

TEST_F(MapletHistoryTest, ADirtyPathInPixelsRepaintsItsBoxWidenedByTheMarginsOnThePanel)
{
    struct Row {
        const char* name;
        int start, add, end;
    };
    // The canvas lies at (5, 40) in the panel: (10, 20) to (30, 25) is 20 x 5, one pixel more on each side.
    for (const Row& row : {Row{"plain", 1, 2, 3}, Row{"plus ten", 11, 12, 13}}) {
        panel->repaints.clear();
        maplet->invalidatePath(row.start, 10, 20, true);
        maplet->invalidatePath(row.add, 30, 25, true);
        // The end call triggers the repaint but its own point is not added: with (1, 1) in the
        // box, the left edge would not be 10 - 1 = 9.
        maplet->invalidatePath(row.end, 1, 1, true);
        ASSERT_EQ(panel->repaints.size(), 1u) << row.name;
        const Rectangle& r = panel->repaints[0];
        EXPECT_EQ(r.x, 5 + 9) << row.name;
        EXPECT_EQ(r.y, 40 + 19) << row.name;
        // 20 + 2 wide and 5 + 2 high, for one pixel on each side.
        EXPECT_EQ(r.width, 22) << row.name;
        EXPECT_EQ(r.height, 7) << row.name;
    }
    panel->repaints.clear();
    // Codes 4 and 0 belong to neither sequence and must not cause a repaint.
    maplet->invalidatePath(4, 1, 1, true);
    maplet->invalidatePath(0, 1, 1, true);
    EXPECT_TRUE(panel->repaints.empty());
}

TEST_F(MapletHistoryTest, ADirtyPathInMapUnitsGoesThroughTheDrawnView)
{
    // Before the first draw the points are taken as they are.
    maplet->invalidatePath(1, 7, 8, false);
    EXPECT_EQ(maplet->dirtyRect.x, 7);
    EXPECT_EQ(maplet->dirtyRect.y, 8);
    MapTransform* drawn = viewAt(SPOT_X, SPOT_Y);
    maplet->notification(canvas, 1, reinterpret_cast<MWORD>(drawn), 0, 1, 0, 0);
    delete drawn;
    // The map length of 40 pixels, so the second point lands about 40 pixels right of the middle.
    int across = maplet->view->screenToMapLength(40);
    maplet->invalidatePath(1, SPOT_X, SPOT_Y, false);
    maplet->invalidatePath(2, SPOT_X + across, SPOT_Y, false);
    // The view's centre is the canvas's middle.
    EXPECT_EQ(maplet->dirtyRect.x, W / 2);
    EXPECT_EQ(maplet->dirtyRect.y, H / 2);
    // scaleX: pixels per map unit across.
    EXPECT_NEAR(maplet->dirtyRect.width, across * maplet->view->scaleX, 1);
    // Both points share one y. No end call was made, and the stored box is still without the
    // margin seen in the repaint test.
    EXPECT_EQ(maplet->dirtyRect.height, 0);
}

}  // namespace
