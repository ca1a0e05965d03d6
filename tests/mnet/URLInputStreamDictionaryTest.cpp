// The URL stream dictionary: bodies of successful answers, failures for the others, a closed connection
// once a stream is deleted.
#include "support/HttpPeer.h"
#include "mnet/NetTestSupport.h"
#include "mnet/URLInputStreamDictionary.h"

#include <atomic>

class URLInputStreamDictionaryTest : public NetTest {};

TEST_F(URLInputStreamDictionaryTest, NameWithoutProtocol) {
    URLInputStreamDictionary dict;
    Exception* err = nullptr;
    EXPECT_EQ(dict.open(String("no/protocol/here"), err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    EXPECT_EQ(messageOf(err), "no protocol");
    EXPECT_NE(logText().find("Problems creating MNET::URL"), std::string::npos);
    delete err;
}

TEST_F(URLInputStreamDictionaryTest, BodyOfASuccessfulAnswer) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\nresource bytes"); });
    URLInputStreamDictionary dict;
    Exception* err = nullptr;
    InputStream* in = dict.open(String(("http://127.0.0.1:" + std::to_string(peer.port()) + "/r.txt").c_str()), err);
    ASSERT_NE(in, nullptr) << messageOf(err);
    EXPECT_EQ(drain(in, err), "resource bytes");
    delete in;
    EXPECT_EQ(peer.requests()[0], "GET /r.txt HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) + "\r\n\r\n");
}

TEST_F(URLInputStreamDictionaryTest, DisposeThenDeleteReleasesEverythingOnce) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\nresource bytes"); });
    URLInputStreamDictionary dict;
    Exception* err = nullptr;
    InputStream* in = dict.open(String(("http://127.0.0.1:" + std::to_string(peer.port()) + "/r.txt").c_str()), err);
    ASSERT_NE(in, nullptr) << messageOf(err);
    unsigned char buf[8];
    EXPECT_EQ(in->read(buf, 0, 8, err), 8);
    in->dispose(err);
    EXPECT_EQ(err, nullptr) << messageOf(err);
    delete in;
}

TEST_F(URLInputStreamDictionaryTest, ErrorAnswerIsAFailure) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 404 Not Found\r\n\r\nerror page"); });
    URLInputStreamDictionary dict;
    Exception* err = nullptr;
    EXPECT_EQ(dict.open(String(("http://127.0.0.1:" + std::to_string(peer.port()) + "/gone").c_str()), err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err), "HTTP error 404 Not Found");
    EXPECT_NE(logText().find("Problems with connection->getInputStream"), std::string::npos);
    delete err;
}

TEST_F(URLInputStreamDictionaryTest, ConnectionFailure) {
    URLInputStreamDictionary dict;
    Exception* err = nullptr;
    EXPECT_EQ(dict.open(String("http://no-such-host.invalid/x"), err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err).rfind("Socket::connect():", 0), 0u);
    delete err;
}

TEST_F(URLInputStreamDictionaryTest, DeletingAStreamClosesItsConnection) {
    // The peer answers with a head and part of a body, then waits for the client to end the connection.
    std::atomic<int> closedSeen{0};
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::readHead(fd);
        LoopbackPeer::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\nfirst part");
        LoopbackPeer::readAll(fd);  // returns once the client closes (or after 5 s)
        ++closedSeen;
    });
    URLInputStreamDictionary dict;
    std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/s";
    for (int i = 0; i < 3; ++i) {
        Exception* err = nullptr;
        InputStream* in = dict.open(String(url.c_str()), err);
        ASSERT_NE(in, nullptr) << messageOf(err);
        unsigned char buf[5];
        EXPECT_EQ(in->read(buf, 0, 5, err), 5);
        delete in;
        // The peer sees the end of this connection before the dictionary goes.
        for (int k = 0; k < 2000 && closedSeen.load() <= i; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(closedSeen.load(), i + 1);
    }
}

TEST_F(URLInputStreamDictionaryTest, TimeoutsReachTheConnectionsItOpens) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n"); });
    peer.holdAfterAnswer(true);
    URLInputStreamDictionary dict;
    dict.setTimeouts(1000, 200);
    Exception* err = nullptr;
    InputStream* in = dict.open(String(("http://127.0.0.1:" + std::to_string(peer.port()) + "/r.txt").c_str()), err);
    EXPECT_EQ(in, nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err), "read on socket timed out");
    delete err;
}
