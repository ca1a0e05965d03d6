// test-labels: threads
// Client sockets against a scripted loopback peer: sends, receives, bytes waiting, peer close, close from another thread.
#include "platform/net/NetSocket.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace plat;

namespace {

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// The caller owns the socket and must release it. The checks are EXPECT because gtest's ASSERT
// macros work only in functions that return void.
NetSocket* connectTo(int port) {
    int error = 0;
    NetSocket* s = netSocketCreate(true, error);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(netSocketConnect(s, kLoopback, port, error), 0) << error;
    return s;
}

// A stream may deliver its bytes in pieces, so this receives until enough have come. The end or an
// error stops it early, and the short string then fails the caller's comparison. It can return
// more than was asked for, as each receive offers the whole buffer.
std::string receiveAll(NetSocket* s, size_t want) {
    std::string got;
    uint8_t buf[8192];
    int error = 0;
    while (got.size() < want) {
        int n = netSocketReceive(s, buf, sizeof buf, error);
        if (n <= 0)
            break;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return got;
}

// Waits until flag is set; a peer doing this holds its connection open, sending nothing.
void waitFor(const std::atomic<bool>& flag, int pollMs = 5) {
    // The wait has no limit, so the flag must be set before anything waits for the peer to finish.
    while (!flag)
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
}

// A thread blocked in a receive on s, given time to get there, until the socket is closed or released under it.
class BlockedReader {
public:
    explicit BlockedReader(NetSocket* s)
        : thread([this, s] {
              uint8_t buf[16];
              int error = 0;
              result = netSocketReceive(s, buf, sizeof buf, error);
          }) {
        // The pause only makes it likely that the thread is already inside the receive; nothing
        // signals that it is.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // What the receive answered.
    int join() {
        // Joining first makes the result final. It must be called before the object goes, because
        // destroying a std::thread that is still joinable ends the process.
        thread.join();
        return result;
    }

private:
    // Declared before the thread, and so initialised before the thread can store its answer. A
    // receive into 16 bytes can never answer 99, so that value means no answer came.
    std::atomic<int> result{99};
    std::thread thread;
};

}  // namespace

TEST(NetSocket, EchoesThroughLoopbackPeer) {
    LoopbackPeer peer([](int fd) { LoopbackPeer::writeAll(fd, LoopbackPeer::readBytes(fd, 5)); });
    NetSocket* s = connectTo(peer.port());
    int error = 0;
    EXPECT_EQ(netSocketSend(s, reinterpret_cast<const uint8_t*>("hello"), 5, error), 5);
    EXPECT_EQ(receiveAll(s, 5), "hello");
    netSocketRelease(s);
}

TEST(NetSocket, LargeSendToSlowReaderArrivesWhole) {
    std::string big(4 * 1024 * 1024, '\0');
    // Multiples of 7 alone would repeat every 256 bytes; the slow second term shifts the pattern
    // so that lost or swapped blocks show. Byte 0 is 0, but byte 256 is 1792 + 1, which is 1 in
    // the low eight bits.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    std::string received;
    {
        std::atomic<bool> done{false};
        LoopbackPeer peer([&](int fd) {
            received = LoopbackPeer::readBytes(fd, big.size());
            done = true;
        });
        NetSocket* s = connectTo(peer.port());
        size_t sent = 0;
        int error = 0;
        // One send may take only part of what is offered, so the next goes on from the bytes
        // already taken.
        while (sent < big.size()) {
            int n = netSocketSend(s, reinterpret_cast<const uint8_t*>(big.data()) + sent,
                                  static_cast<int>(big.size() - sent), error);
            ASSERT_GT(n, 0) << error;
            sent += static_cast<size_t>(n);
        }
        // Closing drops unsent bytes (linger 0), so the peer reads everything first.
        waitFor(done, 2);
        netSocketRelease(s);
    }
    EXPECT_EQ(received.size(), big.size());
    // Compared as a bool so that a failure does not print megabytes of data.
    EXPECT_TRUE(received == big);
}

TEST(NetSocket, PeerCloseReadsAsEndAndSendFailsWithoutSignal) {
    // The lambda returns at once, which ends the connection from the peer's side.
    LoopbackPeer peer([](int) {});
    NetSocket* s = connectTo(peer.port());
    uint8_t buf[16];
    int error = 0;
    EXPECT_EQ(netSocketReceive(s, buf, sizeof buf, error), 0);
    // Sending into a connection the peer reset must fail, not raise SIGPIPE.
    std::string chunk(65536, 'x');
    int result = 0;
    // The first sends may succeed, because the system accepts bytes before the peer's reset
    // arrives; the loop goes on until one fails.
    for (int i = 0; i < 100 && result >= 0; ++i)
        result = netSocketSend(s, reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int>(chunk.size()), error);
    EXPECT_EQ(result, -1);
    // Which of the two codes comes depends on whether the reset is reported by this send or was
    // noted before it.
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
    netSocketRelease(s);
}

TEST(NetSocket, AvailableCountsWaitingBytes) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::writeAll(fd, "0123456789");
        waitFor(done);
    });
    NetSocket* s = connectTo(peer.port());
    int available = 0;
    // Bytes arrive some time after the connect, so the count is polled, for about two seconds at
    // most (1000 times 2 ms).
    for (int i = 0; i < 1000 && available < 10; ++i) {
        available = netSocketAvailable(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(available, 10);
    uint8_t buf[4];
    int error = 0;
    EXPECT_EQ(netSocketReceive(s, buf, 4, error), 4);
    EXPECT_EQ(netSocketAvailable(s), 6);
    done = true;
    netSocketRelease(s);
}

TEST(NetSocket, NegativeLengthsAreRefusedWithoutTouchingTheBuffer) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::writeAll(fd, "0123456789");
        waitFor(done);
    });
    NetSocket* s = connectTo(peer.port());
    for (int i = 0; i < 1000 && netSocketAvailable(s) < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    uint8_t buf[4] = {0, 0, 0, 0};
    int error = 0;
    EXPECT_EQ(netSocketReceive(s, buf, -1, error), -1);
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(netSocketAvailable(s), 10);  // nothing was taken
    // Cleared so that the EINVAL checked next must come from the send and not from the receive
    // above.
    error = 0;
    EXPECT_EQ(netSocketSend(s, buf, -1, error), -1);
    EXPECT_EQ(error, EINVAL);
    done = true;
    netSocketRelease(s);
}

