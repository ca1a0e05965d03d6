// test-labels: threads
// Sockets and their streams against a scripted loopback peer.
#include "mbase/IOException.h"
#include "mnet/BlockInputStream.h"
#include "mnet/NetTestSupport.h"
#include "mnet/Socket.h"
#include "mnet/SocketInputStream.h"
#include "mnet/SocketInputStream.h"
#include "mnet/SocketOutputStream.h"
#include "support/LoopbackPeer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <thread>

namespace {

// Keeps a peer connection open, sending nothing, until done is set.
void holdUntil(const std::atomic<bool>& done) {
    // The flag is read every 2 ms, so a handler waiting here returns soon after the test sets it,
    // and never if the test does not.
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A peer handler that answers nothing; its close resets the connection (a linger time of 0).
void resetOnClose(int fd) {
    // The first field switches lingering on and the second is the time. Without the switch the
    // close would be an ordinary one, and the client would see the end of the stream instead of an
    // error.
    struct linger lg = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
}

// A peer handler that resets its connection only once the client's connect has returned: a reset that reached the
// client first would fail its connect, not the call under test.
LoopbackPeer::Handler resetOnceConnected(const std::atomic<bool>& connected) {
    // The flag is captured by reference, so it must outlive the peer; the tests declare it first.
    // resetOnClose only sets the option, and the reset itself follows when the descriptor is
    // closed after the handler returns.
    return [&connected](int fd) {
        holdUntil(connected);
        resetOnClose(fd);
    };
}

}  // namespace

// Most tests start a peer whose handler plays the other end, connect a Socket to its port, and
// check the result together with err. Atomic flags order the two threads where the moment of a
// send, close or reset matters.
class SocketTest : public NetTest {};

namespace {

// Waits (bounded) until at least n bytes can be read from s without blocking.
void awaitWaiting(Socket& s, int n) {
    // 2500 rounds of 2 ms give about 5 seconds. Running out is not reported here; the caller's own
    // checks then fail instead of the test hanging.
    for (int i = 0; i < 2500 && s.socketAvailable() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

TEST_F(SocketTest, WritesLargeBufferCompletely) {
    std::string big(100000, '\0');
    // A period of 253 does not divide the usual block sizes, so a lost or repeated block shows:
    // dropping 4096 bytes would shift the pattern by 48.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 253);
    std::string got;
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        // The peer's thread fills got before it sets done, and the test reads got only after
        // seeing done, so the two never touch the string at once.
        got = LoopbackPeer::readBytes(fd, big.size());
        done = true;
    });
    Exception* err = nullptr;
    Socket s(String("127.0.0.1"), peer.port(), err, true);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    OutputStream* out = s.getOutputStream();
    // One call has to deliver all 100000 bytes, even if the system takes them in several parts.
    out->write(reinterpret_cast<const unsigned char*>(big.data()), 0, static_cast<int>(big.size()), err);
    EXPECT_EQ(err, nullptr);
    holdUntil(done);
    EXPECT_TRUE(got == big);
    EXPECT_EQ(s.getPort(), peer.port());
    EXPECT_EQ(narrow(s.getInetAddress().getHostName()), "127.0.0.1");
    delete out;
}

TEST_F(SocketTest, ReadsUntilPeerClosesThenStaysAtTheEnd) {
    LoopbackPeer peer([](int fd) { LoopbackPeer::writeAll(fd, "abc"); });
    Exception* err = nullptr;
    Socket s(String("localhost"), peer.port(), err, true);
    ASSERT_EQ(err, nullptr);
    InputStream* in = s.getInputStream();
    unsigned char buf[16];
    EXPECT_EQ(in->read(buf, 0, 0, err), 0);  // asking for nothing is not the end
    EXPECT_EQ(drain(in, err), "abc");
    // The end is lasting: both forms of read give -1 again and set no error.
    EXPECT_EQ(in->read(err), -1);
    EXPECT_EQ(in->read(buf, 0, 16, err), -1);
    EXPECT_EQ(err, nullptr);
    delete in;
}

TEST_F(SocketTest, ZeroLengthReadDoesNotEndTheStream) {
    std::atomic<bool> go{false};
    LoopbackPeer peer([&](int fd) {
        holdUntil(go);
        LoopbackPeer::writeAll(fd, "z");
    });
    Exception* err = nullptr;
    Socket s(String("127.0.0.1"), peer.port(), err, true);
    InputStream* in = s.getInputStream();
    unsigned char buf[4];
    // The peer has sent nothing yet and waits for go, so this call must return 0 without waiting
    // for data.
    EXPECT_EQ(in->read(buf, 0, 0, err), 0);
    go = true;
    EXPECT_EQ(in->read(err), 'z');
    delete in;
}

TEST_F(SocketTest, SkipsInRoundsAndCountsAvailableBytes) {
    std::string data(5000, 'q');
    // Skipping 3000 bytes passes indexes 0 to 2999, so the next read must give this mark; 5000 -
    // 3000 - 1 leaves 1999 available.
    data[3000] = 'X';
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::writeAll(fd, data);
        holdUntil(done);
    });
    Exception* err = nullptr;
    Socket s(String("127.0.0.1"), peer.port(), err, true);
    InputStream* in = s.getInputStream();
    // The data may arrive in pieces, so the test waits up to about 2 seconds for all of it before
    // checking exact counts.
    for (int i = 0; i < 2000 && in->available(err) < 5000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(in->available(err), 5000);
    EXPECT_EQ(in->skip(3000, err), 3000);
    EXPECT_EQ(in->read(err), 'X');
    EXPECT_EQ(in->skip(0, err), 0);
    EXPECT_EQ(in->available(err), 1999);
    done = true;
    delete in;
}

TEST_F(SocketTest, ReceiveErrorIsReported) {
    std::atomic<bool> connected{false};
    LoopbackPeer peer(resetOnceConnected(connected));
    Exception* err = nullptr;
    Socket s(String("127.0.0.1"), peer.port(), err, true);
    // Set before the assertion, so that the peer's handler is released even if the assertion
    // leaves the test early.
    connected = true;
    ASSERT_EQ(err, nullptr) << messageOf(err);
    // Gives the reset time to arrive, so that the read meets it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    InputStream* in = s.getInputStream();
    EXPECT_EQ(in->read(err), -1);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    EXPECT_EQ(messageOf(err), "read on socket failed");
    delete err;
    err = nullptr;
    EXPECT_EQ(in->read(err), -1);  // ended: no second receive, no second report
    EXPECT_EQ(err, nullptr);
    delete in;
}

TEST_F(SocketTest, WriteToClosedPeerFailsWithoutSignal) {
    std::atomic<bool> connected{false};
    LoopbackPeer peer(resetOnceConnected(connected));
    Exception* err = nullptr;
    Socket s(String("127.0.0.1"), peer.port(), err, true);
    connected = true;
    ASSERT_EQ(err, nullptr) << messageOf(err);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    OutputStream* out = s.getOutputStream();
    std::string chunk(65536, 'w');
    // A write can succeed by merely filling the send buffer, so up to 50 chunks of 65536 bytes are
    // tried until the error shows. A SIGPIPE with its default action would end the process here,
    // so reaching the checks below proves that none was raised.
    for (int i = 0; i < 50 && !err; ++i)
        out->write(reinterpret_cast<const unsigned char*>(chunk.data()), 0, static_cast<int>(chunk.size()), err);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err), "write on socket failed");
    EXPECT_NE(s.getLastError(), 0);
    delete err;
    delete out;
}

