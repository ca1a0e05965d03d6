// test-labels: threads
// The HTTP tunnel against the test service's tunnel end: opening, keys, data both ways, offsets, faults, stalls.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "mnet/NetTestSupport.h"
#include "mutil/Trigger.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/TPIOHUE.h"
#include "protocol/TransportCounters.h"
#include "support/TunnelPeer.h"
#include "support/Within.h"

namespace {

using Requests = std::vector<TunnelPeer::Request>;

// Polls (bounded by 5 s) until cond holds.
class TPIOHUETest : public NetTest {
protected:
    void startPackages() override {
        NetTest::startPackages();
        plat::TestClock::set(1800000000000LL, 5000000);
    }
    void stopPackages() override {
        plat::TestClock::clear();
        NetTest::stopPackages();
    }

    // An open tunnel to the peer (asserting that it opened).
    void openTunnel(TPIOHUE& io) {
        io.open();
        ASSERT_TRUE(within5s([&] { return io.getState() != TPIO::STATE_CONNECTING && io.getState() != 1; }));
        ASSERT_EQ(TPIO::STATE_CONNECTED, io.getState());
    }

    // Starts opening io with a peer that holds the opening's answer until released.
    void openHeld(TunnelPeer& peer, TPIOHUE& io) {
        peer.setScript([](const TunnelPeer::Request& r) {
            TunnelPeer::Reply reply;
            reply.stall = r.kind == 0;
            return reply;
        });
        io.open();
    }

    void writeBytes(TPIOHUE& io, const std::string& bytes, Exception*& err) {
        for (unsigned char c : bytes)
            io.writeByte(c, err);
        io.flush(err);
    }

    std::string readBytes(TPIOHUE& io, size_t n, Exception*& err) {
        std::string out;
        for (size_t i = 0; i < n && !err; ++i)
            out += static_cast<char>(io.readUnsignedByte(err));
        return out;
    }

    TransportCounters counters;
};

TEST_F(TPIOHUETest, OpensWithTheServiceKeyAndAFreshSessionNumber) {
    TunnelPeer peer("Ab12Cd");
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, &counters, nullptr);
    EXPECT_TRUE(io.instanceof(OID_TPIOHUE));
    EXPECT_TRUE(io.instanceof(OID_TPIO));
    openTunnel(io);
    EXPECT_EQ(std::u16string(u"Ab12Cd"), std::u16string(io.getSessionKey().c_str()));
    Requests reqs = peer.requests();
    ASSERT_GE(reqs.size(), 1u);
    EXPECT_EQ("GET", reqs[0].method);
    EXPECT_EQ("VLKT00", reqs[0].key);
    EXPECT_EQ(0, reqs[0].kind);
    EXPECT_EQ(-1, reqs[0].bc);
    EXPECT_EQ(0, reqs[0].rb);
    // The number is a positive decimal of the secure source, the same one the tunnel keeps.
    ASSERT_FALSE(reqs[0].id.empty());
    EXPECT_EQ(std::to_string(io.getSessionNumber()), reqs[0].id);
    EXPECT_GE(io.getSessionNumber(), 0);
    TPIOHUE other(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(other);
    EXPECT_NE(io.getSessionNumber(), other.getSessionNumber());
}

TEST_F(TPIOHUETest, KeysThatAreNotSixLettersOrDigitsAreRefused) {
    const char* rows[] = {"ab/..x", "abc d!", "a%2Fb1", "\x01\x02\x03\x04\x05\x06"};
    for (const char* key : rows) {
        SCOPED_TRACE(key);
        TunnelPeer peer;
        peer.setOpenAnswer(key);
        TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
        io.open();
        ASSERT_TRUE(within5s([&] { return io.getState() == TPIO::STATE_CLOSED; }));
        EXPECT_NE(std::string::npos, logText().find("cannot initialze TPIOHUE: bad session key"));
    }
    // Blanks around a short key are trimmed, as the service pads it; what remains must still be six characters.
    EXPECT_TRUE(TPIOHUE::isValidKey(String("x9Y8z7")));
    EXPECT_FALSE(TPIOHUE::isValidKey(String("x9Y8z")));
}

TEST_F(TPIOHUETest, AStatusOtherThanIFailsTheOpening) {
    TunnelPeer peer;
    peer.setScript([](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        if (r.kind == 0)
            reply.code = 500;
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    io.open();
    ASSERT_TRUE(within5s([&] { return io.getState() == TPIO::STATE_CLOSED; }));
    EXPECT_NE(std::string::npos, logText().find("dubiously HTTP Responsecode received: 500"));
}

// The system makes no thread "MT": the opening fails at once, since nothing else would ever end it and the
// session waits for that end.
TEST_F(TPIOHUETest, AMainThreadThatCannotBeMadeFailsTheOpeningAtOnce) {
    TunnelPeer peer;
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    plat::failNextThreadCreation(11);
    io.open();
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    EXPECT_TRUE(io.isClosed());
    EXPECT_TRUE(io.isFinished());
    EXPECT_TRUE(peer.requests().empty());
}

// The system makes no thread for the first connection: once closed, the tunnel still counts as finished, so the
// thread reaper can let it go.
TEST_F(TPIOHUETest, AConnectionThreadThatCannotBeMadeDoesNotKeepTheTunnelUnfinished) {
    TunnelPeer peer;
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openHeld(peer, io);
    // "MT" is running and waits for the opening's answer: the next thread made is the first connection's.
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 1; }, 5000));
    plat::failNextThreadCreation(11);
    peer.releaseStalls();
    ASSERT_TRUE(within5s([&] { return io.getState() == TPIO::STATE_CONNECTED; }));
    io.close();
    EXPECT_TRUE(within5s([&] { return io.isFinished(); }));
}

