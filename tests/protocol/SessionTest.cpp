// test-labels: threads
// Sessions and the protocol client against the test service over each transport: requests, answers, faults.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "mapengine/VLKObject.h"
#include "mawt/Rectangle.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"
#include "mutil/Request.h"
#include "platform/os/Threads.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/ProtocolTables.h"
#include "protocol/Session.h"
#include "protocol/VLKAnswer.h"
#include "protocol/VLKNamedRecord.h"
#include "support/ByteStrings.h"
#include "support/DeflateBytes.h"
#include "support/LoopbackPeer.h"
#include "support/PackedText.h"
#include "support/SessionNetTest.h"
#include "support/TunnelPeer.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

using MCLIENT::MSession;
using vorlinkpeer::Frame;
using vorlinkpeer::Out;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

// A service that answers connect, open-map, area, release, close and generic requests as scripted below.
struct Service {
    std::vector<vorlinkpeer::LayerOutline> layers{{u"roads", 300, 0, {4, 6}}, {u"pois", 10, 1, {2}}};
    bool objectsBeforeStatus = true;

    void operator()(Peer& p, const Frame& f) {
        switch (f.id) {
        case 20015:
            p.answer(Out().i16(20101).i32(f.requestId).i32(1).str(u"dropped").str(u"service 1.0")
                         .descriptor({{4, u"v"}}).i32(7).bytes());
            break;
        case 20011:
            // The description's info value is the request id.
            p.answer(Out().i16(20111).raw(vorlinkpeer::mapInfoBody(f.requestId, 5, layers, true)).bytes());
            break;
        case 20005: {
            // Objects of the area and the status, in either order.
            std::string objects = Out().i16(20104).i16(5).i16(0)
                                      .i16(1).i16(2)             // one new object, id offset 2 (two bytes: 300 > 255)
                                      .u8(3).u8(18).i32(100).i32(200).i32(0x00010002).i32(0x00030004)
                                      .i32(9).str(u"main")
                                      .i16(0).bytes();
            std::string status = Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes();
            if (objectsBeforeStatus) {
                p.answer(objects);
                p.answer(status);
            } else {
                p.answer(status);
                p.answer(objects);
            }
            break;
        }
        case 20016:
            p.answer(Out().i16(20106).i32(f.requestId).i16(f.mapId).i16(0).i16(0).bytes());
            break;
        case 20004:
            p.answer(Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes());
            break;
        case 10042: {
            // Two answers by id, then one by name.
            for (int i = 0; i < 2; ++i)
                p.answer(Out().i16(10043).str(u"calc").i32(f.requestId).i32(i).i16(0)
                             .descriptor({{4, u"n"}}).i32(40 + i).bytes());
            p.answer(Out().i16(10043).str(u"calc").i32(-1).i32(0).i16(0).descriptor({{4, u"n"}}).i32(99).bytes());
            break;
        }
        default:
            break;
        }
    }
};

// The names of this process's threads, as the system shows them.
std::multiset<std::string> threadNames() {
    std::multiset<std::string> names;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return names;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    closedir(d);
    return names;
}

class SessionTest : public SessionNetTest {
protected:
    // A started session and client to the peer.
    void startSession(Peer& peer) {
        bool tunnel = peer.transport() == Transport::Tunnel;
        session = new Session(String("127.0.0.1"), tunnel ? Session::TUNNEL_PORT : peer.port(), false, nullptr);
        if (tunnel)
            session->tunnelPort = peer.port();
        if (peer.transport() == Transport::Plain)
            session->mode = Session::MODE_PLAIN;
        client = MSession::create(session);
        session->start();
    }

    void TearDown() override {
        delete session;
        NetTest::TearDown();
    }

    static bool done(Request* r) { return r->waitProcessed(5000); }

    Session* session = nullptr;
    MSession* client = nullptr;
};

class SessionTransportTest : public SessionTest, public ::testing::WithParamInterface<Transport> {};

