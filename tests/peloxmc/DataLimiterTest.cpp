// test-labels: threads
// The data limiter at the head of a map's controller chain, against the scripted map service: data calls held back
// while the session is busy, the newest one passed on at a tick once it has room, everything else passed at once.
#include "mapengine/CanvasTestSupport.h"

#include <memory>
#include <mutex>
#include <vector>

#include "maplet/MapDataController.h"
#include "maplet/MapletClassIds.h"
#include "maplet/SessionHolder.h"
#include "mbase/ClassIds.h"
#include "mnet/MNET.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "peloxmc/DataLimiter.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"
#include "support/AllLayersPainter.h"
#include "support/MapServiceScript.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

using namespace canvastest;
using mapservice::MapServiceScript;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

// The map's own controller, recording the events that reach it; its answer to events other than the data call is
// 100 + the event.
class RecordingController : public MapDataController {
public:
    using MapDataController::MapDataController;
    int notification(ListenerSupport* source, MWORD code, MWORD w2, MWORD w3, MWORD w4, MWORD w5,
                     MWORD w6) override
    {
        {
            std::lock_guard<std::mutex> held(mutex);
            events.push_back(static_cast<int>(code));
        }
        int answer = MapDataController::notification(source, code, w2, w3, w4, w5, w6);
        return code == DataLimiter::DATA_REQUEST ? answer : 100 + static_cast<int>(code);
    }
    std::vector<int> seen()
    {
        std::lock_guard<std::mutex> held(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<int> events;
};

class DataLimiterTest : public CanvasRuntimeTest {
protected:
    void startPackages() override
    {
        CanvasRuntimeTest::startPackages();
        MNET::init();
    }
    void stopPackages() override
    {
        MNET::deinit();
        CanvasRuntimeTest::stopPackages();
    }
    void TearDown() override
    {
        closeMap();
        CanvasRuntimeTest::TearDown();
    }

    // Ends what openMap made, for the next row.
    void closeMap()
    {
        if (ticksHeld)
            trigger->getClientLock().unlock();
        ticksHeld = false;
        service.holdAreas(false);
        holder.close();
        // The entry owns the limiter, which leaves the trigger and deletes the map's own controller.
        delete canvas;
        canvas = nullptr;
        delete entry;
        entry = nullptr;
        limiter = nullptr;
        own = nullptr;
        trigger.reset();
        delete map;
        map = nullptr;
        peer.reset();
    }

    // Connects to the service, opens its map and puts it on a canvas (not started) whose entry's controller is
    // the map's own; then the limiter of limit is installed at its head and, when registered, at a trigger whose
    // ticks are the test's own.
    void openMap(int limit, bool registered = true)
    {
        peer = std::make_unique<Peer>(Transport::Compressed, service.script());
        Request* connect = nullptr;
        holder.open(String("127.0.0.1"), peer->port(), String("user"), String("pw"), false, nullptr, nullptr,
                    connect);
        ASSERT_TRUE(connect->waitProcessed(5000));
        ASSERT_EQ(0, connect->status);
        connect->release();
        Request* open = nullptr;
        map = holder.getClient()->openMap(String("city"), open, nullptr, 0, nullptr, 0);
        ASSERT_TRUE(open->waitProcessed(5000));
        ASSERT_EQ(0, open->status);
        open->release();
        painter.map = map;
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        own = new RecordingController(&holder, -1, -1, 0);
        entry = new MapPainterBase(map, &painter, own);
        canvas->addMap(entry);
        // The map's own controller learns its entry from a first data call that asks for nothing.
        own->setMode(-1, false);
        std::unique_ptr<MapTransform> first(new MapTransform(canvas));
        own->notification(canvas, DataLimiter::DATA_REQUEST, reinterpret_cast<MWORD>(first.get()),
                          reinterpret_cast<MWORD>(entry), 0, 0, 0);
        own->setMode(0, false);
        own->events.clear();
        limiter = new DataLimiter(&holder, limit);
        canvas->lock.lock();
        limiter->install(entry);
        canvas->lock.unlock();
        if (!registered)
            return;
        trigger = std::make_unique<Trigger>(5, String(u"NATRI"));
        trigger->registerClient(limiter, true);
        // Held from here on, the trigger's thread fires nothing: the test ticks by itself.
        trigger->getClientLock().lock();
        ticksHeld = true;
    }

    // n area requests the service holds open (views apart from the data calls' views).
    void keepOpen(int n)
    {
        service.holdAreas(true);
        size_t before = service.areas().size();
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<MapTransform> v(view(-1 - i));
            own->scheduleRequests(v.get(), true, nullptr);
        }
        ASSERT_TRUE(service.waitAreas(before + n, 5000));
        ASSERT_TRUE(within5s([&] { return holder.getSession()->getPendingCount() == n; }));
    }

    // A quarter of the map around a centre moved by k fifths of the quarter's width; the caller owns it.
    MapTransform* view(int k)
    {
        MapTransform* v = new MapTransform(canvas);
        v->zoomBy(25);
        v->setCenter(v->centerX + k * v->getVisibleRect()->width / 5, v->centerY);
        return v;
    }

    // The canvas's data call for v through the entry's controller, the limiter.
    int dataCall(MapTransform* v)
    {
        return limiter->notification(canvas, DataLimiter::DATA_REQUEST, reinterpret_cast<MWORD>(v),
                                     reinterpret_cast<MWORD>(entry), 0, 0, 0);
    }

    // A trigger tick as the trigger runs it: its client lock held.
    void tick()
    {
        trigger->getClientLock().lock();
        limiter->onTrigger();
        trigger->getClientLock().unlock();
    }

    static bool sameRect(const Rectangle* r, const mapservice::AskedArea& a)
    {
        return r->x == a.left && r->y == a.top && r->x + r->width == a.right && r->y + r->height == a.bottom;
    }

    MapServiceScript service;
    std::unique_ptr<Peer> peer;
    SessionHolder holder;
    AllLayersPainter painter{0, 0};
    RecordingController* own = nullptr;
    DataLimiter* limiter = nullptr;
    std::unique_ptr<Trigger> trigger;
    bool ticksHeld = false;
};

TEST_F(DataLimiterTest, InstallingPutsTheLimiterAtTheHeadOfTheEntrysChain)
{
    openMap(7);
    EXPECT_EQ(limiter, entry->controller);
    EXPECT_TRUE(limiter->hasWrapped());
    EXPECT_FALSE(DataLimiter(&holder, 7).hasWrapped());
    for (int id : std::vector<int>{OID_DATALIMITER, OID_MAPDATACONTROLLER, OID_LISTENER, OID_TRIGGERCLIENT})
        EXPECT_TRUE(limiter->instanceof(id)) << id;
    EXPECT_FALSE(limiter->instanceof(OID_PMAPDATACONTROLLER));
    EXPECT_EQ(250, limiter->getInterval());
}

TEST_F(DataLimiterTest, AtTheLimitOnlyTheLastDataCallIsKeptAndTheNextTickAfterTheCountDropsSendsIt)
{
    openMap(7);
    keepOpen(7);
    std::unique_ptr<MapTransform> first(view(1)), second(view(3)), third(view(5));
    EXPECT_EQ(DataLimiter::HELD_BACK, dataCall(first.get()));
    EXPECT_EQ(DataLimiter::HELD_BACK, dataCall(second.get()));
    EXPECT_EQ(DataLimiter::HELD_BACK, dataCall(third.get()));
    EXPECT_TRUE(own->seen().empty());
    // A copy of the last call's view is kept, not the caller's object.
    MapTransform* kept = limiter->keptRequest();
    ASSERT_NE(nullptr, kept);
    EXPECT_NE(third.get(), kept);
    EXPECT_EQ(third->centerX, kept->centerX);

    // While the session is still full a tick keeps it.
    tick();
    EXPECT_EQ(kept, limiter->keptRequest());
    EXPECT_TRUE(own->seen().empty());

    service.answerHeldAreas();
    ASSERT_TRUE(within5s([&] { return holder.getSession()->getPendingCount() < 7; }));
    tick();
    EXPECT_EQ(nullptr, limiter->keptRequest());
    EXPECT_EQ(std::vector<int>({DataLimiter::DATA_REQUEST}), own->seen());
    ASSERT_TRUE(service.waitAreas(8, 5000));
    EXPECT_TRUE(sameRect(third->getVisibleRect(), service.areas()[7]));
    // Nothing is left to send.
    tick();
    EXPECT_EQ(1u, own->seen().size());
}

// Each row: the limit, the requests open before, the data calls made and how many of them go on at once (each one
// that goes on opens one more request).
TEST_F(DataLimiterTest, DataCallsGoOnAtOnceBelowTheLimitOrWithoutOne)
{
    struct Row {
        const char* name;
        int limit;
        int open;
        int calls;
        int passed;
    } rows[] = {
        {"limit 7, 6 open", 7, 6, 2, 1},
        {"limit 7, 7 open", 7, 7, 1, 0},
        {"no limit, 7 open", -1, 7, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openMap(row.limit);
        keepOpen(row.open);
        size_t before = service.areas().size();
        for (int i = 0; i < row.calls; i++) {
            std::unique_ptr<MapTransform> v(view(1 + 2 * i));
            EXPECT_EQ(i < row.passed ? 0 : DataLimiter::HELD_BACK, dataCall(v.get())) << i;
            if (i < row.passed) {
                ASSERT_TRUE(service.waitAreas(before + i + 1, 5000));
                ASSERT_TRUE(within5s([&] { return holder.getSession()->getPendingCount() == row.open + i + 1; }));
            }
        }
        EXPECT_EQ(static_cast<size_t>(row.passed), own->seen().size());
        EXPECT_EQ(row.passed == row.calls, limiter->keptRequest() == nullptr);
        closeMap();
    }
}

TEST_F(DataLimiterTest, OtherEventsPassAtOnceWhateverTheCount)
{
    openMap(7);
    keepOpen(7);
    std::unique_ptr<MapTransform> v(view(1));
    for (int event : {1, 2, 5, 6, 28}) {
        EXPECT_EQ(100 + event, limiter->notification(canvas, event, reinterpret_cast<MWORD>(v.get()),
                                                     reinterpret_cast<MWORD>(entry), 0, 0, 0))
            << event;
    }
    EXPECT_EQ(std::vector<int>({1, 2, 5, 6, 28}), own->seen());
    EXPECT_EQ(nullptr, limiter->keptRequest());
}

TEST_F(DataLimiterTest, TheKeptRequestHandedInAgainStaysKeptAndIsNotDeletedInBetween)
{
    openMap(7);
    keepOpen(7);
    std::unique_ptr<MapTransform> v(view(2));
    ASSERT_EQ(DataLimiter::HELD_BACK, dataCall(v.get()));
    MapTransform* kept = limiter->keptRequest();
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(DataLimiter::HELD_BACK, dataCall(kept));
    EXPECT_EQ(kept, limiter->keptRequest());
    // Still the copy of the call's view (ASan would report a freed object here).
    EXPECT_EQ(v->centerX, kept->centerX);
    EXPECT_EQ(v->getVisibleRect()->width, kept->getVisibleRect()->width);
}

TEST_F(DataLimiterTest, WithoutATriggerEachCallIsLoggedAndStillPassesOrIsKept)
{
    openMap(7, false);
    std::unique_ptr<MapTransform> v(view(1));
    EXPECT_EQ(0, dataCall(v.get()));
    EXPECT_NE(std::string::npos, logText().find("DataLimiter not registered at Trigger!"));
    EXPECT_EQ(std::vector<int>({DataLimiter::DATA_REQUEST}), own->seen());
}

}  // namespace