TEST_F(SocketTest, CloseFromAnotherThreadEndsABlockedRead) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int) { holdUntil(done); });
    Exception* err = nullptr;
    Socket s(String("127.0.0.1"), peer.port(), err, true);
    InputStream* in = s.getInputStream();
    // 99 differs from the expected -1, so a read that stored nothing would be noticed.
    std::atomic<int> result{99};
    std::thread reader([&] {
        Exception* readErr = nullptr;
        result = in->read(readErr);
        // Whether the closed read also reports an error is left open; the exception is only freed.
        delete readErr;
    });
    // Lets the reader get into its blocking receive before the close comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    in->close(err);  // closes the socket, as the owner of a connection does
    // The join comes before the result is checked and, above all, before the stream that the
    // reader uses is deleted.
    reader.join();
    EXPECT_EQ(result.load(), -1);
    done = true;
    OutputStream* out = s.getOutputStream();
    out->write('x', err);
    EXPECT_NE(err, nullptr);  // the socket stays closed
    delete err;
    delete out;
    delete in;
}

TEST_F(SocketTest, UnknownHost) {
    Exception* err = nullptr;
    Socket s(String("no-such-host.invalid"), 80, err, true);
    ASSERT_NE(err, nullptr);
    // rfind with position 0 is a test for a prefix; the code that follows depends on the
    // platform's resolver.
    EXPECT_EQ(messageOf(err).rfind("Socket::connect():\tunknown\thost. Errorcode=", 0), 0u) << messageOf(err);
    EXPECT_NE(s.getLastError(), 0);
    delete err;
}