TEST_P(SessionTransportTest, ConnectOpenAreaReleaseGenericAndClose) {
    Service service;
    Peer peer(GetParam(), [&](Peer& p, const Frame& f) { service(p, f); });
    startSession(peer);
    ASSERT_TRUE(done(session->getConnectRequest()));
    EXPECT_EQ(0, session->getConnectRequest()->status);
    EXPECT_EQ(0, session->getState());

    Request* connect = nullptr;
    client->connect(String("hello"), String("Secret9Word"), connect);
    ASSERT_TRUE(done(connect));
    EXPECT_EQ(0, connect->status);
    EXPECT_TRUE(client->connected);
    EXPECT_EQ("service 1.0", narrow(session->serverText));
    // The exact frame: id, request id, text, descriptor PW/T/DB, record, magic.
    std::string expected = be16(20015) + be32(connect->getId()) + masked("hello") + be16(3) + be16(6) + masked("PW") +
                           be16(4) + masked("T") + be16(6) + masked("DB") + masked("Secret9Word") + be32(0) + masked("") +
                           be16(0x7FEB);
    ASSERT_TRUE(peer.waitFrames(1, 5000));
    EXPECT_EQ(expected, peer.frames()[0].bytes);
    connect->release();

    Request* open = nullptr;
    VLKPMap* map = client->openMap(String("city"), open, nullptr, 31, nullptr, 2);
    ASSERT_TRUE(done(open));
    EXPECT_EQ(0, open->status);
    EXPECT_EQ(map, open->result);
    EXPECT_EQ(5, map->mapId);
    EXPECT_EQ(2, map->layerCount);
    EXPECT_EQ(1, client->getOpenMapCount());
    Frame openFrame = peer.frames()[1];
    EXPECT_EQ("city", openFrame.text);
    EXPECT_EQ(31, openFrame.openValue);
    // A map never opened has header value -1: the frame goes on with the record after the double.
    EXPECT_EQ("-1.", openFrame.headerValue);
    EXPECT_EQ("", openFrame.record["LG"].text);
    EXPECT_EQ("-1", openFrame.record["LT"].text);
    EXPECT_EQ("2", openFrame.record["MT"].text);
    open->release();

    for (bool objectsFirst : {true, false}) {
        service.objectsBeforeStatus = objectsFirst;
        MapAreaRequest* area = new MapAreaRequest(map);
        area->width = 100;
        area->height = 100;
        area->wanted[0] = 1;
        Request* areaRequest = nullptr;
        int generation = map->generation;
        client->requestMapArea(area, areaRequest);
        area->release();
        ASSERT_TRUE(done(areaRequest)) << peer.parseError() << logText();
        EXPECT_EQ(0, areaRequest->status);
        EXPECT_EQ(map, areaRequest->result);
        EXPECT_EQ(generation + 1, map->generation);
        areaRequest->release();
        // The object (id: first object 0 + offset 2) reached the layer, whichever answer came first.
        VLKObject probe;
        ASSERT_TRUE(within5s([&] { return map->loadObject(map->layers[0], &probe, 2); })) << logText();
    }

    unsigned char flags[2] = {1, 0};
    Request* release = nullptr;
    client->releaseLayers(map, flags, 2, release);
    ASSERT_TRUE(done(release));
    EXPECT_EQ(map, release->result);
    EXPECT_EQ(0, map->getStoredBytes(0));
    ASSERT_TRUE(peer.waitFrames(5, 5000));
    EXPECT_EQ(std::vector<int>({1}), peer.frames()[4].layerBits);
    release->release();

    // Each answer to the call notifies the request's listeners with its record.
    struct Answers : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD result, MWORD, MWORD, MWORD) override {
            std::lock_guard<std::mutex> g(m);
            values.push_back(reinterpret_cast<MGeneric*>(result)->getINT(0));
            return 0;
        }
        std::vector<int> seen() {
            std::lock_guard<std::mutex> g(m);
            return values;
        }
        std::mutex m;
        std::vector<int> values;
    } answers;
    Request* call = new Request();
    call->setListener(&answers, true);
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"x", MGenericDescriptor::INT, nullptr);
    VLKNamedRecord* record = new VLKNamedRecord(String("calc"), d, true);
    record->setINT(0, 12);
    client->sendGenericRequest(record, call);
    ASSERT_TRUE(within5s([&] { return answers.seen().size() == 3; }));
    EXPECT_EQ(std::vector<int>({40, 41, 99}), answers.seen());
    EXPECT_EQ(99, static_cast<MGeneric*>(call->result)->getINT(0));
    call->setListener(&answers, false);
    session->cancelRequest(call);
    Frame generic = peer.frames()[5];
    EXPECT_EQ(10042, generic.id);
    EXPECT_EQ(call->getId(), generic.requestId);
    EXPECT_EQ("calc", generic.text);
    EXPECT_EQ("0", generic.params["NB"].text);
    EXPECT_EQ("12", generic.record["x"].text);
    delete call->result;
    call->result = nullptr;
    call->release();

    Request* close = nullptr;
    client->closeMap(map, close);
    ASSERT_TRUE(done(close));
    EXPECT_EQ(0, close->status);
    EXPECT_EQ(map, close->result);
    EXPECT_EQ(0, client->getOpenMapCount());
    EXPECT_FALSE(map->infoRead);
    close->release();

    session->stop();
    EXPECT_EQ(Session::STATE_STOPPED, session->getState());
    EXPECT_EQ("", peer.parseError());
    // Neither credentials nor tunnel addresses reach the log.
    EXPECT_EQ(std::string::npos, logText().find("Secret9Word"));
    EXPECT_EQ(std::string::npos, logText().find("http://"));
    delete session;
    session = nullptr;
    delete map;
}

TEST_P(SessionTransportTest, EveryThreadEndsWhenTheSessionStops) {
    Peer peer(GetParam(), [](Peer& p, const Frame& f) {
        if (f.id == 2)
            p.answer(Out().i16(2).bytes());
    });
    bool tunnel = GetParam() == Transport::Tunnel;
    session = new Session(String("127.0.0.1"), tunnel ? Session::TUNNEL_PORT : peer.port(), false, nullptr);
    session->tunnelPort = peer.port();
    if (GetParam() == Transport::Plain)
        session->mode = Session::MODE_PLAIN;
    session->keepAliveInterval = 20;
    client = MSession::create(session);
    session->start();
    ASSERT_TRUE(done(session->getConnectRequest()));
    // Keep-alive frames go out and their answers are consumed without any handler.
    ASSERT_TRUE(peer.waitFrames(2, 5000));
    EXPECT_EQ(bytesOf({0, 2, 0x7F, 0xEB}), peer.frames()[0].bytes);
    std::vector<std::string> expected = {"S", "R", "W", "N"};
    if (tunnel)
        expected.insert(expected.end(), {"MT", "T1", "T2"});
    std::multiset<std::string> running = threadNames();
    for (const std::string& name : expected)
        EXPECT_EQ(1u, running.count(name)) << name;
    ASSERT_TRUE(within5s([&] { return session->getCounters().getReceived() > 4; }));
    EXPECT_EQ(0, session->getState());
    delete session;
    session = nullptr;
    // A joined thread can stay listed by the kernel for a moment after it has ended.
    for (const std::string& name : expected)
        EXPECT_TRUE(within5s([&] { return threadNames().count(name) == 0; })) << name;
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionTransportTest,
                         ::testing::Values(Transport::Plain, Transport::Compressed, Transport::Tunnel),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                             switch (info.param) {
                             case Transport::Plain:
                                 return std::string("PlainStream");
                             case Transport::Compressed:
                                 return std::string("CompressedStream");
                             default:
                                 return std::string("HttpTunnel");
                             }
                         });

