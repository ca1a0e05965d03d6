// test-labels: threads
// The protocol client used from several threads at once while its answers arrive on the dispatch thread.
#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "mapengine/VLKPMap.h"
#include "mutil/Listener.h"
#include "mutil/Request.h"
#include "mbase/Exception.h"
#include "mbase/Thread.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"
#include "protocol/VLKRequest.h"
#include "TransportTestStreams.h"
#include "protocol/MSession.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/Session.h"
#include "support/BlockedThread.h"
#include "support/MapServiceScript.h"
#include "support/SessionNetTest.h"
#include "support/Within.h"
#include "support/VorlinkPeer.h"

using MCLIENT::MSession;
using mapservice::MapServiceScript;
using vorlinkpeer::Out;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

using MSessionConcurrencyTest = SessionNetTest;

// Starts a session to peer (telling sessionListener about it, when given) with its protocol client, and opens the
// map "city" on it; the test fails when the map is not open within 5 s.
void openCity(Peer& peer, Session*& session, MSession*& client, VLKPMap*& map, Listener* sessionListener = nullptr) {
    session = new Session(String("127.0.0.1"), peer.port(), false, nullptr);
    if (sessionListener)
        session->setListener(sessionListener, true);
    client = MSession::create(session);
    session->start();
    Request* open = nullptr;
    map = client->openMap(String("city"), open, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(open->waitProcessed(5000));
    open->release();
}

// Area requests and layer releases are built on the callers' threads while earlier ones are answered.
TEST_F(MSessionConcurrencyTest, RequestsBuiltOnSeveralThreadsWhileAnswersArriveAllComplete) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    Session* session = nullptr;
    MSession* client = nullptr;
    VLKPMap* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openCity(peer, session, client, map));

    constexpr int kThreads = 3, kRounds = 40;
    std::vector<int> completed(kThreads, 0);
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            std::vector<Request*> sent;
            for (int i = 0; i < kRounds; ++i) {
                Request* r = nullptr;
                if (i % 4 == 3) {
                    unsigned char flags[3] = {0, 0, 1};
                    client->releaseLayers(map, flags, 3, r);
                } else {
                    MapAreaRequest* area = new MapAreaRequest(map);
                    area->width = 500 + i;
                    area->height = 500;
                    area->wanted[i % 3] = 1;
                    client->requestMapArea(area, r);
                    area->release();
                }
                sent.push_back(r);
            }
            for (Request* r : sent) {
                if (r->waitProcessed(5000) && r->status == 0)
                    ++completed[t];
                r->release();
            }
        });
    }
    for (std::thread& t : callers)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kRounds, completed[t]) << t;
    EXPECT_EQ("", peer.parseError());
    delete session;
    delete map;
}

// Raises a flag when its request completes. The flag is relaxed on purpose: it orders nothing, like the UI thread
// that opens a map again at any moment after an answer arrived.
class CompletionFlag : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
        done.store(true, std::memory_order_relaxed);
        return 0;
    }
    std::atomic<bool> done{false};
};

// The panel opens its maps again after a reconnect while an area status on the dispatch thread resets the layer
// the map last updated; the open request carries that layer.
TEST_F(MSessionConcurrencyTest, AMapOpenedAgainAfterAnAreaStatusReadsItsLastLayerUnderTheMapsLock) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    Session* session = nullptr;
    MSession* client = nullptr;
    VLKPMap* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openCity(peer, session, client, map));

    CompletionFlag flag;
    Request* areaDone = new Request();
    areaDone->setListener(&flag, true);
    Request* slot = areaDone;
    MapAreaRequest* area = new MapAreaRequest(map);
    area->width = 500;
    area->height = 500;
    client->requestMapArea(area, slot);
    area->release();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!flag.done.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(flag.done.load(std::memory_order_relaxed));

    Request* again = nullptr;
    client->openMap(String("city"), again, map, 0, nullptr, 0);
    ASSERT_TRUE(again->waitProcessed(5000));
    EXPECT_EQ(0, again->status);
    again->release();
    ASSERT_TRUE(areaDone->waitProcessed(5000));
    EXPECT_EQ(0, areaDone->status);
    areaDone->setListener(&flag, false);
    areaDone->release();
    EXPECT_EQ("", peer.parseError());
    delete session;
    delete map;
}

// The writer thread frames requests that carry the map's generation while an answer on the dispatch thread moves
// it on (a re-open of a stored map and area requests both send it).
TEST_F(MSessionConcurrencyTest, FramesReadTheMapGenerationWhileAnswersChangeIt) {
    VLKPMap map;
    map.headerValue = 2.5;
    map.infoText = String("i");
    MapAreaRequest* area = new MapAreaRequest(&map);
    std::thread answers([&] {
        for (int i = 0; i < 200; ++i)
            map.clearLayers(nullptr, 0);
    });
    for (int i = 0; i < 200; ++i) {
        VLKRequest open(VLKRequest::OPEN_MAP, nullptr);
        open.text = String("m");
        open.map = &map;
        MGenericDescriptor* d = new MGenericDescriptor();
        d->addField(u"MT", MGenericDescriptor::SHORT, nullptr);
        open.record = new MGeneric(d, nullptr, 0);
        VLKRequest areaRequest(VLKRequest::MAP_AREA, nullptr);
        area->addRef();
        areaRequest.area = area;
        MemoryTransport<TPIO> t;
        Exception* err = nullptr;
        open.write(&t.io, err);
        areaRequest.write(&t.io, err);
        EXPECT_EQ(nullptr, err);
        delete err;
    }
    answers.join();
    area->release();
}