TEST_F(TPIOHUETest, DataGoesByPostInTheSharedTextAndAnswersComeBackInOrder) {
    TunnelPeer peer;
    // The service answers each request with the bytes it received, reversed.
    peer.setService([](TunnelPeer& p, const std::string& up) {
        if (up.size() == 300)
            p.sendDown(std::string(up.rbegin(), up.rend()));
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, &counters, nullptr);
    openTunnel(io);
    std::string sent;
    for (int i = 0; i < 300; ++i)
        sent += static_cast<char>(i * 7);
    Exception* err = nullptr;
    writeBytes(io, sent, err);
    ASSERT_EQ(nullptr, err);
    std::string back = readBytes(io, 300, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(std::string(sent.rbegin(), sent.rend()), back);
    EXPECT_EQ(sent, peer.upstream());
    for (const TunnelPeer::Request& r : peer.requests()) {
        EXPECT_FALSE(r.dataInUrl) << r.target;
        if (!r.text.empty()) {
            EXPECT_EQ("POST", r.method);
        }
    }
    // A small payload too goes in the body: records never travel in URLs.
    writeBytes(io, std::string("\x00\x2D\x2E\xFF", 4), err);
    ASSERT_TRUE(peer.waitFor([](const Requests&, const std::string& up) { return up.size() == 304; }, 5000));
    Requests reqs = peer.requests();
    bool found = false;
    for (const TunnelPeer::Request& r : reqs) {
        if (r.text == "aJMoZp") {
            found = true;
            EXPECT_EQ("POST", r.method);
            EXPECT_EQ(300, r.bc);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(304, counters.getSent());
    EXPECT_EQ(300, counters.getReceived());
}

TEST_F(TPIOHUETest, TextTableHandWorkedBytes) {
    // 0 -> 'a', 25 -> 'z', 26 -> '0', 35 -> '9', 36 -> 'A', 45 -> 'J', 46 -> 0x2E = "Mo", 255 = "Zp".
    const unsigned char bytes[] = {0, 25, 26, 35, 36, 45, 46, 255};
    String text = TPIOHUE::encodeText(bytes, 8);
    EXPECT_EQ(std::u16string(u"az09AJMoZp"), std::u16string(text.c_str()));
    std::string decoded;
    ASSERT_TRUE(TunnelPeer::decodeText("az09AJMoZp", decoded));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 8), decoded);
}

TEST_F(TPIOHUETest, RepeatedDataIsStoredOnceAndDataAheadWaitsForTheGap) {
    TunnelPeer peer;
    peer.sendDown("0123456789");
    int dataRequests = 0;
    std::mutex m;
    peer.setScript([&](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        std::lock_guard<std::mutex> g(m);
        if (r.kind >= 1 && r.kind < 99 && ++dataRequests == 1) {
            // The first answer's data starts 4 bytes ahead of what the client holds.
            reply.offsetShift = 4;
        } else if (r.kind >= 1 && r.kind < 99) {
            // Later answers repeat 3 bytes the client may already hold.
            reply.offsetShift = -3;
        }
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    io.onTrigger();  // a poll: its answer is ahead and waits
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 2; }, 5000));
    // One connection is busy with it; a write goes out on the other, whose answer repeats held bytes.
    Exception* werr = nullptr;
    writeBytes(io, "q", werr);
    EXPECT_EQ(nullptr, werr);
    Exception* err = nullptr;
    EXPECT_EQ("0123456789", readBytes(io, 10, err));
    EXPECT_EQ(nullptr, err);
}

TEST_F(TPIOHUETest, IdleTicksPollWithoutDataAndA502StopsPollingWhenTheFlagIsSet) {
    TunnelPeer peer;
    peer.setScript([](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        if (r.kind == 1 && r.r >= 0)
            reply.code = 502;
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), true, nullptr, nullptr);
    openTunnel(io);
    io.onTrigger();
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 2; }, 5000));
    TunnelPeer::Request poll = peer.requests()[1];
    EXPECT_EQ("GET", poll.method);
    EXPECT_EQ(1, poll.kind);
    EXPECT_EQ(-1, poll.bc);
    EXPECT_TRUE(poll.text.empty());
    EXPECT_EQ(std::string::npos, poll.target.find("&d="));
    EXPECT_EQ(2, poll.r);
    // The 502 cleared polling: later ticks send nothing while there is nothing to send.
    ASSERT_TRUE(within5s([&] { return !io.isClosed(); }));
    std::this_thread::yield();
    for (int i = 0; i < 3; ++i)
        io.onTrigger();
    EXPECT_FALSE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 3; }, 300));
    EXPECT_EQ(TPIO::STATE_CONNECTED, io.getState());
}