TEST_F(SessionTest, AMapOpenedAgainSendsItsInfoAndKeepsItsHeaderWhenTheDescriptionHasNone) {
    bool withHeader = true;
    Peer peer(Transport::Plain, [&](Peer& p, const Frame& f) {
        if (f.id == 20011) {
            p.answer(Out().i16(20111).raw(vorlinkpeer::mapInfoBody(f.requestId, 8, {{u"l", 5, 0, {}}}, withHeader))
                         .bytes());
            withHeader = false;
        }
        if (f.id == 20004)
            p.answer(Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes());
    });
    startSession(peer);
    Request* open = nullptr;
    VLKPMap* map = client->openMap(String("m"), open, nullptr, 1, nullptr, 0);
    ASSERT_TRUE(done(open));
    open->release();
    ASSERT_EQ(1, map->layerCount);
    EXPECT_FALSE(map->noHeader);
    Request* close = nullptr;
    client->closeMap(map, close);
    ASSERT_TRUE(done(close));
    close->release();
    Request* again = nullptr;
    String lg("de");
    EXPECT_EQ(map, client->openMap(String("m"), again, map, 2, &lg, 0));
    ASSERT_TRUE(done(again));
    EXPECT_EQ(0, again->status);
    again->release();
    EXPECT_TRUE(map->noHeader);
    EXPECT_EQ(1, map->layerCount);
    EXPECT_EQ(1, client->getOpenMapCount());
    // The second request carried the header value, the info text and the generation.
    ASSERT_TRUE(peer.waitFrames(3, 5000));
    Frame second = peer.frames()[2];
    EXPECT_EQ("2.5", second.headerValue);
    EXPECT_EQ("info", second.infoText);
    EXPECT_EQ(0, second.generation);
    EXPECT_EQ("de", second.record["LG"].text);
    delete session;
    session = nullptr;
    delete map;
}

TEST_F(SessionTest, ATunnelThatCannotOpenFailsTheConnection) {
    TunnelPeer tunnel;
    tunnel.setOpenAnswer("bad/k");
    session = new Session(String("127.0.0.1"), Session::TUNNEL_PORT, false, nullptr);
    session->tunnelPort = tunnel.port();
    client = MSession::create(session);
    session->start();
    ASSERT_TRUE(done(session->getConnectRequest()));
    EXPECT_EQ(Session::STATE_FAILED, session->getConnectRequest()->status);
    ASSERT_TRUE(within5s([&] { return session->getState() == Session::STATE_FAILED; }));
    EXPECT_NE(std::string::npos, logText().find("Session: connection failed: status: -1"));
}

TEST_F(SessionTest, RequestsQueuedTogetherLeaveInOneBatch) {
    // Through the tunnel every flush becomes one request carrying what it wrote: the sizes the service saw.
    TunnelPeer tunnel;
    std::mutex m;
    std::vector<size_t> growth;
    tunnel.setService([&](TunnelPeer&, const std::string& up) {
        std::lock_guard<std::mutex> g(m);
        if (growth.empty() || growth.back() != up.size())
            growth.push_back(up.size());
    });
    session = new Session(String("127.0.0.1"), Session::TUNNEL_PORT, false, nullptr);
    session->tunnelPort = tunnel.port();
    client = MSession::create(session);
    VLKPMap map;
    map.mapId = 3;
    std::vector<Request*> requests(5, nullptr);
    // Sent before the connection: the writing thread finds them all queued and flushes once, when the queue is dry.
    for (Request*& r : requests)
        client->releaseLayers(&map, nullptr, 0, r);
    session->start();
    // Each frame: id, request id, map id, no layer bits (-1), magic: 12 bytes.
    ASSERT_TRUE(tunnel.waitFor([](const std::vector<TunnelPeer::Request>&, const std::string& up) {
        return up.size() >= 60;
    }, 5000));
    // The service hears the bytes after the tunnel has stored them: wait for it too.
    ASSERT_TRUE(within5s([&] {
        std::lock_guard<std::mutex> g(m);
        return !growth.empty();
    }));
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(60u, growth.front());
    }
    delete session;
    session = nullptr;
    for (Request* r : requests) {
        EXPECT_EQ(Session::STATE_STOPPED, r->status);
        r->release();
    }
}

TEST_F(SessionTest, CompressedAnswersAndRawTailsAreRead) {
    Peer peer(Transport::Compressed, [](Peer& p, const Frame& f) {
        if (f.id != 20015)
            return;
        std::string frame = Out().i16(20101).i32(f.requestId).i32(1).str(u"x").str(u"deflated")
                                .descriptor({}).bytes();
        // All of it deflated, then the same with the last 3 bytes raw.
        p.answerCompressed(frame, 0);
        p.answerCompressed(Out().i16(20100).i32(12345).i16(0).str(u"").bytes(), 3);
    });
    startSession(peer);
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(done(connect));
    EXPECT_EQ(0, connect->status);
    EXPECT_EQ("deflated", narrow(session->serverText));
    connect->release();
    // The second answer's request id is unknown: logged, and the session goes on.
    ASSERT_TRUE(within5s([&] { return logText().find("corresp req not found. reqId= 12345") != std::string::npos; }));
    EXPECT_EQ(0, session->getState());
}

TEST_F(SessionTest, StatusCodesGiveTheirTextsAndCode110DropsThePendingMap) {
    Peer peer(Transport::Plain, [](Peer& p, const Frame& f) {
        if (f.id == 20011)
            p.answer(Out().i16(20100).i32(f.requestId).i16(110).str(u"no such map").bytes());
        if (f.id == 20002 || f.id == 20015)
            p.answer(Out().i16(20100).i32(f.requestId).i16(101).str(u"").bytes());
    });
    startSession(peer);
    Request* open = nullptr;
    VLKPMap* map = client->openMap(String("nowhere"), open, nullptr, 1, nullptr, 0);
    ASSERT_TRUE(done(open));
    EXPECT_EQ(110, open->status);
    EXPECT_EQ(110, client->errorCode);
    EXPECT_EQ("Cannot open map", narrow(client->errorText));
    EXPECT_EQ(0, client->getPendingMapCount());
    EXPECT_NE(std::string::npos, logText().find("Vorlink: error message received: 110, no such map"));
    open->release();
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(done(connect));
    EXPECT_EQ(101, connect->status);
    EXPECT_EQ("Syntax error on vorlink command", narrow(client->errorText));
    connect->release();
    delete session;
    session = nullptr;
    delete map;
}