// Counts the pending-list notices of a session that name one pending request, and the ones that name none.
class PendingWatch : public Listener {
public:
    int notification(ListenerSupport*, MWORD kind, MWORD, MWORD, MWORD count, MWORD, MWORD) override {
        if (kind == 3)
            ++(count == 0 ? empty : one);
        return 0;
    }
    std::atomic<int> one{0};
    std::atomic<int> empty{0};
};

// A stop on another thread completes and releases a request whose status answer is being delivered; the delivery
// must not touch it afterwards.
TEST_F(MSessionConcurrencyTest, AStopWhileAStatusIsDeliveredLeavesTheDeliveryARequestToFinish) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    Session* session = nullptr;
    MSession* client = nullptr;
    VLKPMap* map = nullptr;
    PendingWatch watch;
    ASSERT_NO_FATAL_FAILURE(openCity(peer, session, client, map, &watch));
    ASSERT_TRUE(within5s([&] { return watch.empty.load() == 1; }));

    // The delivery of the close's status waits for the client's lock once it has found the request.
    client->lock.lock();
    Request* r = nullptr;
    client->closeMap(map, r);
    // A caller that gives up its slot leaves the pending list the last reference.
    r->release();
    // Notices: the open sent, the close sent, the close's status finding it.
    bool found = within5s([&] { return watch.one.load() == 3; });
    std::thread stopper([&] { session->stop(); });
    bool emptied = within5s([&] { return watch.empty.load() == 2; });
    client->lock.unlock();
    stopper.join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(emptied);
    session->setListener(&watch, false);
    delete session;
    delete map;
}

// Records the system id of the dispatch thread "S" from the pending-list notices it sends, and counts them.
class DispatchWatch : public Listener {
public:
    int notification(ListenerSupport*, MWORD kind, MWORD, MWORD, MWORD, MWORD, MWORD) override {
        Thread* t = Thread::currentThread();
        if (kind == 3 && t && t->getName().equals(u"S")) {
            tid = Thread::currentThreadID();
            ++notices;
        }
        return 0;
    }
    std::atomic<uint32_t> tid{0};
    std::atomic<int> notices{0};
};

// Tells when a request has been ended by its first completion.
class EndWatch : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
        ended = true;
        return 0;
    }
    std::atomic<bool> ended{false};
};

// An area's status answer found its request and waits for the map's lock while a stop on another thread ends the
// request: the late delivery writes nothing into the request the stop has ended.
TEST_F(MSessionConcurrencyTest, AnAreaStatusDeliveredWhileAStopEndsTheRequestLeavesTheStopsEnd) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    Session* session = nullptr;
    MSession* client = nullptr;
    VLKPMap* map = nullptr;
    DispatchWatch watch;
    ASSERT_NO_FATAL_FAILURE(openCity(peer, session, client, map, &watch));

    service.holdAreas(true);
    Request* r = nullptr;
    MapAreaRequest* area = new MapAreaRequest(map);
    area->width = 500;
    area->height = 500;
    client->requestMapArea(area, r);
    area->release();
    EndWatch end;
    r->setListener(&end, true);
    // Written (the writer reads the map's generation under its lock) and recorded by the service.
    ASSERT_TRUE(service.waitAreas(1, 5000));
    const int before = watch.notices.load();
    map->storeLock.lock();
    service.answerHeldAreas();
    const bool reached = within5s([&] { return watch.notices.load() > before && blockedOnALock(watch.tid.load()); });
    std::thread stopper([&] { session->stop(); });
    const bool ended = within5s([&] { return end.ended.load(); });
    map->storeLock.unlock();
    stopper.join();
    EXPECT_TRUE(reached);
    EXPECT_TRUE(ended);
    EXPECT_EQ(Session::STATE_STOPPED, r->status);
    EXPECT_EQ(static_cast<Object*>(session), r->result);
    r->setListener(&end, false);
    r->release();
    session->setListener(&watch, false);
    delete session;
    delete map;
}

// Holds the writing thread, once armed, as it is about to write its next message, until let go (at most 10 s).
class WriterHold : public Listener {
public:
    int notification(ListenerSupport*, MWORD kind, MWORD, MWORD, MWORD value, MWORD, MWORD) override {
        if (kind != 1 || value != 1 || !armed.exchange(false))
            return 0;
        std::unique_lock<std::mutex> g(m);
        holding = true;
        cv.notify_all();
        cv.wait_for(g, std::chrono::seconds(10), [&] { return released; });
        return 0;
    }
    bool waitHolding() {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::seconds(5), [&] { return holding; });
    }
    void letGo() {
        std::lock_guard<std::mutex> g(m);
        released = true;
        cv.notify_all();
    }
    std::atomic<bool> armed{false};