TEST_F(TPIOHUETest, WithoutTheFlagA504KeepsPollingAndYCarriesNoAcknowledgement) {
    TunnelPeer peer;
    std::atomic<int> polls{0};
    peer.setScript([&](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        if (r.kind == 1 && ++polls == 1)
            reply.code = 504;
        else if (r.kind >= 1 && r.kind < 99)
            reply.letter = 'Y';
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    io.onTrigger();
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 2; }, 5000));
    // The 504 left polling on: the next idle tick polls again, and its 'Y' answer changes nothing.
    ASSERT_TRUE(within5s([&] {
        io.onTrigger();
        return peer.requests().size() >= 3;
    }));
    EXPECT_EQ(TPIO::STATE_CONNECTED, io.getState());
}

TEST_F(TPIOHUETest, StallsRestartTheConnectionsTwiceThenCloseTheTunnel) {
    TunnelPeer peer;
    peer.setScript([](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        reply.stall = r.kind >= 1 && r.kind < 99;
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    Exception* err = nullptr;
    writeBytes(io, "abc", err);
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 2; }, 5000));
    // Within the stall timeout a tick changes nothing.
    plat::TestClock::advance(TPIOHUE::STALL_TIMEOUT - 1000);
    io.onTrigger();
    for (int restart = 0; restart < 2; ++restart) {
        plat::TestClock::advance(TPIOHUE::STALL_TIMEOUT + 1);
        io.onTrigger();
        size_t before = peer.requests().size();
        // The resend goes out on a fresh pair of connections, numbered on from the last.
        ASSERT_TRUE(peer.waitFor([&](const Requests& r, const std::string&) {
            return r.size() > before && r.back().kind == TPIOHUE::CMD_RESEND;
        }, 5000)) << logText() << peer.requests().size() << " " << peer.requests().back().kind;
        EXPECT_EQ(4 + 2 * restart, peer.requests().back().r);
        EXPECT_EQ("abc", peer.upstream());
    }
    EXPECT_NE(std::string::npos, logText().find("trigger restart retry: 0"));
    EXPECT_NE(std::string::npos, logText().find("trigger restart retry: 1"));
    plat::TestClock::advance(TPIOHUE::STALL_TIMEOUT + 1);
    io.onTrigger();
    ASSERT_TRUE(within5s([&] { return io.getState() == TPIO::STATE_CLOSED; }));
    EXPECT_NE(std::string::npos, logText().find("trigger restart retry: 2"));
    io.readByte(err);
    ASSERT_NE(nullptr, err);
    EXPECT_EQ(std::u16string(u"Connection closed."), std::u16string(err->getMessage().c_str()));
    delete err;
    peer.releaseStalls();
    ASSERT_TRUE(within5s([&] { return io.isFinished(); }));
}