// A refused open and the next open's description come back to back. The description is read while the dispatch
// thread has yet to deliver the refusal (held here in the listener of an answer that came before both); it still
// goes into the map of the open it answers. Any refusal ends the open: "cannot open" as well as "not connected".
TEST_F(SessionTest, ADescriptionReadBeforeAnEarlierRefusalIsDeliveredGoesToTheMapItAnswers) {
    for (int code : {110, 100}) {
        SCOPED_TRACE(code);
        int connectId = -1;
        int refusedId = -1;
        Peer peer(Transport::Plain, [&](Peer& p, const Frame& f) {
            if (f.id == 20015)
                connectId = f.requestId;
            if (f.id == 20011 && f.text == "nowhere")
                refusedId = f.requestId;
            if (f.id != 20011 || f.text != "city")
                return;
            p.answer(Out().i16(20101).i32(connectId).i32(1).str(u"").str(u"s").descriptor({}).bytes());
            p.answer(Out().i16(20100).i32(refusedId).i16(code).str(u"refused").bytes());
            p.answer(Out().i16(20111).raw(vorlinkpeer::mapInfoBody(f.requestId, 5, {{u"l", 5, 0, {}}}, true))
                         .bytes());
        });
        startSession(peer);
        struct HoldDispatch : Listener {
            int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
                // Runs on the dispatch thread, which goes on once the reading thread has taken a pending map.
                within5s([&] { return client->getPendingMapCount() < 2; });
                return 0;
            }
            MSession* client = nullptr;
        } hold;
        hold.client = client;
        Request* connect = new Request();
        connect->setListener(&hold, true);
        client->connect(String("a"), String("b"), connect);
        Request* refused = nullptr;
        VLKPMap* lost = client->openMap(String("nowhere"), refused, nullptr, 1, nullptr, 0);
        Request* open = nullptr;
        VLKPMap* map = client->openMap(String("city"), open, nullptr, 2, nullptr, 0);
        ASSERT_TRUE(done(refused));
        ASSERT_TRUE(done(open));
        EXPECT_EQ(code, refused->status);
        EXPECT_EQ(0, open->status);
        EXPECT_EQ(map, open->result);
        EXPECT_EQ(5, map->mapId);
        EXPECT_EQ(1, map->layerCount);
        EXPECT_FALSE(lost->infoRead);
        EXPECT_EQ(0, lost->layerCount);
        EXPECT_EQ(map, client->findOpenMap(5));
        EXPECT_EQ(0, client->getPendingMapCount());
        ASSERT_TRUE(done(connect));
        connect->setListener(&hold, false);
        connect->release();
        refused->release();
        open->release();
        delete session;
        session = nullptr;
        delete lost;
        delete map;
    }
}

// Each answer to one call replaces the request's result; records handed to the listener stay readable on other
// threads after later answers (until the client goes), and the last one is the caller's.
TEST_F(SessionTest, RecordsOfEveryAnswerToOneCallStayReadableOnOtherThreads) {
    constexpr int ANSWERS = 20;
    Peer peer(Transport::Plain, [](Peer& p, const Frame& f) {
        if (f.id == 20015)
            p.answer(Out().i16(20101).i32(f.requestId).i32(1).str(u"").str(u"s").descriptor({}).bytes());
        if (f.id != 10042)
            return;
        for (int i = 0; i < ANSWERS; ++i)
            p.answer(Out().i16(10043).str(u"calc").i32(f.requestId).i32(i + 1 < ANSWERS ? 1 : 0).i16(0)
                         .descriptor({{4, u"n"}}).i32(100 + i).bytes());
    });
    startSession(peer);
    struct Collector : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD result, MWORD, MWORD, MWORD) override {
            std::lock_guard<std::mutex> g(m);
            records.push_back(reinterpret_cast<MGeneric*>(result));
            return 0;
        }
        std::vector<MGeneric*> taken() {
            std::lock_guard<std::mutex> g(m);
            return records;
        }
        std::mutex m;
        std::vector<MGeneric*> records;
    } collector;
    Request* call = new Request();
    call->setListener(&collector, true);
    client->sendGenericRequest(new VLKNamedRecord(String("calc"), new MGenericDescriptor(), true), call);
    // The records are read here, on the test's thread, while later answers replace them.
    std::vector<int> values;
    ASSERT_TRUE(within5s([&] {
        std::vector<MGeneric*> seen = collector.taken();
        for (size_t i = values.size(); i < seen.size(); ++i)
            values.push_back(seen[i]->getINT(0));
        return values.size() == ANSWERS;
    }));
    session->cancelRequest(call);
    call->setListener(&collector, false);
    for (int i = 0; i < ANSWERS; ++i)
        EXPECT_EQ(100 + i, values[static_cast<size_t>(i)]) << i;
    // Every record is still whole, and the last is the request's result.
    std::vector<MGeneric*> seen = collector.taken();
    for (int i = 0; i < ANSWERS; ++i)
        EXPECT_EQ(100 + i, seen[static_cast<size_t>(i)]->getINT(0)) << i;
    EXPECT_EQ(seen.back(), call->result);
    delete call->result;
    call->result = nullptr;
    call->release();
}