private:
    std::mutex m;
    std::condition_variable cv;
    bool holding = false, released = false;
};

// A service may answer a request before the client has written it. The answer completes the request and its
// sender lets go of the message, but the writing thread still has it: it writes the whole request afterwards from
// a message nobody has freed.
TEST_F(MSessionConcurrencyTest, AnAreaAnsweredBeforeItsRequestIsWrittenIsStillWrittenWhole) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    Session* session = nullptr;
    MSession* client = nullptr;
    VLKPMap* map = nullptr;
    WriterHold hold;
    ASSERT_NO_FATAL_FAILURE(openCity(peer, session, client, map, &hold));
    size_t before = peer.frames().size();

    hold.armed = true;
    MapAreaRequest* area = new MapAreaRequest(map);
    area->width = 640;
    area->height = 480;
    area->wanted[0] = 1;
    Request* r = nullptr;
    client->requestMapArea(area, r);
    area->release();
    ASSERT_TRUE(hold.waitHolding());
    peer.answer(Out().i16(20100).i32(r->getId()).i16(0).str(u"").bytes());
    bool answered = r->waitProcessed(5000);
    int status = r->status;
    hold.letGo();
    EXPECT_TRUE(answered);
    EXPECT_EQ(0, status);
    ASSERT_TRUE(peer.waitFrames(before + 1, 5000));
    vorlinkpeer::Frame sent = peer.frames()[before];
    EXPECT_EQ(r->getId(), sent.requestId);
    EXPECT_TRUE(sent.magicOk);
    EXPECT_EQ(20005, sent.id);
    r->release();
    session->setListener(&hold, false);
    delete session;
    delete map;
}

// Once started, on each pending-list notice of the dispatch thread "S", has its own thread read the client's last
// status and waits (at most 1 s) until it has. The handshake is relaxed on purpose: it orders nothing, so the
// reading thread meets the dispatch thread only through the client's lock, as the map service client's usage
// report does.
class StatusReporter : public Listener {
public:
    ~StatusReporter() override { stop(); }
    // Ends the reading thread (the joining orders its reads before whatever follows).
    void stop() {
        armed.store(false, std::memory_order_relaxed);
        finished.store(true, std::memory_order_relaxed);
        if (thread.joinable())
            thread.join();
    }
    void start(MSession* c) {
        client = c;
        thread = std::thread([this] { run(); });
        armed.store(true, std::memory_order_relaxed);
    }
    int notification(ListenerSupport*, MWORD kind, MWORD, MWORD, MWORD, MWORD, MWORD) override {
        Thread* t = Thread::currentThread();
        if (kind != 3 || !armed.load(std::memory_order_relaxed) || !t || !t->getName().equals(u"S"))
            return 0;
        const int asked = wanted.fetch_add(1, std::memory_order_relaxed) + 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (served.load(std::memory_order_relaxed) < asked && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return 0;
    }
    std::atomic<int> served{0};

private:
    void run() {
        while (!finished.load(std::memory_order_relaxed)) {
            const int asked = wanted.load(std::memory_order_relaxed);
            if (asked == served.load(std::memory_order_relaxed)) {
                std::this_thread::yield();
                continue;
            }
            client->lock.lock();
            String text(client->errorText);
            const int code = client->errorCode;
            client->lock.unlock();
            if (code == 0 && text.length() == 0)
                served.store(asked, std::memory_order_relaxed);
        }
    }

    MSession* client = nullptr;
    std::atomic<bool> armed{false};
    std::atomic<int> wanted{0};
    std::atomic<bool> finished{false};
    std::thread thread;
};

// The map service client reports the last status (its code and text) while area statuses arrive on the dispatch
// thread, which writes them: both sides hold the client's lock.
TEST_F(MSessionConcurrencyTest, TheLastStatusIsReadUnderTheClientsLockWhileStatusesArrive) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    Session* session = nullptr;
    MSession* client = nullptr;
    VLKPMap* map = nullptr;
    StatusReporter reporter;
    ASSERT_NO_FATAL_FAILURE(openCity(peer, session, client, map, &reporter));
    reporter.start(client);

    constexpr int kAreas = 4;
    int completed = 0;
    for (int i = 0; i < kAreas; ++i) {
        MapAreaRequest* area = new MapAreaRequest(map);
        area->width = 500 + i;
        area->height = 500;
        area->wanted[i % 3] = 1;
        Request* r = nullptr;
        client->requestMapArea(area, r);
        area->release();
        if (r->waitProcessed(5000) && r->status == 0)
            ++completed;
        r->release();
    }
    EXPECT_EQ(kAreas, completed);
    EXPECT_GT(reporter.served.load(), 0);
    session->setListener(&reporter, false);
    reporter.stop();
    delete session;
    delete map;
}

}  // namespace
