// test-labels: threads
// The map panel's session holder and observer against the test service: open, close and a lost connection.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "maplet/MapletClassIds.h"
#include "maplet/SessionHolder.h"
#include "maplet/SessionObserver.h"
#include "mutil/Listener.h"
#include "mutil/Request.h"
#include "platform/os/Clock.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"
#include "protocol/VLKNamedRecord.h"
#include "support/SessionNetTest.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

using MCLIENT::MSession;
using vorlinkpeer::Frame;
using vorlinkpeer::Out;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

// Answers connects; generic calls named "echo" get their answer by id, every other call stays open.
void service(Peer& p, const Frame& f) {
    if (f.id == 20015)
        p.answer(Out().i16(20101).i32(f.requestId).i32(1).str(u"").str(u"service 1.0").descriptor({{4, u"v"}}).i32(7)
                     .bytes());
    if (f.id == 10042 && f.text == "echo")
        p.answer(Out().i16(10043).str(u"echo").i32(f.requestId).i32(0).i16(0).descriptor({{4, u"n"}}).i32(1).bytes());
}

// Counts losses and records what the holder told it.
class CountingObserver : public SessionObserver {
public:
    ~CountingObserver() override { detach(); }
    void onSessionLost() override { ++losses; }
    void sessionChanged(Session* session, bool opened) override {
        {
            std::lock_guard<std::mutex> g(m);
            told.emplace_back(session, opened);
        }
        SessionObserver::sessionChanged(session, opened);
    }
    std::vector<std::pair<Session*, bool>> calls() {
        std::lock_guard<std::mutex> g(m);
        return told;
    }
    std::atomic<int> losses{0};
    std::mutex m;
    std::vector<std::pair<Session*, bool>> told;
};

// A gate that one thread waits at (at most 10 s) until another opens it.
class Gate {
public:
    // Tells that the caller arrived, then waits for the gate to open.
    void pass() {
        std::unique_lock<std::mutex> held(m);
        arrived = true;
        changed.notify_all();
        changed.wait_for(held, std::chrono::seconds(10), [&] { return opened; });
    }
    bool awaitArrival() {
        std::unique_lock<std::mutex> held(m);
        return changed.wait_for(held, std::chrono::seconds(5), [&] { return arrived; });
    }
    void open() {
        std::lock_guard<std::mutex> held(m);
        opened = true;
        changed.notify_all();
    }

private:
    std::mutex m;
    std::condition_variable changed;
    bool arrived = false;
    bool opened = false;
};

// Holds the holder's report of an opened session at a gate (the test's: the observer may go meanwhile) before
// handling it.
class GatedObserver : public CountingObserver {
public:
    explicit GatedObserver(Gate* gate) : gate(gate) {}
    void sessionChanged(Session* session, bool opened) override {
        if (opened)
            gate->pass();
        CountingObserver::sessionChanged(session, opened);
    }
    Gate* gate;
};

// Holds whoever notifies it at its gate: the thread completing a request it listens to.
class GatedListener : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
        gate.pass();
        return 0;
    }
    Gate gate;
};

class SessionObserverTest : public SessionNetTest {
protected:
    void startPackages() override {
        SessionNetTest::startPackages();
        plat::TestClock::set(1000000, 5000);
    }
    void stopPackages() override {
        plat::TestClock::clear();
        SessionNetTest::stopPackages();
    }

    void TearDown() override {
        for (Request* r : calls)
            r->release();
        delete observer;
        delete holder;
        NetTest::TearDown();
    }

    // The holder connects to the peer and the observer watches it.
    void openWatched(Peer& peer, int maxOpen, int flags) {
        holder = new SessionHolder;
        observer = new CountingObserver;
        observer->init(holder, nullptr, maxOpen, 20000, flags);
        Request* connect = nullptr;
        holder->open(String("127.0.0.1"), peer.port(), String("hello"), String("pw"), false, nullptr, nullptr,
                     connect);
        ASSERT_TRUE(connect->waitProcessed(5000));
        ASSERT_EQ(0, connect->status);
        connect->release();
        ASSERT_TRUE(within5s([&] { return holder->getSession()->getPendingCount() == 0; }));
    }

    // A generic call that the service answers ("echo") or leaves open.
    Request* call(const char* name) {
        Request* r = new Request;
        calls.push_back(r);
        holder->getClient()->sendGenericRequest(new VLKNamedRecord(String(name), new MGenericDescriptor(), true), r);
        return r;
    }

    // A call that the service leaves open and whose end, with the session's stop, holds at listener's gate.
    Request* heldCall(GatedListener* listener) {
        Request* r = new Request;
        calls.push_back(r);
        r->setListener(listener, true);
        holder->getClient()->sendGenericRequest(new VLKNamedRecord(String("slow"), new MGenericDescriptor(), true), r);
        return r;
    }