TEST_F(SocketTest, RefusedConnection) {
    int port;
    {
        // The peer lives only in this block. Its port is kept and nothing listens there
        // afterwards, so the connect is refused.
        LoopbackPeer gone([](int) {});
        port = gone.port();
    }
    Exception* err = nullptr;
    Socket s(String("127.0.0.1"), port, err, true);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err), "Socket::Socket(): connect failed (127.0.0.1:" + std::to_string(port) + ")");
    EXPECT_NE(logText().find("connect failed, reason: "), std::string::npos);
    EXPECT_NE(s.getLastError(), 0);
    delete err;
}

TEST_F(SocketTest, CloseBeforeConnectKeepsTheSocketFromConnecting) {
    // An owner that hands its new socket to another thread before connecting (an HTTP request, so that an abort can
    // reach it) may see the close come first; the connect that follows must not reach the peer.
    LoopbackPeer peer([](int) {});
    Socket s;
    std::thread closer([&] { s.socketClose(); });
    // Joining first makes the order certain: the close is complete before connect begins.
    closer.join();
    Exception* err = nullptr;
    s.connect(String("127.0.0.1"), peer.port(), err, true);
    ASSERT_NE(err, nullptr);
    // The early close is reported with the same message as a refused connection.
    EXPECT_EQ(messageOf(err), "Socket::Socket(): connect failed (127.0.0.1:" + std::to_string(peer.port()) + ")");
    delete err;
    err = nullptr;
    OutputStream* out = s.getOutputStream();
    out->write('x', err);
    EXPECT_NE(err, nullptr);
    delete err;
    delete out;
    // The error alone could come from a connection made and then dropped; a count of 0 shows that
    // the peer was never reached.
    EXPECT_EQ(peer.accepted(), 0);
}

TEST_F(SocketTest, ConnectDoesNothingWhenErrorIsAlreadySet) {
    Exception* err = new IOException(String("earlier"));
    Socket s;
    // connect must return at once and leave the earlier exception in place; replacing it would
    // lose the first cause and leak the object.
    s.connect(String("127.0.0.1"), 1, err, true);
    EXPECT_EQ(messageOf(err), "earlier");
    delete err;
}

TEST_F(SocketTest, AddressFormConnects) {
    LoopbackPeer peer([&](int fd) { LoopbackPeer::writeAll(fd, "hi"); });
    const unsigned char lo[4] = {127, 0, 0, 1};
    Exception* err = nullptr;
    // The name is empty, so the connection has to be made from the four bytes.
    Socket s(InetAddress(String(), lo), peer.port(), err, true);
    ASSERT_EQ(err, nullptr);
    InputStream* in = s.getInputStream();
    EXPECT_EQ(drain(in, err), "hi");
    delete in;
}