TEST(NetSocket, CloseFromAnotherThreadWakesBlockedReader) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int) { waitFor(done); });
    NetSocket* s = connectTo(peer.port());
    BlockedReader reader(s);
    // Close ends the connection but leaves the handle valid: later calls on it still answer, with
    // -1 for a send or a count, until the release.
    netSocketClose(s);
    EXPECT_EQ(reader.join(), 0);
    int error = 0;
    EXPECT_EQ(netSocketSend(s, reinterpret_cast<const uint8_t*>("x"), 1, error), -1);
    EXPECT_EQ(netSocketAvailable(s), -1);
    netSocketClose(s);  // a second close does nothing
    done = true;
    netSocketRelease(s);
}

TEST(NetSocket, ReleaseWhileReaderBlockedFreesAfterReaderLeaves) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int) { waitFor(done); });
    NetSocket* s = connectTo(peer.port());
    BlockedReader reader(s);
    // Release also wakes the blocked receive, which reads the end. The handle must not be used by
    // this thread afterwards.
    netSocketRelease(s);
    EXPECT_EQ(reader.join(), 0);
    done = true;
}

TEST(NetSocket, ConnectToClosedPortIsRefused) {
    int port;
    {
        LoopbackPeer peer([](int) {});
        // The port number outlives the peer: once the block ends nobody listens there, and the
        // connect below is refused.
        port = peer.port();
    }
    int error = 0;
    NetSocket* s = netSocketCreate(true, error);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(netSocketConnect(s, kLoopback, port, error), -1);
    EXPECT_EQ(error, ECONNREFUSED);
    netSocketRelease(s);
}

