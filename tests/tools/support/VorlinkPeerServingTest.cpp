// test-labels: threads
// The map service peer as a long-running service: connection after connection, nothing kept, refusals answered.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "protocol/MSession.h"
#include "protocol/ProtocolTables.h"
#include "protocol/Session.h"
#include "mapengine/VLKPMap.h"
#include "mutil/Request.h"
#include "support/ByteStrings.h"
#include "support/LoopbackPeer.h"
#include "support/MapServiceScript.h"
#include "support/SessionNetTest.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

using MCLIENT::MSession;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

// A string as the client masks it.
std::string masked(const std::string& text) {
    std::string out(1, static_cast<char>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        out += static_cast<char>(static_cast<unsigned char>(text[i]) ^
                                 ((i & 1) ? protocoltables::STRING_MASK_ODD : protocoltables::STRING_MASK_EVEN));
    return out;
}

const std::string GREETING = bytesOf({0, 2, 0x7F, 0xEB});
const std::string MAGIC = bytesOf({0x7F, 0xEB});

class VorlinkPeerServingTest : public SessionNetTest {
protected:
    vorlinkpeer::Serving serving(size_t maxBytes = 256 * 1024) {
        vorlinkpeer::Serving s;
        s.maxRequestBytes = maxBytes;
        s.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> g(linesLock);
            lines.push_back(line);
        };
        return s;
    }
    std::vector<std::string> logged() {
        std::lock_guard<std::mutex> g(linesLock);
        return lines;
    }
    bool loggedLine(const std::string& part) {
        for (const std::string& l : logged())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    // A client session that opens the map "city" and answers the open request's status (-1: no answer).
    int openCity(int port) {
        Session* session = new Session(String("127.0.0.1"), port, false, nullptr);
        MSession* client = MSession::create(session);
        session->start();
        int status = -1;
        Request* open = nullptr;
        VLKPMap* map = client->openMap(String("city"), open, nullptr, 0, nullptr, 0);
        // Bounded well above the open's usual milliseconds: a sanitized peer on a loaded machine is slow.
        if (open->waitProcessed(30000))
            status = open->status;
        layers = map->layerCount;
        open->release();
        delete session;
        delete map;
        return status;
    }

    std::mutex linesLock;
    std::vector<std::string> lines;
    int layers = 0;
};

} // namespace

TEST_F(VorlinkPeerServingTest, ServesConnectionAfterConnectionWithoutKeepingFrames) {
    mapservice::MapServiceScript service;
    service.recording = false;
    Peer peer(Transport::Compressed, service.script(), serving());
    ASSERT_EQ(0, openCity(peer.port()));
    EXPECT_EQ(3, layers);
    layers = 0;
    // The first client has gone: the next one is served the same way.
    ASSERT_EQ(0, openCity(peer.port()));
    EXPECT_EQ(3, layers);
    EXPECT_EQ(2, service.openCount());
    EXPECT_TRUE(peer.frames().empty());
    EXPECT_TRUE(service.openedNames().empty());
    // One line per request, its command and what it asks.
    EXPECT_TRUE(within5s([&] { return logged().size() >= 6; }));
    int opens = 0;
    for (const std::string& l : logged())
        opens += l.find("20011 #") == 0 && l.find("open map \"city\"") != std::string::npos;
    EXPECT_EQ(2, opens);
    EXPECT_TRUE(loggedLine("connection closed"));
}