// The death test runs its block in a child process, so the abort does not stop the other tests. A
// failed connect counts too: a Socket takes one attempt, and another try needs a new object.
TEST(SocketDeathTest, ConnectingTwiceFailsTheAssertion) {
    EXPECT_DEATH(
        {
            Exception* err = nullptr;
            Socket s(String("127.0.0.1"), 1, err, true);  // refused, but the socket was made
            delete err;
            err = nullptr;
            s.connect(String("127.0.0.1"), 1, err, true);
        },
        "assertion failed: !pd");
}

TEST_F(SocketTest, BlockReadTakesTheCallersBytesAndKeepsTheRestFromOneReceive) {
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::writeAll(fd, "0123456789");
        holdUntil(done);
    });
    Exception* err = nullptr;
    Socket s;
    // A second receive would find nothing: it fails after the time-out instead of waiting for ever.
    s.setSoTimeout(2000);
    s.connect(String("127.0.0.1"), peer.port(), err, true);
    ASSERT_EQ(err, nullptr);
    awaitWaiting(s, 10);
    // The block size of 64 exceeds the 10 waiting bytes, so one receive can take them all. The
    // reader is declared after the socket and therefore destroyed before it.
    BlockInputStream in(new SocketInputStream(&s), 64);
    unsigned char buf[8] = {'.', '.', '.', '.', '.', '.', '.', '.'};
    // Offset 2 and length 4 fill indexes 2 to 5; the dots on both sides prove that nothing else
    // was written.
    EXPECT_EQ(in.read(buf, 2, 4, err), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), sizeof buf), "..0123..");
    int n = 0;
    // waiting sets n to the number of bytes still held, here 10 - 4 = 6.
    const unsigned char* rest = in.waiting(n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest), static_cast<size_t>(n)), "456789");
    // Nothing is left in the socket, so the six held bytes came with the first receive.
    EXPECT_EQ(s.socketAvailable(), 0);
    // Eight bytes are asked for and six are held: the read gives those six instead of waiting for
    // more.
    EXPECT_EQ(in.read(buf, 0, 8, err), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "456789");
    EXPECT_EQ(err, nullptr);
    done = true;
}

// A block reader over a socket whose peer ends or fails part way: the bytes that came, then the end or the error.
TEST_F(SocketTest, BlockReadOverASocketEndsWhereThePeerEnds) {
    // One case: what the peer does, the read time-out to set, the bytes that must arrive, and
    // whether an error must follow them. A time-out above 0 also selects the expected message.
    struct Row {
        const char* name;
        std::function<void(int)> peer;
        int timeoutMs;
        std::string bytes;
        bool fails;
    };
    std::atomic<bool> done{false};
    std::atomic<bool> connected{false};
    const Row rows[] = {
        {"peer closes mid-read", [](int fd) { LoopbackPeer::writeAll(fd, "abc"); }, 0, "abc", false},
        {"peer resets", resetOnceConnected(connected), 0, "", true},
        {"silent peer times out", [&](int) { holdUntil(done); }, 100, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both flags are still true from the row before. They must be cleared before the new peer
        // starts, or the reset could come before the connect returns and the silent peer would not
        // stay silent.
        done = false;
        connected = false;
        LoopbackPeer peer(row.peer);
        Exception* err = nullptr;
        Socket s;
        s.setSoTimeout(row.timeoutMs);
        s.connect(String("127.0.0.1"), peer.port(), err, true);
        connected = true;
        ASSERT_EQ(err, nullptr) << messageOf(err);
        BlockInputStream in(new SocketInputStream(&s), 64);
        // drain hands back what it gathered before the end or the error, so the bytes and err can
        // be checked separately.
        EXPECT_EQ(drain(&in, err), row.bytes);
        ASSERT_EQ(err != nullptr, row.fails);
        if (err) {
            EXPECT_EQ(messageOf(err), row.timeoutMs > 0 ? "read on socket timed out" : "read on socket failed");
        }
        delete err;
        // Releases the silent peer's handler before the peer is destroyed at the end of this
        // round.
        done = true;
    }
}