TEST_F(SessionTest, CommandMultiAreaAndDisconnectGoOutAsTheirFrames) {
    Peer peer(Transport::Plain, [](Peer& p, const Frame& f) {
        if (f.id == 20002 || f.id == 20008)
            p.answer(Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes());
    });
    startSession(peer);
    ASSERT_TRUE(done(session->getConnectRequest()));
    client->connected = true;
    // The command takes the caller's reference for the pending list.
    Request* command = new Request();
    command->addRef();
    client->sendCommand(String("go"), command);
    ASSERT_TRUE(done(command));
    EXPECT_EQ(0, command->status);
    const int commandId = command->getId();
    command->release();

    VLKPMap map;
    map.mapId = 5;
    const unsigned char flags[2] = {0, 1};
    Request* area = nullptr;
    client->requestMultiArea(String("n"), &map, flags, 2, 258, Rectangle(10, 20, 30, 40), area, true);
    ASSERT_TRUE(done(area));
    EXPECT_EQ(0, area->status);

    Request* bye = nullptr;
    client->disconnect(bye);
    EXPECT_FALSE(client->connected);
    ASSERT_TRUE(peer.waitFrames(3, 5000));
    std::vector<Frame> frames = peer.frames();
    Frame sent = frames[0];
    EXPECT_EQ(20002, sent.id);
    EXPECT_EQ(commandId, sent.requestId);
    EXPECT_EQ("go", sent.text);
    sent = frames[1];
    EXPECT_EQ(20008, sent.id);
    EXPECT_EQ(area->getId(), sent.requestId);
    // One map id (the map's), the name, then flag, value, the rectangle's corners and the layer bits.
    EXPECT_EQ(be16(20008) + be32(area->getId()) + be16(1) + be16(5), sent.bytes.substr(0, 10));
    EXPECT_EQ("n", sent.text);
    std::string tail = bytesOf({1}) + be16(258) + be32(10) + be32(20) + be32(40) + be32(60) + be16(1) +
                       bytesOf({2, 0x7F, 0xEB});
    ASSERT_GE(sent.bytes.size(), tail.size());
    EXPECT_EQ(tail, sent.bytes.substr(sent.bytes.size() - tail.size()));
    sent = frames[2];
    EXPECT_EQ(20001, sent.id);
    EXPECT_EQ(bye->getId(), sent.requestId);
    EXPECT_EQ(be16(20001) + be32(bye->getId()) + bytesOf({0x7F, 0xEB}), sent.bytes);
    session->stop();
    EXPECT_EQ(Session::STATE_STOPPED, bye->status);
    area->release();
    bye->release();
}

TEST_F(SessionTest, AGenericCallWithoutARequestCompletesWithStatus1AtOnce) {
    Peer peer(Transport::Plain, [](Peer& p, const Frame& f) {
        if (f.id == 10042)
            p.answer(Out().i16(10043).str(u"ping").i32(f.requestId).i32(0).i16(0).descriptor({}).bytes());
    });
    startSession(peer);
    client->sendGenericRequest(new VLKNamedRecord(String("ping"), new MGenericDescriptor(), true), nullptr);
    EXPECT_EQ(0, session->getPendingCount());
    // Its answer finds no request: logged only.
    ASSERT_TRUE(within5s([&] { return logText().find("corresp req not found") != std::string::npos; }));
    EXPECT_EQ(0, session->getState());
}

// A call that ends with its answer is its caller's once the session has let go of it, while the dispatch thread
// still tells the call's listeners of the end: the caller may take the answer out and free it on its own thread,
// and nothing is written into the call after that (the thread checker sees no race on it).
TEST_F(SessionTest, ACallThatLeftWithItsAnswerIsNotWrittenAgain) {
    Peer peer(Transport::Plain, [](Peer& p, const Frame& f) {
        if (f.id == 10042)
            p.answer(Out().i16(10043).str(u"calc").i32(f.requestId).i32(0).i16(0).descriptor({{4, u"n"}}).i32(7)
                         .bytes());
    });
    startSession(peer);
    // Holds the dispatch thread in the call's end until the caller is done. The flags are relaxed: they only time
    // the caller's steps and order nothing, as a caller ending its call on its own thread would not.
    struct Holding : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            told.store(true, std::memory_order_relaxed);
            within5s([&] { return callerDone.load(std::memory_order_relaxed); });
            return 0;
        }
        std::atomic<bool> told{false};
        std::atomic<bool> callerDone{false};
    } holding;
    Request* call = new Request();
    call->setListener(&holding, true);
    client->sendGenericRequest(new VLKNamedRecord(String("calc"), new MGenericDescriptor(), true), call, true);
    ASSERT_TRUE(within5s([&] { return holding.told.load(std::memory_order_relaxed); }));
    // The caller ends the call as a service call does: out of the session (it has left), its answer freed.
    session->cancelRequest(call);
    MSession::freeLeftRecord(call);
    EXPECT_EQ(nullptr, call->result);
    holding.callerDone.store(true, std::memory_order_relaxed);
    ASSERT_TRUE(within5s([&] { return session->getPendingCount() == 0; }));
    call->setListener(&holding, false);
    EXPECT_TRUE(call->isProcessed());
    EXPECT_EQ(0, call->status);
    EXPECT_EQ(nullptr, call->result);
    call->release();
}

TEST_F(SessionTest, AMapDescriptionWithoutAPendingMapIsReadAndDropped) {
    Peer peer(Transport::Plain, [](Peer& p, const Frame& f) {
        if (f.id == 20015) {
            p.answer(Out().i16(20111).raw(vorlinkpeer::mapInfoBody(3, 9, {{u"l", 5, 0, {}}}, true)).bytes());
            p.answer(Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes());
        }
    });
    startSession(peer);
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(done(connect));
    EXPECT_EQ(0, connect->status);
    connect->release();
    EXPECT_NE(std::string::npos, logText().find("map description without a pending map dropped"));
    EXPECT_EQ(0, client->getOpenMapCount());
    EXPECT_EQ(0, session->getState());
}

TEST_F(SessionTest, StoppingASessionNeverStartedCompletesItsConnectRequest) {
    session = new Session(String("127.0.0.1"), 1, false, nullptr);
    client = MSession::create(session);
    session->stop();
    ASSERT_TRUE(session->getConnectRequest()->isProcessed());
    EXPECT_EQ(Session::STATE_STOPPED, session->getConnectRequest()->status);
    // Requests after the stop complete at once with the state.
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    EXPECT_TRUE(connect->isProcessed());
    EXPECT_EQ(Session::STATE_STOPPED, connect->status);
    connect->release();
}