    bool pendingIs(int n) {
        return within5s([&] { return holder->getSession()->getPendingCount() == n; });
    }

    SessionHolder* holder = nullptr;
    CountingObserver* observer = nullptr;
    std::vector<Request*> calls;
};

TEST_F(SessionObserverTest, HolderOpensConnectsAndClosesTellingItsListener) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 6, SessionObserver::WATCH_PENDING);
    EXPECT_TRUE(holder->instanceof(OID_SESSIONHOLDER));
    Session* session = holder->getSession();
    EXPECT_TRUE(holder->getClient()->connected);
    EXPECT_EQ(0, session->getState());
    observer->onTrigger();
    EXPECT_EQ(0, observer->losses.load());

    holder->close();
    EXPECT_EQ(nullptr, holder->getSession());
    EXPECT_EQ(nullptr, holder->getClient());
    auto told = observer->calls();
    ASSERT_EQ(2u, told.size());
    EXPECT_EQ(std::make_pair(session, true), told[0]);
    EXPECT_EQ(std::make_pair(static_cast<Session*>(nullptr), false), told[1]);
    // A closed holder is not watched.
    observer->onTrigger();
    EXPECT_EQ(0, observer->losses.load());
}

TEST_F(SessionObserverTest, CloseWithoutASessionOnlyTellsTheListener) {
    holder = new SessionHolder;
    observer = new CountingObserver;
    observer->init(holder, nullptr, 6, 20000, SessionObserver::WATCH_PENDING);
    holder->close();
    auto told = observer->calls();
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(std::make_pair(static_cast<Session*>(nullptr), false), told[0]);
}

TEST_F(SessionObserverTest, AFailedConnectionIsToldOpenAndThenNoticedDown) {
    int deadPort;
    {
        Peer gone(Transport::Compressed, service);
        deadPort = gone.port();
    }
    holder = new SessionHolder;
    observer = new CountingObserver;
    observer->init(holder, nullptr, 6, 20000, SessionObserver::WATCH_PENDING);
    Request* connect = nullptr;
    holder->open(String("127.0.0.1"), deadPort, String("hello"), String("pw"), true, nullptr, nullptr, connect);
    EXPECT_EQ(-1, holder->getSession()->connectType);
    ASSERT_EQ(1u, observer->calls().size());
    EXPECT_TRUE(observer->calls()[0].second);
    ASSERT_TRUE(connect->waitProcessed(5000));
    // The call queued before the connection failed ends with the stop that follows.
    EXPECT_EQ(Session::STATE_STOPPED, connect->status);
    connect->release();
    EXPECT_EQ(Session::STATE_FAILED, holder->getSession()->getState());
    observer->onTrigger();
    EXPECT_EQ(1, observer->losses.load());
    EXPECT_NE(std::string::npos, logText().find("session down"));
}

TEST_F(SessionObserverTest, ABrokenSessionIsDownAtTheNextTriggerWithNothingPending) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 6, SessionObserver::WATCH_PENDING);
    peer.closeConnection();
    ASSERT_TRUE(within5s([&] { return holder->getSession()->getState() == Session::STATE_BROKEN; }));
    observer->onTrigger();
    EXPECT_EQ(1, observer->losses.load());
    EXPECT_NE(std::string::npos, logText().find("session down"));
}

TEST_F(SessionObserverTest, TooManyOpenRequestsWithoutTrafficForTheTimeoutAreALoss) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 6, SessionObserver::WATCH_PENDING);
    for (int i = 0; i < 6; ++i)
        call("slow");
    ASSERT_TRUE(pendingIs(6));
    // Six open requests never start the watch.
    observer->onTrigger();
    plat::TestClock::advance(30000);
    observer->onTrigger();
    EXPECT_EQ(0, observer->losses.load());

    call("slow");
    ASSERT_TRUE(pendingIs(7));
    observer->onTrigger();
    plat::TestClock::advance(19999);
    observer->onTrigger();
    EXPECT_EQ(0, observer->losses.load());
    plat::TestClock::advance(2);
    observer->onTrigger();
    EXPECT_EQ(1, observer->losses.load());
    EXPECT_NE(std::string::npos, logText().find("Too many open Requests (7) for too long :20001"));
}

