// test-labels: threads
// The HTTP/1.0 client against a scripted peer (exact request bytes, odd response heads, redirects) and
// against Python's http.server.
#include "mbase/ByteArrayInputStream.h"
#include "mbase/IOException.h"
#include "mbase/OutputStream.h"
#include "mbase/PushbackInputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/NetTestSupport.h"
#include "mnet/URL.h"
#include "support/HttpPeer.h"
#include "support/HttpServerProcess.h"
#include "support/LoopbackSocket.h"
#include "support/TempDir.h"
#include "support/Within.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Parses the URL and hands over a connection that has sent nothing yet, so a test can still set
// method, headers and time-outs before connect. The URL object ends with this function while the
// connection lives on; the caller deletes the connection.
HttpURLConnection* openConnection(const std::string& url) {
    Exception* err = nullptr;
    MNET::URL u(String(url.c_str()), err);
    EXPECT_EQ(err, nullptr);
    delete err;
    return u.openConnection();
}

// Opens url, asks for GET and connects; errors stay in err.
HttpURLConnection* connectGet(const std::string& url, Exception*& err) {
    HttpURLConnection* c = openConnection(url);
    c->setRequestMethod(String("GET"));
    // The connection is returned even when connect fails, because tests look at the response code
    // and headers that were read before the error. The caller deletes both the connection and the
    // error.
    c->connect(err);
    return c;
}

// The file part must be empty or start with a slash, since it follows the port directly. The host
// is spelled localhost, and the tests that compare whole requests expect that spelling in the Host
// line.
std::string local(int port, const std::string& file) {
    return "http://localhost:" + std::to_string(port) + file;
}

// The answer names no Content-Length, so its empty body lasts until the peer closes the
// connection, and that counts as a clean end.
const char* const OK_EMPTY = "HTTP/1.0 200 OK\r\n\r\n";

// Reads the body to its end and fails the test on any read error. Only the stream is deleted here;
// the connection stays with the caller. A connection with no stream to give, for example after
// disconnect, yields an empty string besides the failed check.
std::string bodyOf(HttpURLConnection* c) {
    InputStream* in = c->getInputStream();
    EXPECT_NE(in, nullptr);
    if (!in)
        return std::string();
    Exception* err = nullptr;
    std::string body = drain(in, err);
    EXPECT_EQ(err, nullptr) << messageOf(err);
    delete err;
    delete in;
    return body;
}

}  // namespace

class HttpURLConnectionTest : public NetTest {};

TEST_F(HttpURLConnectionTest, GetSendsExactlyTheRequestLines) {
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    HttpURLConnection* c = openConnection(local(peer.port(), "/maps/t.png"));
    c->setRequestMethod(String("GET"));
    // The value is passed by pointer because a null pointer has a meaning of its own: a header
    // without a value, as the X-Flag line of the next test shows.
    String one("1");
    c->setRequestProperty(String("X-Client"), &one);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    ASSERT_EQ(peer.requests().size(), 1u);
    // The whole request is compared, so the order counts too: request line, Host with the port,
    // the caller's headers, the empty line. An additional header sent by the client would fail
    // here.
    EXPECT_EQ(peer.requests()[0],
              "GET /maps/t.png HTTP/1.0\r\nHost: localhost:" + std::to_string(peer.port()) + "\r\nX-Client: 1\r\n\r\n");
    EXPECT_EQ(c->getResponseCode(), 200);
    EXPECT_EQ(narrow(c->getResponseMessage()), "OK");
    c->connect(err);  // connected: nothing more is sent
    EXPECT_EQ(peer.requests().size(), 1u);
    delete c;
}

TEST_F(HttpURLConnectionTest, EmptyFileSendsRootAndHeaderWithoutValue) {
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    // The URL ends after the port, with no slash. The request line still needs a target, so "/" is
    // sent in its place.
    HttpURLConnection* c = openConnection("http://127.0.0.1:" + std::to_string(peer.port()));
    c->setRequestMethod(String("GET"));
    c->addRequestProperty(String("X-Flag"), nullptr);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr);
    EXPECT_EQ(peer.requests()[0], "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) + "\r\nX-Flag\r\n\r\n");
    delete c;
}

TEST_F(HttpURLConnectionTest, PostSendsContentLengthAndBody) {
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    HttpURLConnection* c = openConnection(local(peer.port(), "/tunnel"));
    c->setRequestMethod(String("POST"));
    // The body is written before connect, since the head, which goes out first, has to state its
    // length. Ten bytes written give "Content-Length: 10", a line the test did not set itself.
    OutputStream* out = c->getOutputStream();
    Exception* err = nullptr;
    out->write(reinterpret_cast<const unsigned char*>("0123456789"), 0, 10, err);
    // Deleting the stream does not lose what was written: the connection sends the ten bytes
    // later, in connect.
    delete out;
    c->connect(err);
    ASSERT_EQ(err, nullptr);
    EXPECT_EQ(peer.requests()[0], "POST /tunnel HTTP/1.0\r\nHost: localhost:" + std::to_string(peer.port()) +
                                      "\r\nContent-Length: 10\r\n\r\n0123456789");
    delete c;
}

TEST_F(HttpURLConnectionTest, SetRequestPropertyReplacesIgnoringCase) {
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    HttpURLConnection* c = openConnection(local(peer.port(), "/p"));
    c->setRequestMethod(String("GET"));
    String a("a"), b("b"), other("o");
    c->setRequestProperty(String("X-Key"), &a);
    c->addRequestProperty(String("X-Other"), &other);
    // The new value takes the place of the old one and the line keeps its first spelling and
    // position, so "X-Key: b" still precedes X-Other.
    c->setRequestProperty(String("x-KEY"), &b);
    Exception* err = nullptr;
    c->connect(err);
    EXPECT_EQ(peer.requests()[0],
              "GET /p HTTP/1.0\r\nHost: localhost:" + std::to_string(peer.port()) + "\r\nX-Key: b\r\nX-Other: o\r\n\r\n");
    delete c;
}

struct ProxyCase {
    const char* label;
    const char* url;
    const char* expected;
};