TEST_F(SessionTest, AConnectionThatFailsCompletesWithMinus1AndLaterRequestsAtOnce) {
    int port;
    {
        Peer closed(Transport::Plain, nullptr);
        port = closed.port();
    }
    session = new Session(String("127.0.0.1"), port, false, nullptr);
    session->mode = Session::MODE_PLAIN;
    client = MSession::create(session);
    session->start();
    ASSERT_TRUE(done(session->getConnectRequest()));
    EXPECT_EQ(Session::STATE_FAILED, session->getConnectRequest()->status);
    EXPECT_NE(std::string::npos, logText().find("Session: connection failed: status: -1"));
    ASSERT_TRUE(within5s([&] { return session->getState() == Session::STATE_FAILED; }));
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    EXPECT_TRUE(connect->isProcessed());
    EXPECT_EQ(Session::STATE_FAILED, connect->status);
    connect->release();
}

TEST_F(SessionTest, ListenersHearTheConnectionTrafficAndThePendingCount) {
    struct Events : Listener {
        int notification(ListenerSupport*, MWORD kind, MWORD, MWORD, MWORD value, MWORD, MWORD) override {
            std::lock_guard<std::mutex> g(m);
            seen.emplace_back(static_cast<int>(kind), static_cast<int>(value));
            return 0;
        }
        bool has(int kind, int value) {
            std::lock_guard<std::mutex> g(m);
            return std::find(seen.begin(), seen.end(), std::make_pair(kind, value)) != seen.end();
        }
        std::mutex m;
        std::vector<std::pair<int, int>> seen;
    } events;
    Service service;
    Peer peer(Transport::Plain, [&](Peer& p, const Frame& f) { service(p, f); });
    session = new Session(String("127.0.0.1"), peer.port(), false, nullptr);
    session->mode = Session::MODE_PLAIN;
    session->setListener(&events, true);
    client = MSession::create(session);
    session->start();
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(done(connect));
    connect->release();
    EXPECT_TRUE(events.has(0, 1));  // connected
    EXPECT_TRUE(events.has(3, 1));  // one request pending
    // The pending count is told after the request completes.
    EXPECT_TRUE(within5s([&] { return events.has(3, 0); }));  // none pending
    EXPECT_TRUE(events.has(1, 1));  // writing a message
    EXPECT_TRUE(events.has(1, 0));
    EXPECT_TRUE(events.has(2, 1));  // reading an answer
    EXPECT_TRUE(events.has(2, 0));
    session->stop();
    ASSERT_TRUE(within5s([&] { return events.has(0, 0); }));  // the session ended
    session->setListener(&events, false);
}

// A listener called on the reading thread stops the session while another thread notifies the same listeners
// (a request sent meanwhile tells the pending count under the session's state lock).
TEST_F(SessionTest, AListenerStopsTheSessionWhileAnotherThreadNotifies) {
    struct Stopper : Listener {
        int notification(ListenerSupport* source, MWORD kind, MWORD, MWORD, MWORD value, MWORD, MWORD) override {
            if (kind == 3 && std::this_thread::get_id() != reader.load())
                heardOtherThread = true;
            if (kind != 2 || value != 1 || reader.load() != std::thread::id())
                return 0;
            reader = std::this_thread::get_id();
            within5s([&] { return heardOtherThread.load(); });
            static_cast<Session*>(source)->stop();
            stopped = true;
            return 0;
        }
        std::atomic<std::thread::id> reader{std::thread::id()};
        std::atomic<bool> heardOtherThread{false};
        std::atomic<bool> stopped{false};
    } stopper;
    Service service;
    Peer peer(Transport::Plain, [&](Peer& p, const Frame& f) { service(p, f); });
    session = new Session(String("127.0.0.1"), peer.port(), false, nullptr);
    session->mode = Session::MODE_PLAIN;
    session->setListener(&stopper, true);
    client = MSession::create(session);
    session->start();
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(within5s([&] { return stopper.reader.load() != std::thread::id(); }));
    Request* second = nullptr;
    client->connect(String("a"), String("b"), second);
    ASSERT_TRUE(within5s([&] { return stopper.stopped.load(); }));
    EXPECT_TRUE(stopper.heardOtherThread.load());
    EXPECT_EQ(Session::STATE_STOPPED, session->getState());
    ASSERT_TRUE(done(connect));
    ASSERT_TRUE(done(second));
    connect->release();
    second->release();
    session->setListener(&stopper, false);
}

TEST_F(SessionTest, AStopFromTheReadingThreadEndsTheSessionWithoutWaitingForItself) {
    // A second handler, asked on the reading thread for an answer the client does not know, stops the session.
    struct Stopper : Listener {
        explicit Stopper(std::atomic<bool>& fired) : fired(fired) {}
        int notification(ListenerSupport* source, MWORD kind, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            if (kind == 0 && !fired.exchange(true))
                static_cast<Session*>(source)->stop();
            return 0;
        }
        std::atomic<bool>& fired;
    };
    std::atomic<bool> fired{false};
    Peer peer(Transport::Plain, [](Peer& p, const Frame&) { p.answer(Out().i16(31001).bytes()); });
    session = new Session(String("127.0.0.1"), peer.port(), false, nullptr);
    session->mode = Session::MODE_PLAIN;
    client = MSession::create(session);
    session->addHandler(new Stopper(fired));
    session->start();
    ASSERT_TRUE(done(session->getConnectRequest()));
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(done(connect));
    EXPECT_TRUE(fired.load());
    EXPECT_EQ(Session::STATE_STOPPED, connect->status);
    ASSERT_TRUE(within5s([&] { return session->getState() == Session::STATE_STOPPED; }));
    connect->release();
    delete session;
    session = nullptr;
    EXPECT_TRUE(within5s([] { return threadNames().count("R") == 0; }));
}