TEST_F(SessionObserverTest, AByteReceivedDuringTheWatchStartsItAfresh) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 6, SessionObserver::WATCH_PENDING);
    for (int i = 0; i < 7; ++i)
        call("slow");
    ASSERT_TRUE(pendingIs(7));
    observer->onTrigger();
    plat::TestClock::advance(15000);
    int64_t before = holder->getSession()->getCounters().getReceived();
    // An answer to a call the client does not know: bytes arrive, nothing completes.
    peer.answer(Out().i16(20100).i32(999999).i16(0).str(u"").bytes());
    ASSERT_TRUE(within5s([&] { return holder->getSession()->getCounters().getReceived() > before; }));
    observer->onTrigger();
    plat::TestClock::advance(10000);
    // The watch started again at this trigger: 10 s into it is no loss yet.
    observer->onTrigger();
    EXPECT_EQ(0, observer->losses.load());
    plat::TestClock::advance(20001);
    observer->onTrigger();
    EXPECT_EQ(1, observer->losses.load());
}

struct WriteWatchRow {
    const char* name;
    int flags;
    int losses;
};

class WriteWatchTest : public SessionObserverTest, public ::testing::WithParamInterface<WriteWatchRow> {};

TEST_P(WriteWatchTest, AWriteWithTooManyOpenStartsTheWatchOnlyWhenAsked) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 0, GetParam().flags);
    call("slow");
    ASSERT_TRUE(pendingIs(1));
    ASSERT_TRUE(peer.waitFrames(2, 5000));
    observer->onTrigger();
    plat::TestClock::advance(20001);
    observer->onTrigger();
    EXPECT_EQ(GetParam().losses, observer->losses.load());
}

INSTANTIATE_TEST_SUITE_P(Flags, WriteWatchTest,
                         ::testing::Values(WriteWatchRow{"WritesWatched", SessionObserver::WATCH_WRITES, 1},
                                           WriteWatchRow{"WritesNotWatched", 0, 0}),
                         [](const ::testing::TestParamInfo<WriteWatchRow>& row) { return row.param.name; });

TEST_F(SessionObserverTest, AnUnansweredPingIsALossAndLeavesTheSession) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 6, SessionObserver::WATCH_PENDING);
    Request* ping = call("ping");
    ASSERT_TRUE(pendingIs(1));
    observer->watchPing(ping);
    plat::TestClock::advance(20000);
    observer->onTrigger();
    EXPECT_EQ(0, observer->losses.load());
    plat::TestClock::advance(1);
    observer->onTrigger();
    EXPECT_EQ(1, observer->losses.load());
    EXPECT_NE(std::string::npos,
              logText().find("Ping" + std::to_string(ping->getId()) +
                             " got not answered in time: 20001, changing to disconnected state"));
    ASSERT_TRUE(ping->isProcessed());
    EXPECT_EQ(-1, ping->status);
    EXPECT_EQ(0, holder->getSession()->getPendingCount());
}

TEST_F(SessionObserverTest, AnAnsweredPingIsNoLoss) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 6, SessionObserver::WATCH_PENDING);
    // Listeners are told the last added first: this one hears of the answer after the observer.
    struct Heard : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            heard = true;
            return 0;
        }
        std::atomic<bool> heard{false};
    } after;
    Request* ping = new Request;
    calls.push_back(ping);
    ping->setListener(&after, true);
    observer->watchPing(ping);
    holder->getClient()->sendGenericRequest(new VLKNamedRecord(String("echo"), new MGenericDescriptor(), true), ping);
    ASSERT_TRUE(within5s([&] { return after.heard.load(); }));
    ping->setListener(&after, false);
    EXPECT_EQ(0, ping->status);
    delete ping->result;
    ping->result = nullptr;
    plat::TestClock::advance(60000);
    observer->onTrigger();
    EXPECT_EQ(0, observer->losses.load());
}

TEST_F(SessionObserverTest, AnObserverDeletedBeforeTheSessionIsNotCalledAnyMore) {
    Peer peer(Transport::Compressed, service);
    openWatched(peer, 6, SessionObserver::WATCH_PENDING | SessionObserver::WATCH_WRITES);
    Request* ping = call("slow");
    observer->watchPing(ping);
    delete observer;
    observer = nullptr;
    // The session tells its listeners about writes, the pending list and its end.
    call("slow");
    ASSERT_TRUE(pendingIs(2));
    holder->close();
    ASSERT_TRUE(ping->isProcessed());
    EXPECT_EQ(Session::STATE_STOPPED, ping->status);
}