// A connection whose answer came ahead of bytes that never arrive waits for the gap; a restart stops it, and the
// stop ends that wait rather than leaving the thread to the reaper.
TEST_F(TPIOHUETest, ARestartStopsAConnectionWaitingForEarlierBytes) {
    TunnelPeer peer;
    peer.sendDown("0123456789");
    std::atomic<int> dataRequests{0};
    peer.setScript([&](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        if (r.kind >= 1 && r.kind < 99) {
            if (++dataRequests == 1)
                reply.offsetShift = 4;
            else
                reply.stall = true;
        }
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    io.onTrigger();
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 2; }, 5000));
    Exception* err = nullptr;
    writeBytes(io, "q", err);
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 3; }, 5000));
    plat::TestClock::advance(TPIOHUE::STALL_TIMEOUT + 1);
    io.onTrigger();
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) {
        return r.back().kind == TPIOHUE::CMD_RESEND;
    }, 5000)) << logText();
    EXPECT_NE(std::string::npos, logText().find("trigger restart retry: 0"));
    EXPECT_EQ(std::string::npos, logText().find("delaying thread shutdown")) << logText();
    EXPECT_EQ(nullptr, err);
    peer.releaseStalls();
}

TEST_F(TPIOHUETest, LetterZEndsTheTunnelAndTheReadFails) {
    TunnelPeer peer;
    peer.setScript([](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        if (r.kind == 1)
            reply.letter = 'Z';
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    io.onTrigger();
    Exception* err = nullptr;
    io.readInt(err);
    ASSERT_NE(nullptr, err);
    EXPECT_EQ(std::u16string(u"Connection closed."), std::u16string(err->getMessage().c_str()));
    delete err;
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    // The closing request of "MT" told the service.
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.back().kind == 99; }, 5000));
    ASSERT_TRUE(within5s([&] { return io.isFinished(); }));
}

TEST_F(TPIOHUETest, WritesLargerThanTheRingWaitForAcknowledgements) {
    TunnelPeer peer;
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    std::string sent;
    for (int i = 0; i < 5000; ++i)
        sent += static_cast<char>(i % 251);
    Exception* err = nullptr;
    writeBytes(io, sent, err);
    EXPECT_EQ(nullptr, err);
    ASSERT_TRUE(peer.waitFor([&](const Requests&, const std::string& up) { return up.size() == sent.size(); },
                             5000));
    EXPECT_EQ(sent, peer.upstream());
}