TEST(NetSocketTimeoutTest, ReceiveTimeoutFailsWithTimedOutAndCanBeLifted) {
    std::atomic<bool> done{false};
    // The peer writes only after done is set, so the first receive finds nothing and must run into
    // its limit. The same socket then still receives, which shows that a time-out does not end the
    // connection.
    LoopbackPeer peer([&](int fd) {
        waitFor(done);
        LoopbackPeer::writeAll(fd, "late");
    });
    NetSocket* s = connectTo(peer.port());
    int error = 0;
    ASSERT_EQ(netSocketSetReceiveTimeout(s, 100, error), 0) << error;
    uint8_t buf[8];
    EXPECT_EQ(netSocketReceive(s, buf, sizeof buf, error), -1);
    EXPECT_EQ(error, ETIMEDOUT);
    // Without the bound the receive waits for the data.
    ASSERT_EQ(netSocketSetReceiveTimeout(s, 0, error), 0);
    done = true;
    EXPECT_EQ(receiveAll(s, 4), "late");
    netSocketRelease(s);
}

TEST(NetSocketTimeoutTest, ConnectWithinTheTimeoutAndToAClosedPort) {
    LoopbackPeer peer([](int fd) { LoopbackPeer::writeAll(fd, "hi"); });
    int error = 0;
    NetSocket* s = netSocketCreate(true, error);
    ASSERT_EQ(netSocketConnect(s, kLoopback, peer.port(), error, 2000), 0) << error;
    EXPECT_EQ(receiveAll(s, 2), "hi");
    netSocketRelease(s);
    // A refused connection is reported as refused, not as a time-out.
    int port = 0;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname then tells. The socket is bound
    // but never listens, so connects are refused while no other process can take the port.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    s = netSocketCreate(true, error);
    EXPECT_EQ(netSocketConnect(s, kLoopback, port, error, 2000), -1);
    EXPECT_EQ(error, ECONNREFUSED);
    netSocketRelease(s);
    ::close(fd);
}

namespace {

// Waits (bounded) until at least n bytes can be received from s without blocking.
void awaitWaiting(NetSocket* s, int n) {
    // Gives up quietly after about five seconds (2500 times 2 ms); the caller's own checks then
    // fail. Without this wait a single receive might find only the first part of what the peer
    // sent.
    for (int i = 0; i < 2500 && netSocketAvailable(s) < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A count of zero or less gives an empty string, so callers may pass n - 4 unchecked: with 2 bytes
// received that is -2, and the second buffer adds nothing.
std::string text(const uint8_t* bytes, int n) {
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n > 0 ? n : 0));
}

}  // namespace

// What one scatter receive of a 4-byte first and a 6-byte second buffer takes, by the bytes waiting for it.
TEST(NetSocketScatterTest, FirstBufferFillsBeforeTheSecond) {
    struct Row {
        const char* name;
        std::string sent;
        int count;
        std::string first;
        std::string second;
        std::string left;  // what the next receive finds
    };
    // The sizes lie around the limits of 4 and 4 + 6: of 13 bytes, 4 go to the first buffer, 6 to
    // the second, and 3 wait for the next receive.
    const Row rows[] = {
        {"fewer than the first", "ab", 2, "ab", "", ""},
        {"exactly the first", "abcd", 4, "abcd", "", ""},
        {"into the second", "abcdefg", 7, "abcd", "efg", ""},
        {"both filled, rest waits", "abcdefghijklm", 10, "abcd", "efghij", "klm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> done{false};
        LoopbackPeer peer([&](int fd) {
            LoopbackPeer::writeAll(fd, row.sent);
            waitFor(done);
        });
        NetSocket* s = connectTo(peer.port());
        awaitWaiting(s, static_cast<int>(row.sent.size()));
        uint8_t first[4];
        uint8_t second[6];
        int error = 0;
        int n = netSocketReceiveScatter(s, first, sizeof first, second, sizeof second, error);
        EXPECT_EQ(n, row.count) << error;
        // Splits the count between the buffers: 7 gives 4 and 3, while 2 gives 2 and 0.
        int inFirst = n < 4 ? n : 4;
        EXPECT_EQ(text(first, inFirst), row.first);
        EXPECT_EQ(text(second, n - inFirst), row.second);
        EXPECT_EQ(netSocketAvailable(s), static_cast<int>(row.left.size()));
        // With nothing left this asks for 0 bytes and returns without a receive, which would block
        // because the peer keeps the connection open.
        EXPECT_EQ(receiveAll(s, row.left.size()), row.left);
        done = true;
        netSocketRelease(s);
    }
}

TEST(NetSocketScatterTest, EmptyFirstBufferReceivesIntoTheSecond) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::writeAll(fd, "xyz");
        waitFor(done);
    });
    NetSocket* s = connectTo(peer.port());
    awaitWaiting(s, 3);
    uint8_t second[8];
    int error = 0;
    // A null first buffer is accepted when its length is 0.
    EXPECT_EQ(netSocketReceiveScatter(s, nullptr, 0, second, sizeof second, error), 3);
    EXPECT_EQ(text(second, 3), "xyz");
    done = true;
    netSocketRelease(s);
}

