// test-labels: threads
// The transport's connection thread against a scripted service on 127.0.0.1: greeting, failures and closing.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "mnet/NetTestSupport.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/TPIO.h"
#include "protocol/TPIOCompressed.h"
#include "protocol/TransportCounters.h"
#include "mutil/ThreadReaper.h"
#include "platform/os/Threads.h"
#include "support/LoopbackPeer.h"
#include "support/LoopbackSocket.h"
#include "support/Within.h"

namespace {

// Polls until the transport leaves the connecting state or 5 s pass; answers the state.
int settledState(TPIO& io) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (io.getState() == TPIO::STATE_CONNECTING && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return io.getState();
}

bool finishesWithin5s(TPIO& io) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!io.isFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return io.isFinished();
}

// A port on which nothing listens: one a peer had a moment ago.
int closedPort() {
    LoopbackPeer peer([](int) {});
    return peer.port();
}

// A listener on 127.0.0.1 whose single backlog place is taken and never accepted: the system answers no further
// connection attempt to it, as a host that never answers.
class UnansweredPort {
public:
    UnansweredPort() : listenFd(loopback::listen(0, port_)), filler(loopback::connect(port_)) {}
    ~UnansweredPort() {
        ::close(filler);
        ::close(listenFd);
    }
    int port() const { return port_; }

private:
    int port_ = 0;
    int listenFd;
    int filler;
};

// Whether a connection attempt from this machine to 127.0.0.1:port still waits for the peer's answer.
bool attemptWaitsFor(int port) {
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X 02", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        if (line.find(remote) != std::string::npos)
            return true;
    }
    return false;
}

class TPIOConnectionTest : public NetTest {};

TEST_F(TPIOConnectionTest, GreetingGoesOutWithTheFirstFrame) {
    std::string received;
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::writeAll(fd, std::string("\x7F\xEB\x00\x00\x00\x2A\x7F\xEB", 8));
        received = LoopbackPeer::readBytes(fd, 10);
        done = true;
    });
    TransportCounters counters;
    TPIO io(String("127.0.0.1"), peer.port(), &counters);
    EXPECT_EQ(TPIO::STATE_READY, io.getState());
    EXPECT_TRUE(io.instanceof(OID_TPIO));
    EXPECT_TRUE(io.instanceof(DataIO::OID_DATAIO));
    io.open();
    ASSERT_EQ(TPIO::STATE_CONNECTED, settledState(io));
    Exception* err = nullptr;
    io.beginRead(err);
    EXPECT_EQ(42, io.readInt(err));
    io.endRead(err);
    io.beginWrite(err);
    io.writeInt(5, err);
    io.endWrite(err);
    io.flush(err);
    ASSERT_EQ(nullptr, err) << messageOf(err);
    ASSERT_TRUE(within5s([&] { return done.load(); }));
    EXPECT_EQ(std::string("\x00\x02\x7F\xEB\x00\x00\x00\x05\x7F\xEB", 10), received);
    EXPECT_EQ(10, counters.getSent());
    EXPECT_EQ(8, counters.getReceived());
    EXPECT_TRUE(finishesWithin5s(io));
    io.close();
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
}

TEST_F(TPIOConnectionTest, WrongGreetingFailsTheConnection) {
    LoopbackPeer peer([](int fd) {
        LoopbackPeer::writeAll(fd, std::string("\x12\x34", 2));
        LoopbackPeer::readAll(fd);
    });
    TPIO io(String("127.0.0.1"), peer.port(), nullptr);
    io.open();
    EXPECT_EQ(TPIO::STATE_CLOSED, settledState(io));
    EXPECT_TRUE(finishesWithin5s(io));
    Exception* err = nullptr;
    io.readInt(err);
    EXPECT_NE(nullptr, err);
    delete err;
}

TEST_F(TPIOConnectionTest, InvalidPortFailsAtOnceAndNeverOpens) {
    TPIO io(String("127.0.0.1"), 0, nullptr);
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    EXPECT_EQ(-1, io.getExtError());
    io.open();
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    EXPECT_TRUE(io.isFinished());
}

// The system makes no connection thread: the attempt fails at once, since nothing else would ever end it and the
// session waits for that end.
TEST_F(TPIOConnectionTest, AConnectionThreadThatCannotBeMadeFailsTheAttemptAtOnce) {
    TPIO io(String("127.0.0.1"), closedPort(), nullptr);
    plat::failNextThreadCreation(11);
    io.open();
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    EXPECT_TRUE(io.isFinished());
}

TEST_F(TPIOConnectionTest, RefusedConnectionKeepsTheSystemError) {
    TPIOCompressed io(String("127.0.0.1"), closedPort(), nullptr);
    io.open();
    EXPECT_EQ(TPIO::STATE_CLOSED, settledState(io));
    EXPECT_NE(0, io.getExtError());
    EXPECT_TRUE(finishesWithin5s(io));
}

TEST_F(TPIOConnectionTest, FailedTransportIsDeletedByTheThreadReaperOnceFinished) {
    auto* io = new TPIO(String("127.0.0.1"), closedPort(), nullptr);
    io->open();
    ThreadReaper reaper;
    reaper.add(io);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reaper.size() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        reaper.purge();
    }
    EXPECT_EQ(0, reaper.size());
}

TEST_F(TPIOConnectionTest, CloseWhileThePeerHasNotAnsweredTheConnectionEndsTheConnectionThread) {
    UnansweredPort peer;
    TPIO io(String("127.0.0.1"), peer.port(), nullptr);
    io.open();
    ASSERT_TRUE(within5s([&] { return attemptWaitsFor(peer.port()); }));
    io.close();
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    EXPECT_TRUE(finishesWithin5s(io));
}

TEST_F(TPIOConnectionTest, CloseWhileWaitingForTheGreetingEndsTheConnectionThread) {
    std::atomic<bool> release{false};
    LoopbackPeer peer([&](int) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    TPIO io(String("127.0.0.1"), peer.port(), nullptr);
    io.open();
    // The service stays silent: the connection thread waits inside the greeting.
    EXPECT_TRUE(within5s([&] { return peer.accepted() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(TPIO::STATE_CONNECTING, io.getState());
    io.close();
    EXPECT_EQ(TPIO::STATE_CLOSED, io.getState());
    EXPECT_TRUE(finishesWithin5s(io));
    release = true;
}

} // namespace