TEST_F(TPIOHUETest, CloseWakesABlockedReaderAndAWriterOfAFullRing) {
    TunnelPeer peer;
    peer.setScript([](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        reply.ack = 0;  // never acknowledges: the ring stays full
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    Exception* readErr = nullptr;
    Exception* writeErr = nullptr;
    std::thread reader([&] { io.readInt(readErr); });
    std::thread writer([&] { writeBytes(io, std::string(3000, 'x'), writeErr); });
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string& up) { return up.size() >= 2048; }, 5000));
    io.close();
    reader.join();
    writer.join();
    ASSERT_NE(nullptr, readErr);
    ASSERT_NE(nullptr, writeErr);
    EXPECT_EQ(std::u16string(u"Connection closed."), std::u16string(readErr->getMessage().c_str()));
    EXPECT_EQ(std::u16string(u"Connection closed."), std::u16string(writeErr->getMessage().c_str()));
    delete readErr;
    delete writeErr;
}

TEST_F(TPIOHUETest, ATunnelClosedWhileItOpensLeavesNoTickClientBehind) {
    TunnelPeer peer("Ab12Cd");
    Trigger trigger(TPIOHUE::TICK_INTERVAL, String("TK"));
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, &trigger);
    // Holding the trigger's lock holds the opening just before it registers for ticks; the key shows it has
    // got that far.
    trigger.getClientLock().lock();
    io.open();
    bool keyed = within5s([&] { return std::u16string(io.getSessionKey().c_str()) == u"Ab12Cd"; });
    io.close();
    trigger.getClientLock().unlock();
    ASSERT_TRUE(keyed);
    ASSERT_TRUE(within5s([&] { return io.isFinished(); }));
    EXPECT_EQ(nullptr, io.theTrigger);
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    // Leaves the trigger clean whatever happened, so that the tunnel may die.
    trigger.registerClient(&io, false);
}

TEST_F(TPIOHUETest, ACloseEndsAnOpeningTheServiceHoldsUnanswered) {
    TunnelPeer peer;
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openHeld(peer, io);
    ASSERT_TRUE(peer.waitFor([](const Requests& r, const std::string&) { return r.size() >= 1; }, 5000));
    io.close();
    // The opening request ends with the close, so the tunnel's threads end without waiting for the service.
    EXPECT_TRUE(within5s([&] { return io.isFinished(); }));
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    peer.releaseStalls();
}

TEST_F(TPIOHUETest, AServiceThatHoldsTheClosingRequestDoesNotKeepTheTunnelAlive) {
    TunnelPeer peer;
    peer.setScript([](const TunnelPeer::Request& r) {
        TunnelPeer::Reply reply;
        reply.stall = r.kind == 99;
        return reply;
    });
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, nullptr, nullptr);
    openTunnel(io);
    io.close();
    ASSERT_TRUE(peer.waitFor([](const Requests& requests, const std::string&) {
        for (const TunnelPeer::Request& r : requests) {
            if (r.kind == 99)
                return true;
        }
        return false;
    }, 5000));
    // Its answer is dropped anyway: the closing request gives up on a silent service, and the tunnel's threads end.
    EXPECT_TRUE(within5s([&] { return io.isFinished(); }));
    peer.releaseStalls();
}

TEST_F(TPIOHUETest, AWriteThatFollowsACloseOnAnotherThreadCountsNothing) {
    TunnelPeer peer;
    TPIOHUE io(String("127.0.0.1"), peer.port(), false, &counters, nullptr);
    openTunnel(io);
    // A relaxed flag orders nothing, as when the session's writer meets a close made by its stop.
    std::atomic<bool> go{false};
    Exception* err = nullptr;
    std::thread writer([&] {
        while (!go.load(std::memory_order_relaxed)) {
        }
        writeBytes(io, "abc", err);
    });
    io.close();
    go.store(true, std::memory_order_relaxed);
    writer.join();
    ASSERT_NE(nullptr, err);
    EXPECT_EQ(std::u16string(u"Connection closed."), std::u16string(err->getMessage().c_str()));
    delete err;
    EXPECT_EQ(0, counters.getSent());
}

} // namespace