TEST_F(SessionTest, AStopFromTheDispatchThreadLetsThatThreadEnd) {
    // The listener of an answered request, called on the dispatch thread, stops the session.
    struct Stopper : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            if (!fired.exchange(true))
                session->stop();
            return 0;
        }
        Session* session = nullptr;
        std::atomic<bool> fired{false};
    } stopper;
    Service service;
    Peer peer(Transport::Plain, [&](Peer& p, const Frame& f) { service(p, f); });
    session = new Session(String("127.0.0.1"), peer.port(), false, nullptr);
    session->mode = Session::MODE_PLAIN;
    client = MSession::create(session);
    stopper.session = session;
    session->start();
    Request* connect = new Request();
    connect->setListener(&stopper, true);
    Request* slot = connect;
    client->connect(String("a"), String("b"), slot);
    ASSERT_TRUE(done(connect));
    ASSERT_TRUE(within5s([&] { return stopper.fired.load(); }));
    // Deleting the session waits for its dispatch thread, which must have seen its own stop.
    std::atomic<bool> deleted{false};
    std::thread deleter([&] {
        delete session;
        deleted = true;
    });
    if (!within5s([&] { return deleted.load(); })) {
        std::fputs("the dispatch thread waits for ever after stopping its own session\n", stderr);
        std::_Exit(1);
    }
    deleter.join();
    session = nullptr;
    connect->setListener(&stopper, false);
    connect->release();
}

// The system makes no thread for the session: its connection attempt fails at once, since nothing else would ever
// end it and a stop waits for that end.
TEST_F(SessionTest, ASessionWhoseThreadCannotBeMadeFailsItsConnectionAtOnce) {
    session = new Session(String("127.0.0.1"), 1, false, nullptr);
    client = MSession::create(session);
    plat::failNextThreadCreation(11);
    session->start();
    Request* connect = session->getConnectRequest();
    const bool ended = connect->isProcessed();
    // Without the end the teardown's stop would wait for ever.
    if (!ended)
        connect->setProcessed(Session::STATE_STOPPED, session);
    ASSERT_TRUE(ended);
    EXPECT_EQ(Session::STATE_FAILED, connect->status);
    EXPECT_EQ(Session::STATE_FAILED, session->getState());
}

// The service greets, but the system makes no thread to read its answers: the connection fails, since nothing else
// would ever end the attempt and a stop waits for that end.
TEST_F(SessionTest, AConnectionWhoseReaderCannotBeMadeFails) {
    std::atomic<bool> greet{false};
    LoopbackPeer service([&greet](int fd) {
        if (within5s([&greet] { return greet.load(); }))
            LoopbackPeer::writeAll(fd, std::string("\x7F\xEB", 2));
        LoopbackPeer::readAll(fd);
    });
    session = new Session(String("127.0.0.1"), service.port(), false, nullptr);
    session->mode = Session::MODE_PLAIN;
    client = MSession::create(session);
    session->start();
    // The connection's own thread is running once the service has accepted: the next thread made is the reader.
    ASSERT_TRUE(within5s([&] { return service.accepted() == 1; }));
    plat::failNextThreadCreation(11);
    greet = true;
    Request* connect = session->getConnectRequest();
    const bool ended = connect->waitProcessed(5000);
    // Without the end the teardown's stop would wait for ever.
    if (!ended)
        connect->setProcessed(Session::STATE_STOPPED, session);
    ASSERT_TRUE(ended);
    EXPECT_EQ(Session::STATE_BROKEN, connect->status);
    EXPECT_EQ(Session::STATE_BROKEN, session->getState());
}

// The connection is up, but the system makes no thread to write the requests: the session breaks, since nothing
// would ever send what waits and every request would wait for its answer without end.
TEST_F(SessionTest, AConnectionWhoseWriterCannotBeMadeBreaks) {
    Service service;
    Peer peer(Transport::Plain, [&](Peer& p, const Frame& f) { service(p, f); });
    // Told on the dispatch thread as the connection completes, right before the writer is made.
    struct FailNextThread : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override {
            plat::failNextThreadCreation(11);
            return 0;
        }
    } failWriter;
    session = new Session(String("127.0.0.1"), peer.port(), false, nullptr);
    session->mode = Session::MODE_PLAIN;
    client = MSession::create(session);
    session->getConnectRequest()->setListener(&failWriter, true);
    session->start();
    ASSERT_TRUE(done(session->getConnectRequest()));
    Request* connect = nullptr;
    client->connect(String("hello"), String("pw"), connect);
    const bool ended = done(connect);
    // Waiters wake before the listeners are told: only now is the writer's making surely behind.
    session->getConnectRequest()->setListener(&failWriter, false);
    const int status = connect->status;
    connect->release();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(status == Session::STATE_BROKEN || status == Session::STATE_STOPPED) << status;
    EXPECT_EQ(Session::STATE_BROKEN, session->getState());
    EXPECT_NE(std::string::npos, logText().find("Session: connection failed: no writer thread"));
}

TEST_F(SessionTest, StoppingWhileTheServiceNeverGreetsEndsTheAttempt) {
    LoopbackPeer silent([](int fd) { LoopbackPeer::readAll(fd); });
    session = new Session(String("127.0.0.1"), silent.port(), false, nullptr);
    client = MSession::create(session);
    session->start();
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(within5s([&] { return silent.accepted() == 1; }));
    session->stop();
    EXPECT_TRUE(session->getConnectRequest()->isProcessed());
    EXPECT_TRUE(connect->isProcessed());
    EXPECT_EQ(Session::STATE_STOPPED, connect->status);
    connect->release();
    delete session;
    session = nullptr;
}

TEST_F(SessionTest, RequestsSentBeforeTheConnectionWaitAndStopCompletesPendingWithMinus11) {
    Peer peer(Transport::Plain, nullptr);
    startSession(peer);
    Request* connect = nullptr;
    client->connect(String("early"), String("b"), connect);
    ASSERT_TRUE(peer.waitFrames(1, 5000));
    EXPECT_EQ("early", peer.frames()[0].text);
    EXPECT_EQ(1, session->getPendingCount());
    session->stop();
    ASSERT_TRUE(connect->isProcessed());
    EXPECT_EQ(Session::STATE_STOPPED, connect->status);
    EXPECT_EQ(session, connect->result);
    EXPECT_EQ(0, session->getPendingCount());
    connect->release();
}

