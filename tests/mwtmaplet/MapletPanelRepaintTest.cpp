// test-labels: threads
// The map panel and its canvas's render thread: the repaint bridge shows frames without ever holding the render
// thread for long, the panel's paint completes a waiting frame, and the re-open of the canvas's maps never runs
// on the render thread.
#include <atomic>
#include <thread>

#include "mawt/Graphics.h"
#include "mutil/Listener.h"
#include "mwtmaplet/RepaintBridge.h"
#include "support/MapletPanelFixture.h"

namespace {

class MapletPanelRepaintTest : public MapletPanelFixture {
protected:
    Request* pendingOf(RepaintBridge* bridge)
    {
        bridge->pendingLock.lock();
        Request* r = bridge->pending;
        bridge->pendingLock.unlock();
        return r;
    }
    // Sets a view centred on (x, y) and waits until the canvas has drawn it; answers the request's status.
    int drawAt(int x, int y)
    {
        MapTransform* view = canvas()->getMapView();
        view->setCenter(x, y);
        Request* drawn = canvas()->setMapView(view, nullptr, new Request());
        const bool done = drawn->waitProcessed(5000);
        const int status = done ? drawn->status : 1;
        if (!done)
            drawn->setProcessed(1, nullptr);
        drawn->release();
        return status;
    }
};

TEST_F(MapletPanelRepaintTest, TheBridgeHangsOnTheCanvas)
{
    openPanel();
    ASSERT_NE(nullptr, mapPanel->bridge);
    EXPECT_EQ(static_cast<Listener*>(mapPanel->bridge), canvas()->repaintListener);
    EXPECT_EQ(static_cast<Component*>(panel), mapPanel->bridge->rootPanel);
    EXPECT_TRUE(mapPanel->bridge->instanceof(256));
    // The panel's paint left the canvas area's place in the root panel.
    mapPanel->bridge->pendingLock.lock();
    const Rectangle shown = mapPanel->bridge->shownArea;
    mapPanel->bridge->pendingLock.unlock();
    EXPECT_TRUE(Rectangle(PANEL_X + 4, PANEL_Y + 4, PANEL_W - 8, PANEL_H - 8).equals(&shown));
}

// The UI thread is busy (nothing pumps the loop): every frame is still drawn, the bridge giving up on each after
// its short wait.
TEST_F(MapletPanelRepaintTest, FramesKeepComingWhileTheUIThreadIsBusy)
{
    openPanel();
    showBlankMap();
    const int64_t before = canvas()->getDrawCount();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, drawAt(1000 + 300 * i, 2000)) << i;
    EXPECT_GE(canvas()->getDrawCount(), before + 5);
    EXPECT_EQ(nullptr, pendingOf(mapPanel->bridge)) << "no frame is left waiting";
}

TEST_F(MapletPanelRepaintTest, ARenderThreadGivesUpOnAFrameTheUIDoesNotPaint)
{
    openPanel();
    RepaintBridge* bridge = mapPanel->bridge;
    std::atomic<int> answered{-1};
    std::thread render([&] { answered = bridge->notification(nullptr, 25, 0, 0, 0, 0, 0); });
    render.join();
    EXPECT_EQ(0, answered.load());
    EXPECT_EQ(nullptr, pendingOf(bridge));
}

TEST_F(MapletPanelRepaintTest, OtherCanvasEventsAreIgnored)
{
    openPanel();
    RepaintBridge* bridge = mapPanel->bridge;
    for (int event : {0, 1, 2, 5, 6, 24, 26, 27})
        EXPECT_EQ(0, bridge->notification(nullptr, event, 0, 0, 0, 0, 0)) << event;
    EXPECT_EQ(nullptr, pendingOf(bridge));
}

TEST_F(MapletPanelRepaintTest, ThePanelsPaintCompletesTheWaitingFrame)
{
    openPanel();
    RepaintBridge* bridge = mapPanel->bridge;
    Request* frame = new Request();
    bridge->pendingLock.lock();
    // The bridge's own reference, which the paint gives back.
    frame->addRef();
    bridge->pending = frame;
    bridge->pendingLock.unlock();
    Graphics* g = panel->getGraphics();
    ASSERT_NE(nullptr, g);
    panel->lock();
    mapPanel->update(*g, true);
    panel->unlock();
    delete g;
    EXPECT_TRUE(frame->isProcessed());
    EXPECT_EQ(0, frame->status);
    EXPECT_EQ(nullptr, pendingOf(bridge));
    frame->release();
}

// A frame that a render thread waits for is completed by the next paint of the panel through the loop.
TEST_F(MapletPanelRepaintTest, APaintThroughTheLoopEndsTheRenderThreadsWait)
{
    openPanel();
    RepaintBridge* bridge = mapPanel->bridge;
    std::atomic<bool> done{false};
    std::thread render([&] {
        bridge->notification(nullptr, 25, 0, 0, 0, 0, 0);
        done = true;
    });
    pump();
    render.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(nullptr, pendingOf(bridge));
}

TEST_F(MapletPanelRepaintTest, ReopensTheCanvasesMapsWithThePersistenceSettings)
{
    openPanel();
    showBlankMap();
    setParameter(u"persistenceDuration", u"3600");
    mapPanel->reopenMaps();
    EXPECT_EQ(2, service.openCount());
    std::vector<int> openValues;
    for (vorlinkpeer::Frame f : peer->frames())
        if (f.id == 20011)
            openValues.push_back(f.openValue);
    EXPECT_EQ((std::vector<int>{0, 3600}), openValues);
    EXPECT_EQ(std::string::npos, logText().find("was not opened again"));
}

TEST_F(MapletPanelRepaintTest, ReopeningWaitsABoundedTimeForTheService)
{
    openPanel();
    showBlankMap();
    silentOpens = true;
    mapPanel->reopenWaitMs = 200;
    mapPanel->reopenMaps();
    EXPECT_NE(std::string::npos, logText().find("MapletPanel: map city_test was not opened again"));
}

// Runs the re-open on the render thread, as a paint trigger's first step.
class ReopenOnRenderThread : public Listener {
public:
    explicit ReopenOnRenderThread(MapletPanel* panel) : panel(panel) {}
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        panel->reopenMaps();
        ran = true;
        return -1;
    }
    MapletPanel* panel;
    std::atomic<bool> ran{false};
};

TEST_F(MapletPanelRepaintTest, TheRenderThreadNeverWaitsForAReopen)
{
    openPanel();
    showBlankMap();
    silentOpens = true;
    ReopenOnRenderThread trigger(mapPanel);
    canvas()->setPaintTrigger(&trigger);
    for (int i = 0; i < 500 && !trigger.ran; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(trigger.ran.load());
    EXPECT_EQ(0, drawAt(1500, 1500)) << "the render thread goes on drawing";
    int opens = 0;
    for (vorlinkpeer::Frame f : peer->frames())
        opens += f.id == 20011 ? 1 : 0;
    EXPECT_EQ(1, opens) << "nothing was sent from the render thread";
}

} // namespace