TEST_F(VorlinkPeerServingTest, RefusedRequestsAreAnsweredWithAnErrorAndThePeerServesOn) {
    mapservice::MapServiceScript service;
    service.recording = false;
    Peer peer(Transport::Compressed, service.script(), serving(1024));
    // A call whose one parameter is an array of empty records, count given in 32 bits.
    auto emptyRecords = [](int count) {
        return be16(10042) + masked("call") + be32(9) + be16(1) + be16(128) + masked("A") + be16(0) + be16(-1) +
               be32(count) + be16(0) + MAGIC;
    };
    struct Row {
        const char* name;
        std::string bytes;
        int requestId;
        int status;
        const char* logged;
    } rows[] = {
        {"an unknown command", GREETING + be16(30000) + be32(7) + MAGIC, 7, vorlinkpeer::STATUS_SYNTAX_ERROR,
         "malformed request (unknown request 30000)"},
        {"no greeting", bytesOf({1, 2, 3, 4, 5}), -1, vorlinkpeer::STATUS_SYNTAX_ERROR, "bad greeting"},
        // An open request one byte longer than its fields: where its magic should be, the peer finds other bytes.
        {"a frame whose closing magic is missing",
         GREETING + be16(20011) + be32(6) + masked("city") + be32(0) + masked("-1.") + be16(0) + bytesOf({0}) + MAGIC,
         6, vorlinkpeer::STATUS_SYNTAX_ERROR, "malformed request (no closing magic)"},
        {"an array of more values than any request holds", GREETING + emptyRecords(100000), 9,
         vorlinkpeer::STATUS_SYNTAX_ERROR, "too many values"},
        // A map name announced 2000 characters long; the bytes pass the bound before it is whole.
        {"a request over the bound", GREETING + be16(20011) + be32(8) + bytesOf({255}) + be16(2000) +
                                         std::string(1500, 'a'),
         -1, vorlinkpeer::STATUS_OUT_OF_BOUNDS, "request over 1024 bytes"},
    };
    for (const Row& row : rows) {
        const std::string got = LoopbackPeer::exchange(peer.port(), row.bytes, true);
        // Our greeting, then a status answer of the compressed stream: its length, then the frame.
        ASSERT_GE(got.size(), 16u) << row.name;
        EXPECT_EQ(MAGIC, got.substr(0, 2)) << row.name;
        EXPECT_EQ(be16(20100), got.substr(6, 2)) << row.name;
        EXPECT_EQ(be32(row.requestId), got.substr(8, 4)) << row.name;
        EXPECT_EQ(be16(row.status), got.substr(12, 2)) << row.name;
        EXPECT_TRUE(within5s([&] { return loggedLine(row.logged); })) << row.name;
    }
    // Nothing of the refused requests reached the service, and the next client is served.
    EXPECT_EQ(0, service.openCount());
    EXPECT_EQ(0, openCity(peer.port()));
    EXPECT_EQ(3, layers);
}

TEST_F(VorlinkPeerServingTest, AWholeRequestNearTheBoundIsServed) {
    mapservice::MapServiceScript service;
    Peer peer(Transport::Compressed, service.script(), serving(1024));
    // A connect request with a 900-character password: whole before the bound is passed.
    const std::string password(900, 'p');
    const std::string connect = be16(20015) + be32(3) + masked("user") + be16(1) + be16(6) + masked("PW") +
                                bytesOf({255}) + be16(900) + masked(password).substr(1) + MAGIC;
    const std::string got = LoopbackPeer::exchange(peer.port(), GREETING + connect, true);
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(be16(20101), got.substr(6, 2));
    EXPECT_FALSE(loggedLine("refused"));
}

TEST_F(VorlinkPeerServingTest, AClientThatStopsReadingLosesItsConnectionAndTheNextIsServed) {
    mapservice::MapServiceScript service;
    service.recording = false;
    service.layers = {mapservice::heavyLayer(u"heavy", 2000, 200)};
    vorlinkpeer::Serving options = serving();
    options.sendTimeoutMs = 200;
    Peer peer(Transport::Compressed, service.script(), options);
    // Opens the map, then asks for the whole of it again and again, each time after releasing its one layer:
    // megabytes of answers, none of them read.
    std::string asks = GREETING + be16(20011) + be32(1) + masked("city") + be32(0) + masked("-1.") + be16(0) + MAGIC;
    for (int i = 0; i < 12; ++i) {
        asks += be16(20005) + be32(2 + 2 * i) + be16(-3) + be16(5) + be32(1) + be32(0) + be32(0) + be32(4096) +
                be32(4096) + be32(4) + be16(1) + bytesOf({1, 3}) + MAGIC;
        asks += be16(20016) + be32(3 + 2 * i) + be16(5) + be16(1) + bytesOf({1}) + MAGIC;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(peer.port()));
    ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
    ASSERT_TRUE(LoopbackPeer::writeAll(fd, asks));
    EXPECT_TRUE(within5s([&] { return loggedLine("answer not taken; connection closed"); }));
    EXPECT_EQ(0, openCity(peer.port()));
    ::close(fd);
}