TEST_F(SessionObserverTest, TriggersWhileTheHolderOpensAndClosesSeeAWholeSessionOrNone) {
    holder = new SessionHolder;
    observer = new CountingObserver;
    observer->init(holder, nullptr, 6, 20000, SessionObserver::WATCH_PENDING);
    std::atomic<bool> done{false};
    std::thread trigger([&] {
        while (!done.load()) {
            observer->onTrigger();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 5; ++i) {
        // The test service serves one connection.
        Peer peer(Transport::Compressed, service);
        Request* connect = nullptr;
        holder->open(String("127.0.0.1"), peer.port(), String("hello"), String("pw"), false, nullptr, nullptr,
                     connect);
        EXPECT_TRUE(connect->waitProcessed(5000));
        connect->release();
        holder->close();
    }
    done = true;
    trigger.join();
    EXPECT_EQ(10u, observer->calls().size());
}

// A close still stops its session (a pending call's listener holds it) while a new session opens: the close's
// report, coming after the open's, leaves the new session watched.
TEST_F(SessionObserverTest, ACloseReportedAfterANewOpenLeavesTheNewSessionWatched) {
    Peer first(Transport::Compressed, service);
    Peer second(Transport::Compressed, service);
    openWatched(first, 6, SessionObserver::WATCH_PENDING);
    GatedListener holding;
    Request* slow = heldCall(&holding);
    ASSERT_TRUE(pendingIs(1));
    std::thread firstClose([&] { holder->close(); });
    const bool stopping = holding.gate.awaitArrival();
    Request* connect = nullptr;
    holder->open(String("127.0.0.1"), second.port(), String("hello"), String("pw"), false, nullptr, nullptr,
                 connect);
    const bool connected = connect->waitProcessed(5000);
    connect->release();
    holding.gate.open();
    firstClose.join();
    slow->setListener(&holding, false);
    ASSERT_TRUE(stopping);
    ASSERT_TRUE(connected);
    auto told = observer->calls();
    ASSERT_EQ(3u, told.size());
    EXPECT_FALSE(told[2].second) << "the close is told last";
    // The new session breaks: the watch notices.
    second.closeConnection();
    ASSERT_TRUE(within5s([&] { return holder->getSession()->getState() == Session::STATE_BROKEN; }));
    observer->onTrigger();
    EXPECT_EQ(1, observer->losses.load());
}

// An observer that leaves the holder and goes while an open on another thread reports to it: the report ends
// before the observer leaves, and the session it opened never calls the observer afterwards.
TEST_F(SessionObserverTest, AnObserverThatGoesWhileAnOpenReportsIsNotCalledAfterwards) {
    Peer peer(Transport::Compressed, service);
    holder = new SessionHolder;
    Gate gate;
    observer = new GatedObserver(&gate);
    observer->init(holder, nullptr, 6, 20000, SessionObserver::WATCH_PENDING | SessionObserver::WATCH_WRITES);
    Request* connect = nullptr;
    std::thread opener([&] {
        holder->open(String("127.0.0.1"), peer.port(), String("hello"), String("pw"), false, nullptr, nullptr,
                     connect);
    });
    const bool arrived = gate.awaitArrival();
    std::thread goer([gone = observer] { delete gone; });
    observer = nullptr;
    gate.open();
    opener.join();
    goer.join();
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(connect->waitProcessed(5000));
    connect->release();
    // The session tells its listeners about writes and its end.
    call("slow");
    ASSERT_TRUE(pendingIs(1));
    holder->close();
}

// Two closes overlap: the first still stops its session (a pending call's listener holds it) while a second
// session opens and closes. A listener of the first session that leaves meanwhile is no longer called by it.
TEST_F(SessionObserverTest, AListenerLeavingDuringOverlappingClosesLeavesTheFirstSessionToo) {
    Peer first(Transport::Compressed, service);
    Peer second(Transport::Compressed, service);
    holder = new SessionHolder;
    // Counts what a session tells it; a leaver that is called after it left and went is a use after free.
    struct Heard : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            ++heard;
            return 0;
        }
        std::atomic<int> heard{0};
    };
    // Holds the stop of the first session at the end of its pending call.
    GatedListener holding;
    Heard* leaver = new Heard;
    Request* connect = nullptr;
    holder->open(String("127.0.0.1"), first.port(), String("hello"), String("pw"), false, leaver, nullptr, connect);
    ASSERT_TRUE(connect->waitProcessed(5000));
    connect->release();
    Request* slow = heldCall(&holding);
    ASSERT_TRUE(pendingIs(1));
    std::thread firstClose([&] { holder->close(); });
    const bool stopping = holding.gate.awaitArrival();

    connect = nullptr;
    holder->open(String("127.0.0.1"), second.port(), String("hello"), String("pw"), false, nullptr, nullptr,
                 connect);
    const bool connected = connect->waitProcessed(5000);
    connect->release();
    holder->close();
    holder->leave(leaver);
    delete leaver;
    holding.gate.open();
    firstClose.join();
    slow->setListener(&holding, false);
    ASSERT_TRUE(stopping);
    EXPECT_TRUE(connected);
    EXPECT_EQ(Session::STATE_STOPPED, slow->status);
}

}  // namespace