TEST(NetSocketScatterTest, PeerEndMidAnswerThenEnd) {
    // The peer sends part of what the two buffers hold and closes: the part, then the end.
    LoopbackPeer peer([](int fd) { LoopbackPeer::writeAll(fd, "abcde"); });
    NetSocket* s = connectTo(peer.port());
    uint8_t first[4];
    uint8_t second[64];
    std::string got;
    int error = 0;
    int n = 0;
    // The five bytes may come in one receive or several, so the pieces are joined; in one, they
    // split into "abcd" and "e".
    while ((n = netSocketReceiveScatter(s, first, sizeof first, second, sizeof second, error)) > 0)
        got += text(first, n < 4 ? n : 4) + text(second, n - 4);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, "abcde");
    netSocketRelease(s);
}

TEST(NetSocketScatterTest, NegativeLengthsAreRefusedWithoutTakingBytes) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::writeAll(fd, "0123456789");
        waitFor(done);
    });
    NetSocket* s = connectTo(peer.port());
    awaitWaiting(s, 10);
    uint8_t buf[4];
    // Each pass makes one length negative and leaves the other at 4, so both lengths are checked
    // on their own.
    for (int firstLen : {-1, 4}) {
        int error = 0;
        EXPECT_EQ(netSocketReceiveScatter(s, buf, firstLen, buf, firstLen < 0 ? 4 : -1, error), -1);
        EXPECT_EQ(error, EINVAL);
    }
    EXPECT_EQ(netSocketAvailable(s), 10);
    done = true;
    netSocketRelease(s);
}

TEST(NetSocketScatterTest, TimeOutAndCloseFromAnotherThread) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int) { waitFor(done); });
    NetSocket* s = connectTo(peer.port());
    int error = 0;
    ASSERT_EQ(netSocketSetReceiveTimeout(s, 100, error), 0) << error;
    uint8_t first[4];
    uint8_t second[4];
    EXPECT_EQ(netSocketReceiveScatter(s, first, sizeof first, second, sizeof second, error), -1);
    EXPECT_EQ(error, ETIMEDOUT);
    // Without the bound a receive waits until the socket is closed under it, which reads as the end.
    ASSERT_EQ(netSocketSetReceiveTimeout(s, 0, error), 0);
    std::atomic<int> result{99};
    std::thread reader([&] {
        // The thread has its own error variable, so it does not share the one the test uses.
        int e = 0;
        result = netSocketReceiveScatter(s, first, sizeof first, second, sizeof second, e);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    netSocketClose(s);
    reader.join();
    EXPECT_EQ(result, 0);
    // A receive on a closed socket keeps answering the end, not an error.
    EXPECT_EQ(netSocketReceiveScatter(s, first, sizeof first, second, sizeof second, error), 0);
    done = true;
    netSocketRelease(s);
}