// Stream faults: each ends the session with state -2 (broken) within a bounded time.
struct FaultRow {
    const char* name;
    Transport transport;
    std::function<void(Peer&, const Frame&)> play;
    const char* logged;
};

class SessionFaultTest : public SessionTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(SessionFaultTest, EndsInABrokenSession) {
    const FaultRow& row = GetParam();
    Peer peer(row.transport, [&](Peer& p, const Frame& f) {
        if (f.id == 20015)
            row.play(p, f);
    });
    startSession(peer);
    Request* connect = nullptr;
    client->connect(String("a"), String("b"), connect);
    ASSERT_TRUE(done(connect));
    ASSERT_TRUE(within5s([&] { return session->getState() == Session::STATE_BROKEN; })) << logText();
    EXPECT_NE(std::string::npos, logText().find(row.logged)) << logText();
    connect->release();
}

const FaultRow kFaults[] = {
    {"CloseMidFrame", Transport::Plain,
     [](Peer& p, const Frame& f) {
         p.sendRaw(Out().i16(20100).i32(f.requestId).bytes());
         p.closeConnection();
     },
     "Reader: unhandled exception: "},
    {"WrongMagic", Transport::Plain,
     [](Peer& p, const Frame& f) { p.sendRaw(Out().i16(20100).i32(f.requestId).i16(0).str(u"").i16(0x1234).bytes()); },
     "TOMAGIC not read"},
    {"UnknownCommand", Transport::Plain, [](Peer& p, const Frame&) { p.answer(Out().i16(31000).bytes()); },
     "Reader: Error reading command id= 31000 unknown (no protocol)"},
    {"CorruptDeflate", Transport::Compressed,
     [](Peer& p, const Frame&) { p.sendRaw(Out().i32((1 << 28) | 6).raw("\x78\x9c\xff\xff\xff\xff").bytes()); },
     "Decompression error"},
    // The connection stays open: a length far beyond the zlib stream must not swallow what comes after it.
    {"LyingLengthInsideAMessage", Transport::Compressed,
     [](Peer& p, const Frame& f) {
         std::string z = deflateBytes(Out().i16(20100).i32(f.requestId).bytes());
         p.sendRaw(Out().i32((1 << 28) | 100000).raw(z).bytes());
     },
     "Decompression error: announced length beyond the compressed data"},
    {"LyingLengthBeforeTheNextAnswer", Transport::Compressed,
     [](Peer& p, const Frame& f) {
         std::string z = deflateBytes(Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes());
         p.sendRaw(Out().i32((1 << 28) | ((1 << 28) - 1)).raw(z).bytes());
         p.answer(Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes());
     },
     "Decompression error: announced length beyond the compressed data"},
    {"HugeListCount", Transport::Plain,
     [](Peer& p, const Frame& f) { p.answer(Out().i16(20102).i32(f.requestId).i16(30000).bytes()); },
     "bad list length"},
    {"ObjectsForAMapNotOpen", Transport::Plain,
     [](Peer& p, const Frame&) { p.answer(Out().i16(20104).i16(77).i16(0).i16(-5).bytes()); }, "35233"},
    {"ObjectsForAMapNotOpenOverTheTunnel", Transport::Tunnel,
     [](Peer& p, const Frame&) { p.answer(Out().i16(20104).i16(77).i16(0).i16(0).i16(0).bytes()); }, "35233"},
};

INSTANTIATE_TEST_SUITE_P(Faults, SessionFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

TEST_F(SessionTest, NegativeAndHugeObjectCountsOfAnOpenMapBreakTheSession) {
    for (int count : {-1, 32767}) {
        SCOPED_TRACE(count);
        Peer peer(Transport::Plain, [count](Peer& p, const Frame& f) {
            if (f.id == 20011) {
                p.answer(Out().i16(20111).raw(vorlinkpeer::mapInfoBody(f.requestId, 4, {{u"l", 5, 0, {}}}, true))
                             .bytes());
                // A negative count, or a count far beyond the bytes that come, then the end of the connection.
                p.sendRaw(Out().i16(20104).i16(4).i16(0).i16(count).u8(0).u8(255).i16(-1).i32(1 << 30).bytes());
                p.closeConnection();
            }
        });
        startSession(peer);
        Request* open = nullptr;
        VLKPMap* map = client->openMap(String("m"), open, nullptr, 1, nullptr, 0);
        ASSERT_TRUE(done(open));
        ASSERT_TRUE(within5s([&] { return session->getState() == Session::STATE_BROKEN; })) << logText();
        open->release();
        delete session;
        session = nullptr;
        delete map;
    }
}

// The connection is reported before the writing thread exists; a stop at that moment must find every thread the
// session has made either not yet made or already running.
TEST_F(SessionTest, AStopRightAfterTheConnectionLeavesNoThreadHalfStarted) {
    for (int round = 0; round < 40; ++round) {
        Peer peer(Transport::Plain, nullptr);
        startSession(peer);
        ASSERT_TRUE(done(session->getConnectRequest())) << round;
        session->stop();
        delete session;
        session = nullptr;
    }
}

TEST_F(SessionTest, ASlowReaderDoesNotKeepTheSessionFromStopping) {
    Peer peer(Transport::Plain, nullptr);
    peer.stopReading();
    startSession(peer);
    ASSERT_TRUE(done(session->getConnectRequest()));
    // Far more than the socket buffers hold: the writing thread blocks in the connection.
    std::vector<Request*> requests;
    for (int i = 0; i < 300; ++i) {
        Request* r = nullptr;
        client->connect(String(std::string(2000, 'x').c_str()), String("b"), r);
        requests.push_back(r);
    }
    session->stop();
    for (Request* r : requests) {
        EXPECT_TRUE(r->isProcessed());
        r->release();
    }
}

} // namespace