class HttpProxyForm : public HttpURLConnectionTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(HttpProxyForm, AbsoluteTargetAndHostLine) {
    HttpPeer proxy([](const std::string&) { return std::string(OK_EMPTY); });
    // The proxy is set before the connection is made and not on the connection itself. The host
    // "h" of the URLs need not exist, because the client connects to the proxy on the loopback
    // address instead.
    MNET::setProxy(String("127.0.0.1"), proxy.port());
    EXPECT_TRUE(HttpURLConnection::usingProxy());
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(GetParam().url, err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    // Through a proxy the target is the absolute URL. Port 80 is left out of the target and the
    // Host line even when the URL spells it out, while 8080 appears in both.
    EXPECT_EQ(proxy.requests()[0], GetParam().expected);
    delete c;
}

INSTANTIATE_TEST_SUITE_P(
    Ports, HttpProxyForm,
    ::testing::Values(ProxyCase{"NoPort", "http://h/maps/t.png", "GET http://h/maps/t.png HTTP/1.0\r\nHost: h\r\n\r\n"},
                      ProxyCase{"Port80", "http://h:80/x", "GET http://h/x HTTP/1.0\r\nHost: h\r\n\r\n"},
                      ProxyCase{"Port8080", "http://h:8080/x", "GET http://h:8080/x HTTP/1.0\r\nHost: h:8080\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HttpURLConnectionTest, ResponseHeadParsing) {
    // The lines end in a bare LF, one header has no colon, and one name appears twice in different
    // case, so each lookup below has a case to tell apart.
    HttpPeer peer([](const std::string&) {
        return std::string("HTTP/1.0 200 Fine Thanks\n"
                           "X-A:   v\n"
                           "NoColonHere\n"
                           "Content-Type: text/plain; a=b \n"
                           "x-a: second\n"
                           "\n"
                           "body bytes");
    });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/h"), err);
    ASSERT_EQ(err, nullptr);
    EXPECT_EQ(c->getResponseCode(), 200);
    EXPECT_EQ(narrow(c->getResponseMessage()), "Fine Thanks");
    // Index 0 is the status line, stored with an empty key; the header lines follow from index 1
    // in the order they came.
    EXPECT_EQ(narrow(*c->getHeaderFieldKey(0)), "");
    EXPECT_EQ(narrow(*c->getHeaderField(0)), "HTTP/1.0 200 Fine Thanks");
    EXPECT_EQ(narrow(*c->getHeaderFieldKey(1)), "X-A");
    EXPECT_EQ(narrow(*c->getHeaderField(1)), "v");
    EXPECT_EQ(narrow(*c->getHeaderFieldKey(2)), "NoColonHere");
    // A line without a colon keeps its text as the key and has a null value, which differs from an
    // empty one.
    EXPECT_EQ(c->getHeaderField(2), nullptr);
    // Blanks after the colon are dropped but the one at the end of the line is kept, so the
    // expected value ends in a blank.
    EXPECT_EQ(narrow(*c->getHeaderField(String("content-type"))), "text/plain; a=b ");
    EXPECT_EQ(narrow(*c->getHeaderField(String("X-A"))), "second");  // the last one wins
    // The status line can be reached by index but not by its text, because lookup by name compares
    // keys and its key is empty.
    EXPECT_EQ(c->getHeaderField(String("HTTP/1.0 200 Fine Thanks")), nullptr);
    EXPECT_EQ(c->getHeaderField(String("Missing")), nullptr);
    // The status line and four header lines fill the indexes 0 to 4. The first index past them
    // gives null, as does a negative one.
    EXPECT_EQ(c->getHeaderField(5), nullptr);
    EXPECT_EQ(c->getHeaderFieldKey(5), nullptr);
    EXPECT_EQ(c->getHeaderField(-1), nullptr);
    EXPECT_EQ(bodyOf(c), "body bytes");
    delete c;
}

TEST_F(HttpURLConnectionTest, CrLfAndLfHeadsParseAlike) {
    for (const char* eol : {"\r\n", "\n"}) {
        std::string e(eol);
        // The body itself begins with a line end. With bare LF the text after the header value is
        // three LFs and "rest": the first ends the line, the second closes the head and the third
        // already belongs to the body.
        HttpPeer peer([&](const std::string&) { return "HTTP/1.0 201 Created" + e + "K: v" + e + e + "\nrest"; });
        Exception* err = nullptr;
        HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
        EXPECT_EQ(c->getResponseCode(), 201);
        EXPECT_EQ(narrow(*c->getHeaderField(String("k"))), "v");
        EXPECT_EQ(bodyOf(c), "\nrest");  // no byte of the body is taken by the head
        delete c;
    }
}

TEST_F(HttpURLConnectionTest, HeadArrivingInPiecesParsesAsOne) {
    // Each piece is sent on its own after a short pause, so that the head's receives end at the cuts shown.
    struct {
        const char* label;
        // A row with 0 bytes must give its lengths (22 and 10), since a string built from a plain
        // literal would stop at the first 0. Cuts fall between CR and LF, inside a key and after
        // the colon, so the parser has to carry its state from one receive to the next.
        std::vector<std::string> pieces;
    } cases[] = {
        {"CR | LF", {"HTTP/1.0 200 OK\r", "\nK: v\r", "\n\r", "\nbody"}},
        {"LF | LF and body", {"HTTP/1.0 200 OK\nK: v\n", "\nbody"}},
        {"LF | body", {"HTTP/1.0 200 OK\nK: v\n\n", "body"}},
        {"inside key and after colon", {"HTTP/1.0 2", "00 OK\r\nK", ":", "  v\r\n\r\nbody"}},
        {"nul bytes are left out", {std::string("HTTP/1.0 200 O\0K\r\nK\0: ", 22), std::string("v\0\r\n\r\nbody", 10)}},
    };
    for (auto& k : cases) {
        LoopbackPeer peer([&](int fd) {
            LoopbackPeer::readHead(fd);
            // Without TCP_NODELAY the system may hold back a small piece until the one before it
            // is acknowledged, and then send several together, which would undo the cuts.
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            for (const std::string& piece : k.pieces) {
                LoopbackPeer::writeAll(fd, piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        Exception* err = nullptr;
        HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
        EXPECT_EQ(err, nullptr) << k.label << ": " << messageOf(err);
        EXPECT_EQ(c->getResponseCode(), 200) << k.label;
        EXPECT_EQ(narrow(c->getResponseMessage()), "OK") << k.label;
        String* value = c->getHeaderField(String("K"));
        ASSERT_NE(value, nullptr) << k.label;
        EXPECT_EQ(narrow(*value), "v") << k.label;
        // The head has a status line and one header. Anything at index 2 would mean that a cut had
        // been taken for a line end.
        EXPECT_EQ(c->getHeaderFieldKey(2), nullptr) << k.label;
        EXPECT_EQ(bodyOf(c), "body") << k.label;
        delete err;
        delete c;
    }
}

TEST_F(HttpURLConnectionTest, TwoWordStatusLine) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 204\r\n\r\n"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
    EXPECT_EQ(c->getResponseCode(), 204);
    // With no words after the code, the message is the whole status line rather than an empty
    // text.
    EXPECT_EQ(narrow(c->getResponseMessage()), "HTTP/1.0 204");
    delete c;
}

TEST_F(HttpURLConnectionTest, NotFoundBodyIsReturnedAsItCame) {
    HttpPeer peer([](const std::string&) {
        return std::string("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!");
    });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/missing"), err);
    // A 404 is an answer like any other: connect reports no error, and the page that came with it
    // can be read.
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(c->getResponseCode(), 404);
    EXPECT_EQ(bodyOf(c), "not here!");
    delete c;
}

// One row of the body tests: the request method, the whole answer of the peer, and what the reader
// must get from it. The method matters because an answer to HEAD has no body whatever its
// Content-Length says.
struct BodyCase {
    const char* label;
    const char* method;
    const char* answer;
    const char* body;     // what the body stream hands out
    const char* message;  // the last read's error; null: a clean end
};

class HttpBodyEnd : public HttpURLConnectionTest, public ::testing::WithParamInterface<BodyCase> {};

// A peer that ends the connection before the promised length has sent a cut file, not a whole one.
TEST_P(HttpBodyEnd, LastReadReportsABodyShorterThanItsLength) {
    const BodyCase& k = GetParam();
    HttpPeer peer([&](const std::string&) { return std::string(k.answer); });
    HttpURLConnection* c = openConnection(local(peer.port(), "/b"));
    c->setRequestMethod(String(k.method));
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    InputStream* in = c->getInputStream();
    ASSERT_NE(in, nullptr);
    std::string got;
    // Four bytes at a time make a body of ten bytes take at least three reads, so the count of
    // bytes received has to be kept from read to read.
    unsigned char buf[4];
    int last = 0;
    // Stops at the end or at the first error. If an error arrived together with bytes, those bytes
    // would not be added and last would not be -1, so the checks below would fail.
    while ((last = in->read(buf, 0, sizeof buf, err)) > 0 && !err)
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(last));
    EXPECT_EQ(got, k.body);
    // The error for a short body comes with the -1 of the end, after all received bytes were
    // handed out. For "Short" that means ten bytes first, then -1 with "after 10 of 100".
    EXPECT_EQ(last, -1);
    if (k.message) {
        ASSERT_NE(err, nullptr);
        EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
        EXPECT_EQ(messageOf(err), k.message);
    } else {
        EXPECT_EQ(err, nullptr) << messageOf(err);
    }
    delete err;
    delete in;
    delete c;
}

// A length that is not a number is treated like no length at all, while blanks around the digits
// and the case of the name do not matter. The answers 204 and 304 and the answer to HEAD announce
// 40 bytes and send none, and that is a clean end.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpBodyEnd,
    ::testing::Values(
        BodyCase{"Short", "GET", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", "only ten b",
                 "HttpURLConnection: body ended after 10 of 100 bytes"},
        BodyCase{"NothingOfIt", "GET", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n", "",
                 "HttpURLConnection: body ended after 0 of 5 bytes"},
        BodyCase{"Whole", "GET", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nall ten by", "all ten by", nullptr},
        BodyCase{"NoLength", "GET", "HTTP/1.0 200 OK\r\n\r\nas long as it is", "as long as it is", nullptr},
        BodyCase{"LengthNotANumber", "GET", "HTTP/1.0 200 OK\r\nContent-Length: ten\r\n\r\nabc", "abc", nullptr},
        BodyCase{"LengthWithBlanksAndCase", "GET", "HTTP/1.0 200 OK\r\ncontent-length:  7 \r\n\r\nabc", "abc",
                 "HttpURLConnection: body ended after 3 of 7 bytes"},
        BodyCase{"NoContentStatus", "GET", "HTTP/1.0 204 No Content\r\nContent-Length: 40\r\n\r\n", "", nullptr},
        BodyCase{"NotModified", "GET", "HTTP/1.0 304 Not Modified\r\nContent-Length: 40\r\n\r\n", "", nullptr},
        BodyCase{"HeadRequest", "HEAD", "HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n", "", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

class HttpBodyEndsWhereTheHeadSays : public HttpURLConnectionTest, public ::testing::WithParamInterface<BodyCase> {};

// The head tells where the body ends: a server that keeps the connection open afterwards, or sends more bytes than
// it announced, neither holds the reader nor adds to the body. The read time-out only bounds a reader that would
// wait for the peer's end; the peer holds the connection longer than that.
TEST_P(HttpBodyEndsWhereTheHeadSays, WithoutWaitingForThePeersEnd) {
    const BodyCase& k = GetParam();
    HttpPeer peer([&](const std::string&) { return std::string(k.answer); });
    // The peer keeps the connection open after its answer, so a reader that went on to look for
    // the close would run into the read time-out and report an error instead of a clean end.
    peer.holdAfterAnswer(true);
    HttpURLConnection* c = openConnection(local(peer.port(), "/b"));
    c->setRequestMethod(String(k.method));
    c->setReadTimeout(3000);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    InputStream* in = c->getInputStream();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(drain(in, err), k.body);
    EXPECT_EQ(err, nullptr) << messageOf(err);
    // A read after the end gives -1 again, still without an error and without asking the silent
    // peer.
    EXPECT_EQ(in->read(err), -1);
    EXPECT_EQ(err, nullptr) << messageOf(err);
    delete err;
    delete in;
    delete c;
}

// In "BytesBeyondTheLength" twelve bytes follow the head but four were announced: the body is
// "body" and the rest is not handed out. A length of 0 ends the body before its first byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpBodyEndsWhereTheHeadSays,
    ::testing::Values(
        BodyCase{"WholeBody", "GET", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nall ten by", "all ten by", nullptr},
        BodyCase{"BytesBeyondTheLength", "GET", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbodyAND MORE", "body",
                 nullptr},
        BodyCase{"ZeroLength", "GET", "HTTP/1.0 500 Failed\r\nContent-Length: 0\r\n\r\n", "", nullptr},
        BodyCase{"NoContentStatus", "GET", "HTTP/1.0 204 No Content\r\nContent-Length: 40\r\n\r\n", "", nullptr},
        BodyCase{"HeadRequest", "HEAD", "HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n", "", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HttpURLConnectionTest, BodyLengthCountsAcrossTheStreamsOfOneConnection) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nabcdef"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
    InputStream* first = c->getInputStream();
    unsigned char buf[8];
    // Two of the six bytes go through the first stream and four through the second. A count kept
    // in the stream would start again at 0 and report a body of 4 of 6 bytes.
    EXPECT_EQ(first->read(buf, 0, 2, err), 2);
    delete first;
    EXPECT_EQ(bodyOf(c), "cdef");  // no error: the whole length came, through two streams
    delete c;
}

TEST_F(HttpURLConnectionTest, HeadCutByAResetKeepsWhatWasRead) {
    LoopbackPeer peer([](int fd) {
        LoopbackPeer::readHead(fd);
        // The second header line is cut: its value has arrived but its line end has not.
        LoopbackPeer::writeAll(fd, "HTTP/1.0 200 OK\r\nX-A: v");
        struct linger lg = {1, 0};  // the close resets the connection
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
    // A reset gives the socket's own error, unlike a peer that closes normally inside the head,
    // which gives "head ended early" in the tests below.
    EXPECT_EQ(messageOf(err), "read on socket failed");
    EXPECT_EQ(c->getResponseCode(), 200);
    String* value = c->getHeaderField(String("X-A"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(narrow(*value), "v");
    delete err;
    delete c;
}

// A peer that ends the connection before the empty line that closes the head has sent a cut answer: it is refused,
// and what was read of it is kept.
struct CutHead {
    // One row of the cut heads. With second set, the first answer is a redirect to /b and the cut
    // comes in the answer to the request that follows it.
    const char* name;
    const char* first;   // the answer to the first request
    const char* second;  // the answer to the request a redirect makes (null: no redirect)
    int code;            // the response code read (-1: not looked at)
};

class HttpCutHead : public HttpURLConnectionTest, public ::testing::WithParamInterface<CutHead> {};

TEST_P(HttpCutHead, IsRefused) {
    const CutHead& k = GetParam();
    HttpPeer peer([&](const std::string& request) {
        // The comparison and the null check together choose the answer: second goes out for a
        // request to /b in a row that has one, first in all other cases.
        return std::string(HttpPeer::target(request) == "/b" && k.second ? k.second : k.first);
    });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/a"), err);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    EXPECT_EQ(messageOf(err), "HttpURLConnection::readResponse: head ended early");
    // The code is taken as soon as the status line allows: "HTTP/1.0 200 O" is cut inside its
    // message and still gives 200, while an answer of no bytes gives 0.
    if (k.code >= 0)
        EXPECT_EQ(c->getResponseCode(), k.code);
    delete err;
    delete c;
}

// "LastHeaderLineEnded" lacks nothing but the empty line: complete header lines alone do not make
// a complete head. The two redirect rows show that the answer after a redirect is held to the same
// rule.
INSTANTIATE_TEST_SUITE_P(
    Heads, HttpCutHead,
    ::testing::Values(CutHead{"NothingAtAll", "", nullptr, 0},
                      CutHead{"StatusLineCut", "HTTP/1.0 200 O", nullptr, 200},
                      CutHead{"StatusLineOnly", "HTTP/1.0 200 OK\r\n", nullptr, 200},
                      CutHead{"HeaderLineCut", "HTTP/1.0 200 OK\r\nContent-Type: te", nullptr, 200},
                      CutHead{"LastHeaderLineEnded", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n", nullptr, 200},
                      CutHead{"NothingAfterARedirect", "HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\n", "", -1},
                      CutHead{"RedirectedStatusLineCut", "HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\n",
                              "HTTP/1.0 200 O", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpURLConnectionTest, CutHeadKeepsWhatWasRead) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\nX-A: v\r\nX-B: w"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
    EXPECT_EQ(messageOf(err), "HttpURLConnection::readResponse: head ended early");
    EXPECT_EQ(narrow(*c->getHeaderField(String("X-A"))), "v");
    // The last line had no line end when the peer closed, yet it is stored like the complete one
    // before it.
    EXPECT_EQ(narrow(*c->getHeaderField(String("X-B"))), "w");
    delete err;
    delete c;
}

TEST_F(HttpURLConnectionTest, RedirectsFollowRelativeAndAbsoluteLocations) {
    // The handler needs the port for its absolute Location, but the port is known only once the
    // peer exists. The handler therefore holds a reference, and the variable is set before the
    // first request goes out.
    int port = 0;
    HttpPeer peer([&](const std::string& r) {
        std::string t = HttpPeer::target(r);
        // "next" is resolved against the directory of the current target, so /a/start leads to
        // /a/next. The second redirect is absolute and leads to the same host and port.
        if (t == "/a/start")
            return std::string("HTTP/1.0 301 Moved\r\nLocation: next\r\n\r\n");
        if (t == "/a/next")
            return "HTTP/1.0 302 Found\r\nLocation: http://localhost:" + std::to_string(port) + "/final\r\n\r\n";
        return std::string("HTTP/1.0 200 OK\r\n\r\narrived");
    });
    port = peer.port();
    HttpURLConnection* c = openConnection(local(port, "/a/start"));
    c->setRequestMethod(String("GET"));
    String v("kept");
    c->setRequestProperty(String("X-Same"), &v);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    EXPECT_EQ(c->getResponseCode(), 200);
    EXPECT_EQ(bodyOf(c), "arrived");
    std::vector<std::string> got = peer.requests();
    ASSERT_EQ(got.size(), 3u);
    std::string host = "Host: localhost:" + std::to_string(port) + "\r\n";
    // The caller's header is sent again with each followed request, because the host and port stay
    // the same.
    EXPECT_EQ(got[1], "GET /a/next HTTP/1.0\r\n" + host + "X-Same: kept\r\n\r\n");
    EXPECT_EQ(got[2], "GET /final HTTP/1.0\r\n" + host + "X-Same: kept\r\n\r\n");
    // After the redirects the connection's URL is the one that gave the final answer, not the one
    // it was opened with.
    EXPECT_EQ(narrow(c->getURL().getFile()), "/final");
    delete c;
}

TEST_F(HttpURLConnectionTest, RedirectWithoutLocationEndsWithItsCode) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 302 Found\r\n\r\n"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/x"), err);
    // With no Location there is nowhere to go, so the 302 becomes the final answer: no error, and
    // a single request.
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(c->getResponseCode(), 302);
    EXPECT_EQ(peer.requests().size(), 1u);
    delete c;
}

TEST_F(HttpURLConnectionTest, RedirectLoopStopsAfterFive) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/loop"), err);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    EXPECT_EQ(messageOf(err), "HttpURLConnection::connect: too many redirects");
    // The sixth answer is again a redirect and is the one that raises the error. Its code stays
    // readable afterwards.
    EXPECT_EQ(peer.requests().size(), 6u);  // the first request and five followed redirects
    EXPECT_EQ(c->getResponseCode(), 302);
    delete err;
    delete c;
}

TEST_F(HttpURLConnectionTest, ConnectAgainAfterTooManyRedirectsDoesNothing) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/loop"), err);
    ASSERT_NE(err, nullptr);
    delete err;
    // Cleared so that the check after the second connect sees that call's result and not the
    // pointer just deleted.
    err = nullptr;
    c->connect(err);  // the socket of the last answer is neither dropped nor replaced
    EXPECT_EQ(err, nullptr) << messageOf(err);
    EXPECT_EQ(peer.requests().size(), 6u);
    EXPECT_EQ(c->getResponseCode(), 302);
    delete err;
    delete c;
}

TEST_F(HttpURLConnectionTest, DisposingTheBodyStreamLeavesTheConnectionsStreams) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\nbody"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
    InputStream* in = c->getInputStream();
    ASSERT_NE(in, nullptr);
    // dispose must stop at the stream handed out. If it went through to the streams of the
    // connection, deleting the connection below would release them a second time.
    in->dispose(err);
    EXPECT_EQ(err, nullptr) << messageOf(err);
    delete in;
    delete c;  // the connection's own streams are deleted once, here
}

TEST_F(HttpURLConnectionTest, RedirectToAnotherHostDropsCallerHeaders) {
    HttpPeer target([](const std::string&) { return std::string(OK_EMPTY); });
    int targetPort = target.port();
    HttpPeer origin([&](const std::string&) {
        return "HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.1:" + std::to_string(targetPort) + "/there\r\n\r\n";
    });
    HttpURLConnection* c = openConnection(local(origin.port(), "/here"));
    c->setRequestMethod(String("GET"));
    String secret("token");
    c->setRequestProperty(String("Authorization"), &secret);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    ASSERT_EQ(target.requests().size(), 1u);
    // The full comparison leaves no room for an Authorization line: a header the caller set for
    // the first host is not passed on to the second.
    EXPECT_EQ(target.requests()[0], "GET /there HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(targetPort) + "\r\n\r\n");
    delete c;
}

TEST_F(HttpURLConnectionTest, PostIsNotResentAsPost) {
    HttpPeer peer([](const std::string& r) {
        if (HttpPeer::target(r) == "/form")
            return std::string("HTTP/1.0 302 Found\r\nLocation: /done\r\n\r\n");
        return std::string(OK_EMPTY);
    });
    HttpURLConnection* c = openConnection(local(peer.port(), "/form"));
    c->setRequestMethod(String("POST"));
    OutputStream* out = c->getOutputStream();
    Exception* err = nullptr;
    out->write(reinterpret_cast<const unsigned char*>("a=1"), 0, 3, err);
    delete out;
    c->connect(err);
    ASSERT_EQ(err, nullptr);
    std::vector<std::string> got = peer.requests();
    ASSERT_EQ(got.size(), 2u);
    // The form was sent with POST, yet the followed request is a GET with neither body nor
    // Content-Length.
    EXPECT_EQ(got[1], "GET /done HTTP/1.0\r\nHost: localhost:" + std::to_string(peer.port()) + "\r\n\r\n");
    delete c;
}

TEST_F(HttpURLConnectionTest, RedirectToAnotherProtocolIsRefused) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 301 Moved\r\nLocation: ftp://h/file\r\n\r\n"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/x"), err);
    ASSERT_NE(err, nullptr);
    // The Location is a well-formed URL, but its protocol is not the one of the request, so
    // connect ends with an error and no second request is made.
    EXPECT_EQ(messageOf(err), "HttpURLConnection::connect: redirect to another protocol refused");
    EXPECT_EQ(peer.requests().size(), 1u);
    delete err;
    delete c;
}

TEST_F(HttpURLConnectionTest, OnlyHttpUrlsConnect) {
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    for (const char* protocol : {"ftp", "https", "web"}) {
        Exception* err = nullptr;
        // Such a URL parses and yields a connection object; the protocol is not refused until
        // connect. The port is that of a listening peer, so a client that connected anyway would
        // be noticed in the count after the loop.
        HttpURLConnection* c = connectGet(std::string(protocol) + "://127.0.0.1:" + std::to_string(peer.port()) + "/x", err);
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(messageOf(err), std::string("HttpURLConnection::connect: unsupported protocol ") + protocol);
        delete err;
        delete c;
    }
    EXPECT_EQ(peer.requests().size(), 0u);
}

// One request that must be refused. headerName and headerValue are set together or left null
// together.
struct Refused {
    const char* label;
    const char* url;  // %d: the peer's port
    const char* method;
    const char* headerName;  // null: none
    const char* headerValue;
    const char* message;
};

class HttpRefusesRequestText : public HttpURLConnectionTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(HttpRefusesRequestText, BeforeAnythingIsSent) {
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    const Refused& r = GetParam();
    char url[256];
    // The url of a row is a format string and uses the port exactly once. The two rows that need a
    // bad port of their own put the number into the path instead.
    std::snprintf(url, sizeof url, r.url, peer.port());
    HttpURLConnection* c = openConnection(url);
    c->setRequestMethod(String(r.method));
    if (r.headerName) {
        String value(r.headerValue);
        c->setRequestProperty(String(r.headerName), &value);
    }
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    EXPECT_EQ(messageOf(err), r.message);
    delete err;
    delete c;
    // The error alone would not show when the check happens; the count of 0 shows that no request
    // reached the peer before the refusal.
    EXPECT_EQ(peer.requests().size(), 0u);
}

// Host and port have messages of their own, while target, method and header share one. The port
// rows use 0 and 70000, on either side of the valid range 1 to 65535. A blank is refused in a
// target and in a header name, and an empty method counts as an invalid one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRefusesRequestText,
    ::testing::Values(
        Refused{"LineEndInTarget", "http://localhost:%d/a\r\nX-Injected: 1", "GET", nullptr, nullptr,
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"ControlInTarget", "http://localhost:%d/a\x01z", "GET", nullptr, nullptr,
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"LineEndInHeaderValue", "http://localhost:%d/a", "GET", "X-A", "v\r\nX-B: w",
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"LineEndInHeaderName", "http://localhost:%d/a", "GET", "X-A\nX-B", "v",
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"TabInHeaderValue", "http://localhost:%d/a", "GET", "X-A", "a\tb",
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"LineEndInMethod", "http://localhost:%d/a", "GET / HTTP/1.0\r\nX: y\r\n", nullptr, nullptr,
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"EmptyMethod", "http://localhost:%d/a", "", nullptr, nullptr,
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"BlankInTarget", "http://localhost:%d/a b", "GET", nullptr, nullptr,
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"BlankInHeaderName", "http://localhost:%d/a", "GET", "X-A B", "v",
                "HttpURLConnection::connect: invalid character in request"},
        Refused{"HostWithBlank", "http://local host:%d/a", "GET", nullptr, nullptr, "HttpURLConnection::connect: invalid host"},
        Refused{"HostWithLineEnd", "http://localhost\r\nX:%d/a", "GET", nullptr, nullptr,
                "HttpURLConnection::connect: invalid host"},
        Refused{"EmptyHost", "http://:%d/a", "GET", nullptr, nullptr, "HttpURLConnection::connect: invalid host"},
        Refused{"PortZero", "http://localhost:0/a%d", "GET", nullptr, nullptr, "HttpURLConnection::connect: invalid port"},
        Refused{"PortTooLarge", "http://localhost:70000/a%d", "GET", nullptr, nullptr,
                "HttpURLConnection::connect: invalid port"}),
    [](const auto& info) { return std::string(info.param.label); });

// The head goes out one byte per character: a character above 255 has no byte and would go out as '?', which turns
// the rest of a path into a query, so a request holding one is not sent.
TEST_F(HttpURLConnectionTest, CharacterWithoutAByteIsRefused) {
    // The texts are 16-bit here because each row needs a character above 255 in one place, which a
    // narrow string could not carry into a String as one character.
    struct Row {
        const char* label;
        const char16_t* file;
        const char16_t* method;
        const char16_t* headerName;
        const char16_t* headerValue;
    };
    // The E in the method of "InMethod" is U+0415, a Cyrillic letter that merely looks like the
    // Latin one. In "InHeaderValue" the U+00E9 still fits into a byte; U+0444 is what makes the
    // request fail.
    const Row rows[] = {
        {"InTarget", u"/maps/\u0444.png", u"GET", nullptr, nullptr},
        {"InMethod", u"/a", u"G\u0415T", nullptr, nullptr},
        {"InHeaderName", u"/a", u"GET", u"X-\u0444", u"v"},
        {"InHeaderValue", u"/a", u"GET", u"X-A", u"caf\u00e9 \u0444"},
    };
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Exception* err = nullptr;
        // The URL is built here and not through openConnection, whose narrow argument could not
        // hold these paths.
        MNET::URL url(String(local(peer.port(), "").c_str()) + row.file, err);
        ASSERT_EQ(err, nullptr);
        HttpURLConnection* c = url.openConnection();
        c->setRequestMethod(String(row.method));
        if (row.headerName) {
            String value(row.headerValue);
            c->setRequestProperty(String(row.headerName), &value);
        }
        c->connect(err);
        EXPECT_EQ(messageOf(err), "HttpURLConnection::connect: invalid character in request");
        delete err;
        delete c;
    }
    EXPECT_EQ(peer.requests().size(), 0u);
}

TEST_F(HttpURLConnectionTest, Latin1CharactersGoOutAsTheirBytes) {
    HttpPeer peer([](const std::string&) { return std::string(OK_EMPTY); });
    Exception* err = nullptr;
    MNET::URL url(String(local(peer.port(), "").c_str()) + u"/caf\u00e9", err);
    ASSERT_EQ(err, nullptr);
    HttpURLConnection* c = url.openConnection();
    c->setRequestMethod(String("GET"));
    c->connect(err);
    EXPECT_EQ(err, nullptr) << messageOf(err);
    delete err;
    delete c;
    ASSERT_EQ(peer.requests().size(), 1u);
    // U+00E9 goes out as the single byte E9. It is neither percent-encoded nor turned into the two
    // bytes of UTF-8.
    EXPECT_EQ(HttpPeer::target(peer.requests()[0]), "/caf\xe9");
}

TEST_F(HttpURLConnectionTest, HeadLimits) {
    std::string longLine = "HTTP/1.0 200 OK\r\nX-Long: " + std::string(9000, 'l') + "\r\n\r\n";
    std::string manyLines = "HTTP/1.0 200 OK\r\n";
    // One line more than the limit, next to exactly 100 lines below. Since 100 header lines are
    // accepted on top of the status line, the status line does not count towards the limit.
    for (int i = 0; i < 101; ++i)
        manyLines += "X-" + std::to_string(i) + ": v\r\n";
    std::string hundredLines = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < 100; ++i)
        hundredLines += "X-" + std::to_string(i) + ": v\r\n";
    std::string longStatus = "HTTP/1.0 200 " + std::string(9000, 's') + "\r\n\r\n";
    // Bytes that are read but not kept (0 bytes, the blanks after a colon) are still bytes of the line.
    std::string blanksAfterColon = "HTTP/1.0 200 OK\r\nX-Blank:" + std::string(9000, ' ') + "v\r\n\r\n";
    // Zero bytes are left out of the stored text, so a limit measured on the stored value would
    // not notice these 9000. The limit has to count bytes as they are read.
    std::string zerosInLine = "HTTP/1.0 200 OK\r\nX-Zero: " + std::string(9000, '\0') + "\r\n\r\n";
    std::string zerosInStatus = "HTTP/1.0 200 OK" + std::string(9000, '\0') + "\r\n\r\n";
    // The line end added to the two many-line answers is the empty line that closes the head.
    // Without it the accepted case would fail as a head that ended early.
    struct {
        const char* label;
        std::string answer;
        const char* message;  // null: accepted
    } cases[] = {{"LongLine", longLine, "HttpURLConnection::readResponse: header line too long"},
                 {"ManyLines", manyLines + "\r\n", "HttpURLConnection::readResponse: too many header lines"},
                 {"HundredLines", hundredLines + "\r\n", nullptr},
                 {"LongStatus", longStatus, "HttpURLConnection::readResponse: header line too long"},
                 {"BlanksAfterColon", blanksAfterColon, "HttpURLConnection::readResponse: header line too long"},
                 {"ZerosInLine", zerosInLine, "HttpURLConnection::readResponse: header line too long"},
                 {"ZerosInStatus", zerosInStatus, "HttpURLConnection::readResponse: header line too long"}};
    for (auto& k : cases) {
        SCOPED_TRACE(k.label);
        HttpPeer peer([&](const std::string&) { return k.answer; });
        Exception* err = nullptr;
        HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
        if (k.message)
            EXPECT_EQ(messageOf(err), k.message);
        else
            EXPECT_EQ(err, nullptr) << messageOf(err);
        delete err;
        delete c;
    }
}

// Bytes from memory (not copied), then a read failure where a reset connection would end them.
class FailingAfter : public ByteArrayInputStream {
public:
    // The stream reads straight from the string's memory, so the string must stay alive and
    // unchanged for as long as the stream is used.
    explicit FailingAfter(const std::string& bytes)
        : ByteArrayInputStream(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), false) {}

    using ByteArrayInputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override {
        int n = ByteArrayInputStream::read(buffer, offset, length, err);
        // Replaces the clean end by an error and leaves an error that is already set alone, so a
        // second one is not put over it.
        if (n < 0 && !err)
            err = new IOException(String("read on socket failed"));
        return n;
    }
    int read(Exception*& err) override {
        unsigned char b;
        // Goes through the buffer read above, so that single-byte reads meet the same failure at
        // the same place.
        return read(&b, 0, 1, err) == 1 ? b : -1;
    }
};

TEST_F(HttpURLConnectionTest, ReadFailureAfterTheLastAllowedLineIsTheOneErrorReported) {
    // The 101st line ends in a CR whose partner read fails: the failure is reported, and nothing is lost or leaked.
    std::string head = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < 101; ++i)
        head += "X-" + std::to_string(i) + ": v\r\n";
    // Drops the final LF, so the head stops right after the CR of its 101st line. Looking for the
    // LF then runs into the failure at the very moment when the line limit is exceeded as well.
    head.resize(head.size() - 1);
    // Nothing is connected in this test: readResponse is called directly on a stream in memory, so
    // the host "h" is not contacted.
    HttpURLConnection* c = openConnection("http://h/x");
    PushbackInputStream in(new FailingAfter(head), true, 2);
    Exception* err = nullptr;
    c->readResponse(&in, err);
    // Two errors are possible here, the failed read and too many header lines. The read failure
    // has to win, and the status read before it is kept.
    EXPECT_EQ(messageOf(err), "read on socket failed");
    EXPECT_EQ(c->getResponseCode(), 200);
    delete err;
    delete c;
}

TEST_F(HttpURLConnectionTest, UnknownHostIsTheSocketError) {
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet("http://no-such-host.invalid/x", err);
    ASSERT_NE(err, nullptr);
    // Compares the start of the message alone, because what follows depends on the system's
    // resolver. Names under .invalid are reserved and do not resolve.
    EXPECT_EQ(messageOf(err).rfind("Socket::connect():\t", 0), 0u);
    delete err;
    delete c;
}

TEST_F(HttpURLConnectionTest, DisconnectDropsTheResponse) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\nA: b\r\n\r\nxyz"); });
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
    EXPECT_NE(c->getHeaderField(String("A")), nullptr);
    // The answer had been read completely up to its body. After disconnect neither its headers nor
    // a body stream can be had from the connection.
    c->disconnect();
    EXPECT_EQ(c->getHeaderField(String("A")), nullptr);
    EXPECT_EQ(c->getInputStream(), nullptr);
    delete c;
}

TEST_F(HttpURLConnectionTest, PythonHttpServer) {
    TempDir dir;
    std::string content;
    // The repeating alphabet makes a lost, doubled or misplaced block visible, which a body of
    // equal characters would not.
    for (int i = 0; i < 20000; ++i)
        content += static_cast<char>('a' + i % 26);
    dir.write("tile.bin", content);
    HttpServerProcess server(dir.path());
    ASSERT_NE(server.port(), 0);
    Exception* err = nullptr;
    HttpURLConnection* c = connectGet("http://127.0.0.1:" + std::to_string(server.port()) + "/tile.bin", err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    EXPECT_EQ(c->getResponseCode(), 200);
    EXPECT_EQ(narrow(*c->getHeaderField(String("content-length"))), std::to_string(content.size()));
    // Checks the start of the status line and leaves the wording of the message to the server.
    EXPECT_EQ(narrow(*c->getHeaderField(0)).rfind("HTTP/1.0 200", 0), 0u);
    EXPECT_EQ(bodyOf(c), content);
    delete c;
    // The pointer is reused for a second connection after the first was deleted; err is still null
    // at this point.
    c = connectGet("http://127.0.0.1:" + std::to_string(server.port()) + "/none.bin", err);
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(c->getResponseCode(), 404);
    // The error page is the server's own and its text is not fixed here, so it is enough that a
    // body came.
    EXPECT_FALSE(bodyOf(c).empty());
    delete c;
}

namespace {

// Milliseconds since start.
int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// A server that stops answering: the read time-out ends the wait in the head and in the body alike, long before
// the peer would let go by itself (5 s).
struct StallCase {
    // One way for the server to fall silent. failsInConnect tells which call has to report the
    // time-out: connect while the head is incomplete, otherwise the reading of the body.
    const char* name;
    const char* answer;      // what the server sends before it falls silent
    bool failsInConnect;     // the head is incomplete
};

class HttpReadTimeout : public HttpURLConnectionTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(HttpReadTimeout, SilentServerEndsTheWait) {
    HttpPeer peer([](const std::string&) { return std::string(GetParam().answer); });
    peer.holdAfterAnswer(true);
    HttpURLConnection* c = openConnection(local(peer.port(), "/slow"));
    c->setRequestMethod(String("GET"));
    // 200 ms is short against the time for which the peer holds the connection, so the elapsed
    // time shows which of the two ended the wait.
    c->setReadTimeout(200);
    EXPECT_EQ(c->getReadTimeout(), 200);
    auto start = std::chrono::steady_clock::now();
    Exception* err = nullptr;
    c->connect(err);
    if (GetParam().failsInConnect) {
        ASSERT_NE(err, nullptr);
        EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    } else {
        ASSERT_EQ(err, nullptr) << messageOf(err);
        EXPECT_EQ(c->getResponseCode(), 200);
        InputStream* in = c->getInputStream();
        ASSERT_NE(in, nullptr);
        std::string body = drain(in, err);
        // What arrived before the silence is still handed out: ten of the 100 announced bytes, and
        // then the error.
        EXPECT_EQ(body, "0123456789");
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(messageOf(err), "read on socket timed out");
        delete in;
    }
    // The lower bound shows that the client really waited, with 50 ms of tolerance below the
    // time-out. The upper bound stays under the 5 s after which the peer lets go by itself.
    EXPECT_GE(msSince(start), 150);
    EXPECT_LT(msSince(start), 4000);
    delete err;
    delete c;
}

INSTANTIATE_TEST_SUITE_P(Stalls, HttpReadTimeout,
                         ::testing::Values(StallCase{"NoHead", "", true},
                                           StallCase{"HalfAHead", "HTTP/1.0 200 OK\r\nContent-", true},
                                           StallCase{"HalfABody", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789",
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpURLConnectionTest, AnswerWithinTheReadTimeoutIsRead) {
    HttpPeer peer([](const std::string&) {
        // A delay of 50 ms is far below both time-outs of 3000 ms: setting them must not disturb
        // an exchange that is merely slow.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::string("HTTP/1.0 200 OK\r\n\r\nlate but in time");
    });
    HttpURLConnection* c = openConnection(local(peer.port(), "/x"));
    c->setRequestMethod(String("GET"));
    c->setReadTimeout(3000);
    c->setConnectTimeout(3000);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    EXPECT_EQ(bodyOf(c), "late but in time");
    delete c;
}

TEST_F(HttpURLConnectionTest, NegativeTimeoutsMeanNone) {
    HttpURLConnection* c = openConnection("http://h/x");
    c->setReadTimeout(-5);
    c->setConnectTimeout(-1);
    // A negative value is stored as 0, so the getter does not return what was passed in.
    EXPECT_EQ(c->getReadTimeout(), 0);
    EXPECT_EQ(c->getConnectTimeout(), 0);
    delete c;
}

TEST_F(HttpURLConnectionTest, ConnectTimeoutEndsTheWaitForAServerThatTakesNoConnection) {
    // A listener whose queue is full (backlog 0, one connection waiting, never accepted) drops further openings,
    // so the client waits for an answer to its opening that never comes.
    int port = 0;
    int listenFd = loopback::listen(0, port);
    // Non-blocking, so that connect returns at once and the wait for the connection can be bounded
    // below.
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::connect(filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ASSERT_TRUE(within5s([&] {
        // The socket becomes writable when its connection attempt is over. Waiting for this makes
        // sure the one place in the queue is taken before the client under test tries to connect.
        pollfd p{filler, POLLOUT, 0};
        return ::poll(&p, 1, 0) > 0;
    }));
    HttpURLConnection* c = openConnection(local(port, "/x"));
    c->setRequestMethod(String("GET"));
    c->setConnectTimeout(200);
    auto start = std::chrono::steady_clock::now();
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err).rfind("Socket::Socket(): connect failed", 0), 0u) << messageOf(err);
    // The same bounds as for the read time-out: at least about the 200 ms that were set, and far
    // less than the system's own patience with an unanswered opening.
    EXPECT_GE(msSince(start), 150);
    EXPECT_LT(msSince(start), 4000);
    EXPECT_NE(logText().find("connect failed, reason: 110"), std::string::npos);
    delete err;
    delete c;
    ::close(filler);
    ::close(listenFd);
}

TEST_F(HttpURLConnectionTest, AbortFromAnotherThreadEndsAStalledExchange) {
    // The answer is empty and the connection stays open, so the client has sent its request and
    // waits for a head that does not come.
    HttpPeer peer([](const std::string&) { return std::string(); });
    peer.holdAfterAnswer(true);
    HttpURLConnection* c = openConnection(local(peer.port(), "/slow"));
    c->setRequestMethod(String("GET"));
    // Set by the requesting thread and polled by this one, hence atomic. The plain err is also
    // written over there, and it is read here only after the join.
    std::atomic<bool> ended{false};
    Exception* err = nullptr;
    std::thread requester([&] {
        c->connect(err);
        ended = true;
    });
    // Waits until the peer has the request, so that the abort meets a client waiting for the
    // answer and not one that is still connecting.
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1; }));
    c->abort();
    EXPECT_TRUE(within5s([&] { return ended.load(); }));
    // The join comes before the delete below, because the other thread uses the connection until
    // connect has returned.
    requester.join();
    // No status line was received, so there is no code to report.
    EXPECT_EQ(c->getResponseCode(), 0);
    delete err;
    delete c;
}

namespace {

// Whether the system lists a connection of this process's host that has sent its opening to 127.0.0.1:port and waits
// for the answer.
bool openingSentTo(int port) {
    char remote[16];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state;
        // The first four columns are enough: the remote address names the listener and the state
        // tells whether the opening is still unanswered. The heading line of the table matches
        // neither and is passed over.
        fields >> slot >> localAddress >> remoteAddress >> state;
        if (remoteAddress == remote && state == "02")
            return true;
    }
    return false;
}

}  // namespace

TEST_F(HttpURLConnectionTest, AbortFromAnotherThreadEndsAWaitForTheServerToTakeTheConnection) {
    // Without a connect time-out and with a long one: the abort alone ends the wait.
    for (int connectTimeout : {0, 60000}) {
        SCOPED_TRACE(connectTimeout);
        // A listener whose queue is full (backlog 0, one connection waiting, never accepted) drops further openings.
        int port = 0;
        // The listener takes no connection out of its queue, and the filler occupies the queue, so
        // the client's opening stays unanswered until the abort.
        int listenFd = loopback::listen(0, port);
        int filler = loopback::connect(port);
        ASSERT_GE(filler, 0);
        HttpURLConnection* c = openConnection(local(port, "/x"));
        c->setRequestMethod(String("GET"));
        // With 0 there is no time-out at all. With 60000 the time-out lies far beyond the 5 s
        // allowed below, so in both rounds it cannot be what ends the wait.
        c->setConnectTimeout(connectTimeout);
        std::atomic<bool> ended{false};
        Exception* err = nullptr;
        std::thread requester([&] {
            c->connect(err);
            ended = true;
        });
        // Makes sure the client is inside its wait before the abort. EXPECT is used so that a
        // failure still reaches the join and the clean-up: destroying a thread that was not joined
        // ends the whole program.
        EXPECT_TRUE(within5s([&] { return openingSentTo(port); }));
        c->abort();
        EXPECT_TRUE(within5s([&] { return ended.load(); }));
        requester.join();
        EXPECT_NE(err, nullptr);
        delete err;
        delete c;
        ::close(filler);
        ::close(listenFd);
    }
}

TEST_F(HttpURLConnectionTest, CannedAnswersGiveTheirCodeAndBody) {
    struct Row {
        int code;
        const char* body;
    };
    // 399 lies in the range of the redirects and yet ends as a final answer with its body, as a
    // check on a range of codes alone would not allow.
    const Row rows[] = {{200, "<html>page</html>"}, {204, ""}, {404, "missing"}, {500, "broken"}, {399, "odd"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        HttpPeer peer(row.code, row.body);
        Exception* err = nullptr;
        HttpURLConnection* c = connectGet(local(peer.port(), "/page"), err);
        ASSERT_EQ(err, nullptr) << messageOf(err);
        EXPECT_EQ(c->getResponseCode(), row.code);
        if (row.code < 400) {
            EXPECT_EQ(bodyOf(c), row.body);
        }
        delete c;
    }
}

TEST_F(HttpURLConnectionTest, StalledPeerReadsTheRequestAndNeverAnswers) {
    HttpPeer peer(200, "never sent");
    // The peer has an answer but keeps it back after reading the request. The read time-out set
    // below is therefore what ends connect.
    peer.stall(true);
    HttpURLConnection* c = openConnection(local(peer.port(), "/slow"));
    c->setRequestMethod(String("GET"));
    c->setReadTimeout(200);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_NE(err, nullptr);
    // No status arrived, so the code stays 0, while the request itself was recorded by the peer.
    EXPECT_EQ(c->getResponseCode(), 0);
    EXPECT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(HttpPeer::target(peer.requests()[0]), "/slow");
    delete err;
    delete c;
}

// A peer that trickles its answer, each byte well within the read time-out, holds the exchange no longer than its
// own time-out: in the head and in the body alike.
struct TrickleCase {
    // One trickled answer. keep moves the slow part: 0 starts it with the first byte of the head,
    // a larger value lets the head through first.
    const char* name;
    std::string answer;
    size_t keep;          // bytes sent at once before the trickle
    bool failsInConnect;  // the trickle is in the head
};

class HttpExchangeTimeout : public HttpURLConnectionTest, public ::testing::WithParamInterface<TrickleCase> {};

TEST_P(HttpExchangeTimeout, TricklingPeerIsCutOffAtTheExchangeTimeout) {
    HttpPeer peer([](const std::string&) { return GetParam().answer; });
    peer.trickle(20, GetParam().keep);
    HttpURLConnection* c = openConnection(local(peer.port(), "/slow"));
    c->setRequestMethod(String("GET"));
    // The read time-out is much longer than the pause between two bytes, so it does not end the
    // trickle. The 400 ms for the whole exchange have to do it, across connect and the reads of
    // the body.
    c->setReadTimeout(2000);
    c->setExchangeTimeout(400);
    EXPECT_EQ(c->getExchangeTimeout(), 400);
    auto start = std::chrono::steady_clock::now();
    Exception* err = nullptr;
    c->connect(err);
    if (!GetParam().failsInConnect) {
        ASSERT_EQ(err, nullptr) << messageOf(err);
        InputStream* in = c->getInputStream();
        ASSERT_NE(in, nullptr);
        // How much of the body gets through depends on timing, so the text is ignored; the error
        // it ends with is what counts.
        drain(in, err);
        delete in;
    }
    ASSERT_NE(err, nullptr);
    // The caller sees the same message as for the read time-out, so the text does not tell which
    // of the two limits was reached.
    EXPECT_EQ(messageOf(err), "read on socket timed out");
    EXPECT_GE(msSince(start), 350);
    EXPECT_LT(msSince(start), 3000);
    delete err;
    delete c;
}

// The answer of "InTheBody" has a head of 41 bytes: 17 for the status line, 22 for the length and
// 2 for the empty line. Of these 40 go out at once, so the head is complete with the first
// trickled byte and connect succeeds before the time runs out.
INSTANTIATE_TEST_SUITE_P(
    Trickles, HttpExchangeTimeout,
    ::testing::Values(TrickleCase{"InTheHead", "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(4000, 'a') + "\r\n\r\n", 0, true},
                      TrickleCase{"InTheBody", "HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n" + std::string(4000, 'b'),
                                  40, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpURLConnectionTest, AnAnswerWithinTheExchangeTimeoutIsRead) {
    HttpPeer peer(200, "whole");
    HttpURLConnection* c = openConnection(local(peer.port(), "/page"));
    c->setRequestMethod(String("GET"));
    // The limit covers the whole exchange, connecting and reading included, and a prompt answer
    // stays well below it.
    c->setExchangeTimeout(5000);
    Exception* err = nullptr;
    c->connect(err);
    ASSERT_EQ(err, nullptr) << messageOf(err);
    EXPECT_EQ(bodyOf(c), "whole");
    delete c;
}

// A status line is "HTTP/" version, one blank, three digits, then a blank or the line's end; anything else is a
// malformed answer, never a status.
TEST_F(HttpURLConnectionTest, OnlyAStrictStatusLineGivesAStatus) {
    struct Row {
        const char* line;
        int code;  // 0: malformed
    };
    // "200x" and "2000" fail because the fourth character is neither a blank nor the line's end,
    // and "20 OK" has a digit too few. After the three digits and their blank the message is free,
    // so a second blank there is accepted, while one before the digits is not. "HTTP/1" lacks the
    // second part of its version, and lower case is refused.
    const Row rows[] = {{"HTTP/1.0 200 OK", 200},  {"HTTP/1.1 404", 404},      {"HTTP/1.0 200  Two blanks", 200},
                        {"HTTP/1.0 +200 OK", 0},   {"HTTP/1.0 200x OK", 0},    {"HTTP/1.0 20 OK", 0},
                        {"HTTP/1.0 2000 OK", 0},   {"HTTP/1.0  200 OK", 0},    {"HTTP/1.0\t200 OK", 0},
                        {"HTTP/ 200 OK", 0},       {"HTTP/1 200 OK", 0},       {"HTTX/1.0 200 OK", 0},
                        {"200 OK", 0},             {"http/1.0 200 OK", 0},     {"HTTP/1.0 -200 OK", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // The rest of the answer is well-formed in all rows, so that the status line alone decides
        // whether the answer is accepted.
        std::string answer = std::string(row.line) + "\r\nContent-Length: 2\r\n\r\nok";
        HttpPeer peer([answer](const std::string&) { return answer; });
        Exception* err = nullptr;
        HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
        EXPECT_EQ(c->getResponseCode(), row.code);
        if (row.code) {
            EXPECT_EQ(err, nullptr) << messageOf(err);
        } else {
            ASSERT_NE(err, nullptr);
            EXPECT_EQ(messageOf(err), "HttpURLConnection::readResponse: malformed status line");
        }
        delete err;
        delete c;
    }
}

// The client speaks HTTP/1.0 and asks for no transfer coding: a chunked answer (as a proxy may send) is refused
// before anybody takes the chunk header for the body.
TEST_F(HttpURLConnectionTest, AnAnswerInATransferCodingIsRefused) {
    struct Row {
        const char* coding;
        bool refused;
    };
    // The coding is compared without regard to case and outer blanks, and "identity" passes
    // because it leaves the body as it is. A list is refused when it contains more than that, as
    // "gzip, chunked" does.
    const Row rows[] = {{"chunked", true}, {"Chunked", true}, {"gzip, chunked", true}, {"identity", false},
                        {" IDENTITY ", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.coding);
        std::string answer = std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: ") + row.coding +
                             "\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
        HttpPeer peer([answer](const std::string&) { return answer; });
        Exception* err = nullptr;
        HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
        if (row.refused) {
            ASSERT_NE(err, nullptr);
            // The prefix is compared alone, since the coding from the answer follows it in the
            // message.
            EXPECT_EQ(messageOf(err).rfind("HttpURLConnection::connect: transfer coding not supported: ", 0), 0u);
        } else {
            EXPECT_EQ(err, nullptr) << messageOf(err);
        }
        delete err;
        delete c;
    }
}

// The body read into memory is what the later streams hand out, without the peer; one past the bound fails.
TEST_F(HttpURLConnectionTest, BufferedBodyIsReadWholeWithinItsBound) {
    struct Row {
        const char* name;
        int bytes;
        int bound;
        bool fits;
    };
    // The bound is inclusive: 5000 bytes fit into 5000 and 5001 do not. The last row repeats this
    // with a bound of 10, smaller than a usual block, so a check made only between full blocks
    // would miss the eleventh byte.
    const Row rows[] = {{"Empty", 0, 10, true}, {"AtTheBound", 5000, 5000, true}, {"OnePast", 5001, 5000, false},
                        {"BoundBelowABlock", 11, 10, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string body(static_cast<size_t>(row.bytes), 'z');
        HttpPeer peer(200, body);
        Exception* err = nullptr;
        HttpURLConnection* c = connectGet(local(peer.port(), "/"), err);
        ASSERT_EQ(err, nullptr) << messageOf(err);
        peer.release();
        // Takes the body from the connected peer into memory. It has to follow a successful
        // connect, because until then there is no answer to read.
        c->bufferBody(row.bound, err);
        if (row.fits) {
            EXPECT_EQ(err, nullptr) << messageOf(err);
            EXPECT_EQ(bodyOf(c), body);
        } else {
            ASSERT_NE(err, nullptr);
            // A body over the bound leaves no stream at all, so a caller cannot take the part
            // already read for the whole.
            EXPECT_EQ(c->getInputStream(), nullptr);
        }
        delete err;
        delete c;
    }
}
