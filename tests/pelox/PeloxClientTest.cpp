// test-labels: threads
// The map service client against the scripted map service over loopback: connection, authentication answers, the
// service map, usage statistics, records sent without a request and the client thread.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "maplet/SessionHolder.h"
#include "mbase/Vector.h"
#include "mwt/SkinRP.h"
#include "pelox/PeloxClient.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/Session.h"
#include "protocol/VLKNamedRecord.h"
#include "platform/os/Clock.h"
#include "support/AnswerRecords.h"
#include "support/BlockedThread.h"
#include "support/Within.h"
#include "PeloxFixture.h"

namespace {

using answerrecords::Node;
namespace ar = answerrecords;

std::string text(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class PeloxClientTest : public PeloxFixture {
protected:
    // Panel, service, client; connected and the map open.
    void connectAndOpen()
    {
        openClientPanel();
        startService();
        makeClient();
        connectClient();
        ASSERT_TRUE(waitMapOpen());
    }
    // The value of key among a log entry's pairs ("" when absent).
    static std::string valueOf(const mapservice::LogEntry& e, const std::string& key)
    {
        for (const auto& kv : e.values)
            if (kv.first == key)
                return kv.second;
        return "";
    }
    static std::vector<std::string> keysOf(const mapservice::LogEntry& e)
    {
        std::vector<std::string> keys;
        for (const auto& kv : e.values)
            keys.push_back(kv.first);
        return keys;
    }
};

TEST_F(PeloxClientTest, ConnectChecksAuthenticatesOpensTheMapAndSendsStatistics)
{
    connectAndOpen();
    EXPECT_EQ((std::vector<int>{PeloxClient::STATE_CONNECTING, PeloxClient::STATE_CONNECTED, 0}), states.seen());
    ASSERT_TRUE(connectRequest->waitProcessed(5000));
    EXPECT_EQ(0, connectRequest->status);
    ASSERT_TRUE(service.waitLogs(3, 5000));

    const std::vector<mapservice::GenericCall> calls = service.calls();
    ASSERT_GE(calls.size(), 5u);
    // The version check first, in the service wrapper under the agent's address.
    const mapservice::GenericCall& versionCheck = calls[0];
    EXPECT_EQ(text(peloxtest::agent()), versionCheck.name);
    ASSERT_TRUE(versionCheck.wrapped);
    EXPECT_EQ("PeloxAuthenticationService", versionCheck.service);
    EXPECT_EQ("checkPeloxMobileClientVersion", versionCheck.method);
    const std::vector<std::pair<std::string, int>> wrapper{{"CustomerID", 6}, {"ClientID", 6}, {"RequestID", 6},
                                                           {"AuthenticationKey", 6}, {"service", 6}, {"method", 6},
                                                           {"CheckPeloxMobileClientVersionRequest", 0}};
    ASSERT_EQ(wrapper.size(), versionCheck.fields.size());
    for (size_t i = 0; i < wrapper.size(); ++i) {
        EXPECT_EQ(wrapper[i].first, versionCheck.fields[i].name) << i;
        EXPECT_EQ(wrapper[i].second, versionCheck.fields[i].type) << i;
    }
    EXPECT_EQ("M-1", versionCheck.fields[0].text);
    EXPECT_EQ("S-1", versionCheck.fields[1].text);
    const std::vector<std::pair<std::string, std::string>> request{
        {"Major", "2"}, {"Minor", "1"}, {"Bugfix", "0"}, {"Build", "77"}, {"AppID", "app-9"}};
    ASSERT_EQ(request.size(), versionCheck.request()->fields.size());
    for (size_t i = 0; i < request.size(); ++i) {
        EXPECT_EQ(request[i].first, versionCheck.request()->fields[i].name);
        EXPECT_EQ(request[i].second, versionCheck.request()->fields[i].text);
    }

    // Then the authentication record: 26 unnamed fields by position, under "/peloxagent".
    const mapservice::GenericCall& auth = calls[1];
    EXPECT_TRUE(auth.authentication);
    EXPECT_EQ("", service.authenticationProblem());
    EXPECT_EQ(text(peloxtest::agent()) + "/peloxagent", auth.name);
    EXPECT_EQ("M-1", auth.fields[0].text);
    EXPECT_EQ("S-1", auth.fields[1].text);
    EXPECT_EQ("4711", auth.fields[21].text);
    EXPECT_EQ("app-9", auth.fields[23].text);

    // The usage statistics: "load", "maplet", "ready", each with the client's own pairs at the end.
    const std::vector<mapservice::LogEntry> logs = service.logs();
    ASSERT_EQ(3u, logs.size());
    EXPECT_EQ("load", logs[0].key);
    EXPECT_EQ((std::vector<std::string>{"smid", "mid", "sid", "ts", "peloxversion"}), keysOf(logs[0]));
    EXPECT_EQ("SM-1", valueOf(logs[0], "smid"));
    EXPECT_EQ("maplet", logs[1].key);
    EXPECT_EQ("ready", logs[2].key);
    EXPECT_EQ((std::vector<std::string>{"status", "bytesin", "bytesout", "osname", "osver", "peloxversion", "smid",
                                        "mid", "sid", "ts", "peloxversion"}),
              keysOf(logs[2]));
    EXPECT_EQ("0|0||", valueOf(logs[2], "status"));
    EXPECT_GT(std::stoll(valueOf(logs[2], "bytesin")), 0);
    EXPECT_GT(std::stoll(valueOf(logs[2], "bytesout")), 0);
    EXPECT_EQ("app-9", valueOf(logs[2], "peloxversion"));
    EXPECT_GT(std::stoll(valueOf(logs[2], "ts")), 1000000000000LL);

    // The service map named by the answer, opened live ("persistenceDuration" 0).
    EXPECT_EQ(u"city_test", std::u16string(client->getMapName().c_str()));
    EXPECT_EQ(1, service.openCount());
    EXPECT_TRUE(client->isConnected());
    // Answered log requests are no longer held.
    EXPECT_TRUE(within5s([&] { return client->getPendingLogRequests() == 0; }));
    // The map component heard that the client connected.
    ASSERT_NE(nullptr, mrc());
    EXPECT_EQ(1, mrc()->connected());
}

TEST_F(PeloxClientTest, TheMapExtentComesFromTheAnswerInRasterUnits)
{
    // The served map: world x = raster x * 0.001 + 600, world y = (4096 - raster y) * 0.001 + 3000.
    // The answer gives the extent's west, north, east and south edges; the bounds are its raster corners, the
    // smaller first, as the canvas reads them.
    service.authentication.extent[0] = 601.0;
    service.authentication.extent[1] = 3002.5;
    service.authentication.extent[2] = 603.0;
    service.authentication.extent[3] = 3001.0;
    connectAndOpen();
    Rectangle* extent = client->getMapExtent();
    ASSERT_NE(nullptr, extent);
    EXPECT_EQ(1000, extent->x);
    EXPECT_EQ(1596, extent->y);
    EXPECT_EQ(3000, extent->width);
    EXPECT_EQ(3096, extent->height);
    Rectangle bounds;
    mapPanel->maplet->canvas->accessMapBounds(false, &bounds);
    EXPECT_EQ((std::vector<int>{1000, 1596, 3000, 3096}),
              (std::vector<int>{bounds.x, bounds.y, bounds.width, bounds.height}));
    // The extent is kept: a later answer does not move the home extent.
    EXPECT_EQ(extent, client->getMapExtent());
}

TEST_F(PeloxClientTest, WithoutExtentTheWholeMapIsTheExtent)
{
    service.authentication.withExtent = false;
    connectAndOpen();
    Rectangle* extent = client->getMapExtent();
    ASSERT_NE(nullptr, extent);
    EXPECT_EQ(0, extent->x);
    EXPECT_EQ(0, extent->y);
    EXPECT_EQ(4096, extent->width);
    EXPECT_EQ(4096, extent->height);
}

struct PersistenceRow {
    const char* name;
    const char16_t* value;
    int openValue;
};

class PersistenceTest : public PeloxClientTest, public ::testing::WithParamInterface<PersistenceRow> {};

TEST_P(PersistenceTest, PersistenceDurationChoosesTheOpenMode)
{
    const PersistenceRow& row = GetParam();
    openClientPanel("", row.value);
    startService();
    makeClient(false);
    connectClient();
    ASSERT_TRUE(within5s([&] { return service.openCount() == 1; }));
    int openValue = -1;
    for (const vorlinkpeer::Frame& f : peer->frames())
        if (f.id == 20011)
            openValue = f.openValue;
    // Live maps open with 0, kept ones with their duration.
    EXPECT_EQ(row.openValue, openValue);
}

INSTANTIATE_TEST_SUITE_P(Rows, PersistenceTest,
                         ::testing::Values(PersistenceRow{"ZeroOpensLive", u"0", 0},
                                           PersistenceRow{"ADurationKeepsTheMap", u"86400", 86400},
                                           PersistenceRow{"MissingCountsAsAMonth", nullptr, 2592000}),
                         [](const ::testing::TestParamInfo<PersistenceRow>& info) { return info.param.name; });

TEST_F(PeloxClientTest, WithoutSessionTheClientIsOfflineAndOpensTheStoredMap)
{
    openClientPanel();
    makeClient();
    connectClient();
    EXPECT_EQ(PeloxClient::STATE_OFFLINE, client->getState());
    ASSERT_TRUE(connectRequest->isProcessed());
    EXPECT_EQ(0, connectRequest->status);
    // Mode 2 opens the stored map without the protocol client; there is none stored here.
    client->openMap(nullptr);
    ASSERT_TRUE(within5s([&] { return states.saw(PeloxClient::STATE_MAP_NOT_OPENED); }));
    EXPECT_EQ(std::string::npos, logText().find("No MCLIENT::MSession"));
    EXPECT_NE(std::string::npos, logText().find("map not opened"));
}

struct AuthenticationRow {
    const char* name;
    ar::Authentication answer;
    bool serviceFound;
    int state;
    std::string log;
};

ar::Authentication authentication(int status, int fieldCount, bool wrongTypes, const std::u16string& mapName)
{
    ar::Authentication a;
    a.status = status;
    a.fieldCount = fieldCount;
    a.wrongTypes = wrongTypes;
    a.mapName = mapName;
    return a;
}

class AuthenticationTest : public PeloxClientTest, public ::testing::WithParamInterface<AuthenticationRow> {};

TEST_P(AuthenticationTest, AnswerSetsItsState)
{
    const AuthenticationRow& row = GetParam();
    service.authentication = row.answer;
    // An answer under a service that was not found comes as a record to the authentication's name.
    service.silentAuthentication = !row.serviceFound;
    openClientPanel();
    startService();
    makeClient(false);
    connectClient();
    ASSERT_TRUE(service.waitCalls(1, 5000));
    if (!row.serviceFound) {
        ASSERT_TRUE(service.push(ar::authenticationAnswer(row.answer), u"", false));
    }
    if (row.state != PeloxClient::STATE_CONNECTING) {
        ASSERT_TRUE(within5s([&] { return states.saw(row.state); }));
        EXPECT_NE(std::string::npos, logText().find(row.log));
    } else {
        // Taken by the client thread and dropped there.
        ASSERT_TRUE(within5s([&] { return client->getAnswerCount() == 1; }));
    }
    EXPECT_EQ(row.state, client->getState());
    if (row.state == PeloxClient::STATE_REFUSED) {
        EXPECT_EQ(u"Account inactive", std::u16string(client->getStatusText().c_str()));
    }
    EXPECT_EQ(0, service.openCount());
    // No log line carries the agent's address or the identities.
    EXPECT_EQ(std::string::npos, logText().find("127.0.0.1/services"));
    EXPECT_EQ(std::string::npos, logText().find("M-1"));
    EXPECT_EQ(std::string::npos, logText().find("S-1"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AuthenticationTest,
    ::testing::Values(
        AuthenticationRow{"InactivityRefusesWithItsText", authentication(-2, 16, false, u"Account inactive"), true,
                          PeloxClient::STATE_REFUSED, "received inactivity answer for MID, text: Account inactive"},
        AuthenticationRow{"AnErrorAnswer", authentication(-3, 16, false, u"x"), true, PeloxClient::STATE_ERROR,
                          "PeloxClient: received error answer"},
        AuthenticationRow{"NoSuchService", authentication(1, 16, false, u"x"), false, PeloxClient::STATE_NO_SERVICE,
                          "PeloxClient: service not available: "},
        AuthenticationRow{"AnotherStatusGoesToTheClientThread", authentication(5, 16, false, u"x"), true,
                          PeloxClient::STATE_CONNECTING, ""},
        AuthenticationRow{"AStatusThatIsNoByteCountsAsAbsent", authentication(1, 16, true, u"x"), true,
                          PeloxClient::STATE_CONNECTING, ""},
        AuthenticationRow{"NoFieldsAtAll", authentication(1, 0, false, u"x"), true, PeloxClient::STATE_CONNECTING,
                          ""}),
    [](const ::testing::TestParamInfo<AuthenticationRow>& info) { return info.param.name; });

TEST_F(PeloxClientTest, AShortAcceptedAnswerConnectsWithoutReadingMissingFields)
{
    service.authentication = authentication(1, 2, false, u"");
    openClientPanel();
    startService();
    makeClient(false);
    connectClient();
    ASSERT_TRUE(within5s([&] { return states.saw(PeloxClient::STATE_CONNECTED); }));
    // The map name was not in the answer: the (empty) parameter stays.
    EXPECT_EQ(u"", std::u16string(client->getMapName().c_str()));
}

struct CopyrightRow {
    const char* name;
    std::u16string answered;
    std::string skin;
    std::u16string shown;
};

class CopyrightTest : public PeloxClientTest, public ::testing::WithParamInterface<CopyrightRow> {};

TEST_P(CopyrightTest, CopyrightComesFromTheAnswerOrTheSkin)
{
    const CopyrightRow& row = GetParam();
    service.authentication.copyright = row.answered;
    openClientPanel(row.skin);
    startService();
    makeClient(false);
    connectClient();
    ASSERT_TRUE(waitMapOpen());
    EXPECT_EQ(row.shown, copyrightText());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CopyrightTest,
    ::testing::Values(CopyrightRow{"TheAnswersField15", u"(c) Answer maps", "COPYRIGHT_city=(c) Skin maps\n",
                                   u"(c) Answer maps"},
                      CopyrightRow{"TheSkinByTheMapsPrefix", u"", "COPYRIGHT_city=(c) Skin maps\n", u"(c) Skin maps"},
                      CopyrightRow{"Neither", u"", "", u""}),
    [](const ::testing::TestParamInfo<CopyrightRow>& info) { return info.param.name; });

TEST_F(PeloxClientTest, RecordsWithoutRequestGoToTheNamedComponentOnTheClientThread)
{
    connectAndOpen();
    peloxtest::PushTarget* target = pushTarget();
    ASSERT_NE(nullptr, target);
    const Node command = ar::record(u"showObject", {ar::stringField(u"id", u"p1"), ar::intField(u"level", 3)});
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"PUSHTARGET", command)));
    ASSERT_TRUE(within5s([&] { return target->count() == 1; }));
    const peloxtest::PushTarget::Seen seen = target->at(0);
    EXPECT_EQ(u"PeloxClient", seen.thread);
    EXPECT_EQ((std::vector<std::u16string>{u"answerCode", u"empty", u"componentName", u"showObject"}),
              seen.fieldNames);
    MGeneric* inner = seen.record->getMGENERIC(3);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(u"p1", std::u16string(inner->getSTRING(0)));
    EXPECT_EQ(3, inner->getINT(1));

    // Other statuses: 14 is logged as unknown, 5 is dropped, a missing component is logged; a component that is no
    // receiver of the service's messages (the copyright button) never sees one, and that is logged.
    ASSERT_TRUE(service.push(ar::mapCommand(5, u"PUSHTARGET", command)));
    ASSERT_TRUE(service.push(ar::mapCommand(14, u"PUSHTARGET", command)));
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"NOWHERE", command)));
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"COPYRIGHT", command)));
    ASSERT_TRUE(within5s([&] { return client->getAnswerCount() == 5; }));
    EXPECT_EQ(1u, logCount("Component does not take generic messages, message ignored. Comp name: COPYRIGHT"));
    EXPECT_EQ(1u, target->count());
    EXPECT_EQ(1u, logCount("unknown Answer received : 14"));
    EXPECT_EQ(0u, logCount("unknown Answer received : 5"));
    EXPECT_EQ(1u, logCount("Component for handling generic messages not set or defined in skin. Comp name: NOWHERE"));
    EXPECT_EQ(PeloxClient::STATE_CONNECTED, client->getState());
}

// The version check goes out before the sign-in claims what the service sends without a request: such a record
// coming while the check waits is no answer to it, and the check's own answer, by its id, still lets the connection
// go on.
TEST_F(PeloxClientTest, ARecordWithoutRequestIsNoAnswerToACallMadeBeforeTheSignIn)
{
    openClientPanel();
    startService();
    auto checkId = std::make_shared<std::atomic<int>>(-1);
    service.onCall("PeloxAuthenticationService", "checkPeloxMobileClientVersion",
                   [checkId](const mapservice::GenericCall& call) {
                       *checkId = call.requestId;
                       mapservice::Reply r;
                       r.kind = mapservice::Reply::SILENT;
                       return r;
                   });
    makeClient();
    connectClient();
    // The service counts a call before its script runs: the check's id is known once the script has run.
    ASSERT_TRUE(within5s([&] { return checkId->load() >= 0; }));
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"PUSHTARGET", ar::record(u"cmd", {ar::intField(u"n", 1)}))));
    // After the record on the same connection.
    peer->answer(ar::genericAnswer(peloxtest::agent(), checkId->load(), true,
                                   ar::serviceEnvelope(u"PeloxAuthenticationService", u"checkPeloxMobileClientVersion",
                                                       ar::updateCheckResponse(ar::UpdateCheck()))));
    ASSERT_TRUE(waitMapOpen());
    ASSERT_TRUE(connectRequest->waitProcessed(5000));
    EXPECT_EQ(0, connectRequest->status);
    EXPECT_EQ(std::string::npos, logText().find("corresp req not found"));
}

TEST_F(PeloxClientTest, ARecordBeforeTheMapWaitsOnTheClockAndAStopEndsTheWait)
{
    openClientPanel();
    startService();
    service.holdDescriptions(true);
    plat::TestClock::set(1700000000000LL, 1000000);
    makeClient();
    connectClient();
    ASSERT_TRUE(within5s([&] { return service.openCount() == 1; }));
    peloxtest::PushTarget* target = pushTarget();
    const Node command = ar::record(u"cmd", {ar::intField(u"n", 1)});
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"PUSHTARGET", command)));
    // Held while the map is not open and the clock stands.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(0u, target->count());
    plat::TestClock::advance(client->mapWaitMs);
    ASSERT_TRUE(within5s([&] { return target->count() == 1; }));

    // A second record waits again; deleting the client ends the wait at once and frees the record.
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"PUSHTARGET", command)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::chrono::steady_clock::now();
    PeloxClient::dispose(client);
    client = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(1u, target->count());
    plat::TestClock::clear();
    service.answerHeldDescriptions();
}

TEST_F(PeloxClientTest, StopThreadEndsTheThreadAndLogsHowLongItTook)
{
    connectAndOpen();
    client->stopThread(true);
    EXPECT_NE(std::string::npos, logText().find("#DEBUG# PeloxClient thread shutdown pending..."));
    EXPECT_NE(std::string::npos, logText().find("#DEBUG# PeloxClient thread shutdown takes [msec]: "));
    // Records that come later stay with the stopped client until it goes.
    const ar::Node command = ar::record(u"cmd", {ar::intField(u"n", 1)});
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"PUSHTARGET", command)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(0u, pushTarget()->count());
    EXPECT_EQ(0, client->getAnswerCount());
}

// Closed before it goes, the client takes its requests out of the session: the sign-in it waits for ends unsent,
// and an answer that comes later reaches nothing of it. Closing again changes nothing.
TEST_F(PeloxClientTest, AClosedClientHearsNothingMore)
{
    openClientPanel();
    startService();
    service.silentAuthentication = true;
    makeClient(false);
    connectClient();
    ASSERT_TRUE(service.waitCalls(1, 5000));
    ASSERT_TRUE(client->close());
    ASSERT_TRUE(connectRequest->isProcessed());
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, connectRequest->status);
    EXPECT_TRUE(client->close());
    EXPECT_FALSE(states.saw(PeloxClient::STATE_CONNECTED));
}

// A client thread held up (here by the panel's lock, which it takes once signed in) is not waited for without
// end: close gives up and the client must be left; once the thread is free, close ends it.
TEST_F(PeloxClientTest, AClientWhoseThreadIsHeldIsNotClosedAfterTheWait)
{
    openClientPanel();
    startService();
    makeClient(false);
    panel->lock();
    connectClient();
    // Signed in, and past its last look at the stop flag: the usage statistics it sends just before it takes the
    // lock have arrived.
    const bool signedIn =
        within5s([&] { return states.saw(PeloxClient::STATE_CONNECTED); }) && service.waitLogs(3, 5000);
    // The wait runs on the test clock: another thread moves it on meanwhile.
    std::atomic<bool> waited{false};
    std::thread ticker([&] {
        while (!waited) {
            if (plat::TestClock::isActive())
                plat::TestClock::advance(500);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool closed = signedIn && client->close();
    waited = true;
    ticker.join();
    panel->unlock();
    ASSERT_TRUE(signedIn);
    EXPECT_FALSE(closed);
    EXPECT_NE(std::string::npos, logText().find("the client thread did not end"));
    EXPECT_TRUE(client->close());
}

// A client whose thread is held (by the panel's lock, as above) is not waited for past the close's wait when its
// owner lets it go: it is logged and left to its thread, and freed by that thread once the lock lets it end.
TEST_F(PeloxClientTest, AClientWhoseThreadIsHeldIsLeftToItsThreadWhichFreesItLater)
{
    std::atomic<bool> gone{false};
    openClientPanel();
    startService();
    makeClient(false, &gone);
    panel->lock();
    connectClient();
    const bool signedIn =
        within5s([&] { return states.saw(PeloxClient::STATE_CONNECTED); }) && service.waitLogs(3, 5000);
    // The close's wait runs on the test clock, which another thread moves on meanwhile.
    plat::TestClock::set(1700000000000LL, 1000000);
    std::atomic<bool> waited{false};
    std::thread ticker([&] {
        while (!waited) {
            plat::TestClock::advance(500);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto before = std::chrono::steady_clock::now();
    if (signedIn)
        PeloxClient::dispose(client);
    const auto took = std::chrono::steady_clock::now() - before;
    waited = true;
    ticker.join();
    plat::TestClock::clear();
    if (signedIn)
        client = nullptr;
    EXPECT_FALSE(gone) << "its thread still runs it";
    panel->unlock();
    ASSERT_TRUE(signedIn);
    EXPECT_LT(took, std::chrono::seconds(4)) << "five seconds of the test clock";
    EXPECT_NE(std::string::npos, logText().find("PeloxClient: the client thread did not end; the client is left to it"));
    EXPECT_TRUE(within5s([&] { return gone.load(); }));
}

TEST_F(PeloxClientTest, ServiceCallsWithoutConnectionEndWithNotSent)
{
    openClientPanel();
    makeClient(false);
    // Never connected: nothing is sent and the request ends.
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"q", MGenericDescriptor::STRING, nullptr);
    Request* r = new Request();
    EXPECT_FALSE(client->sendGenericDataToService(String(u"S"), String(u"m"), String(u"Q"), new MGeneric(d, nullptr, 0),
                                                  r, true));
    ASSERT_TRUE(r->isProcessed());
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, r->status);
    r->release();
}

TEST_F(PeloxClientTest, AuthenticationWithoutSessionEndsWithNotSentAndStateTen)
{
    openClientPanel();
    makeClient(false);
    Request* r = new Request();
    EXPECT_EQ(0, client->sendAuthenticationRequest(true, r));
    ASSERT_TRUE(r->isProcessed());
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, r->status);
    EXPECT_EQ(PeloxClient::STATE_ERROR, client->getState());
    EXPECT_TRUE(states.saw(PeloxClient::STATE_ERROR));
    EXPECT_NE(std::string::npos, logText().find("sendAuthenticationRequest() no session or protocol"));
    r->release();
}

TEST_F(PeloxClientTest, ASecondAuthenticationWhileOnePendsSendsNothing)
{
    openClientPanel();
    startService();
    service.silentAuthentication = true;
    makeClient(false);
    connectClient();
    ASSERT_TRUE(service.waitCalls(1, 5000));
    EXPECT_EQ(0, client->sendAuthenticationRequest(true, nullptr));
    EXPECT_NE(std::string::npos, logText().find("NOT sending AuthenticationRequest, since there is already one pending."));
    // A caller's request that is not sent ends at once instead of waiting for an answer that never comes.
    Request* second = new Request();
    EXPECT_EQ(0, client->sendAuthenticationRequest(true, second));
    ASSERT_TRUE(second->isProcessed());
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, second->status);
    second->release();
    // The pending one's own request is not ended by asking again with it.
    EXPECT_EQ(0, client->sendAuthenticationRequest(true, connectRequest));
    EXPECT_FALSE(connectRequest->isProcessed());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, service.calls().size());
}

TEST_F(PeloxClientTest, AnEmptyAgentSendsNoAuthentication)
{
    openClientPanel();
    startService();
    client = new PeloxClient(mapPanel, String(), nullptr);
    connectRequest = new Request();
    client->connect(String(u"M"), String(u"S"), String(u"SM"), String(u"A"), nullptr, connectRequest);
    // The connect does not wait for an answer that cannot come.
    ASSERT_TRUE(connectRequest->waitProcessed(5000));
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, connectRequest->status);
    EXPECT_NE(std::string::npos, logText().find("no agent address"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(service.calls().empty());
}

TEST_F(PeloxClientTest, DroppedLogRequestsAreCleanedUp)
{
    openClientPanel();
    startService();
    service.onCall("PeloxAuthenticationService", "log", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    makeClient(false);
    connectClient();
    ASSERT_TRUE(service.waitLogs(3, 5000));
    EXPECT_EQ(3, client->getPendingLogRequests());
    // The service goes away: the session drops the log requests, which the client lets go of.
    peer->closeConnection();
    ASSERT_TRUE(within5s([&] { return client->getPendingLogRequests() == 0; }));
    // The authentication went with them.
    EXPECT_FALSE(client->isConnected());
}

TEST_F(PeloxClientTest, TheMapCommandApiHandsRecordsToTheClientThread)
{
    connectAndOpen();
    // A notifier other than a request hands its record over.
    ListenerSupport api;
    api.setListener(client, true);
    auto envelope = [](int code) {
        MGenericDescriptor* d = new MGenericDescriptor();
        d->addField(u"answerCode", MGenericDescriptor::BYTE, nullptr);
        d->addField(u"empty", MGenericDescriptor::INT, nullptr);
        d->addField(u"componentName", MGenericDescriptor::STRING, nullptr);
        MGeneric* record = new MGeneric(d, nullptr, 0);
        record->setBYTE(0, code);
        record->setSTRING(2, u"PUSHTARGET");
        return reinterpret_cast<MWORD>(record);
    };
    api.notifyListeners(0, envelope(13), 0, 0, 0, 0);
    ASSERT_TRUE(within5s([&] { return pushTarget()->count() == 1; }));
    EXPECT_EQ(u"PeloxClient", pushTarget()->at(0).thread);
    // Kept statuses other than 13 are unknown here; they are no authentication answers.
    api.notifyListeners(0, envelope(1), 0, 0, 0, 0);
    api.notifyListeners(0, envelope(-2), 0, 0, 0, 0);
    ASSERT_TRUE(within5s([&] { return client->getAnswerCount() == 3; }));
    EXPECT_EQ(1u, logCount("unknown Answer received : 1\n"));
    EXPECT_EQ(1u, logCount("unknown Answer received : 254"));
    EXPECT_EQ(1u, pushTarget()->count());
    EXPECT_EQ(PeloxClient::STATE_CONNECTED, client->getState());
    api.setListener(client, false);
}


TEST_F(PeloxClientTest, CallsStillQueuedWhenTheClientGoesKeepTheirDescriptors)
{
    connectAndOpen();
    const size_t before = fillTheConnection();
    client->sendAuthenticationRequest(true, nullptr);
    EXPECT_GT(client->getCachedWrappers(), 0);
    PeloxClient::dispose(client);
    client = nullptr;
    // The writer goes on with the calls after the client went.
    peer->resumeReading();
    ASSERT_TRUE(service.waitCalls(before + QUEUED_CALLS + 1, DRAIN_MS));
    EXPECT_TRUE(service.calls().back().authentication);
}

TEST_F(PeloxClientTest, QueuedCallsOutliveTheDescriptorsTheirSenderBuiltThemOn)
{
    connectAndOpen();
    // A sender's descriptor, shared by its records and their nested records as the service call components share
    // theirs: a position and a record array.
    const ServiceRequestHandler::FieldEntry table[] = {
        {u"Point", MGenericDescriptor::MGENERIC, u"LatLongCoordinate", nullptr},
        {u"Pairs", MGenericDescriptor::MGENERIC_ARR, u"KeyValuePair", nullptr},
    };
    MGenericDescriptor* sender = ServiceRequestHandler::buildDescriptor(table, 2);
    const size_t before = fillTheConnection();
    for (bool cached : {false, true}) {
        MGeneric* record = new MGeneric(sender, nullptr, MGeneric::SHARED_DESCRIPTOR);
        record->setMGENERIC(0, ServiceRequestHandler::makeLatLongCoordinate(sender->getSubDescriptor(0), 8.5, 1.0));
        const MCHAR* const pairs[] = {u"k", u"v"};
        Vector* kv = ServiceRequestHandler::makePairs(sender->getSubDescriptor(1), pairs, 1);
        record->setARRMGENERIC(static_cast<MGeneric*>(kv->elementAt(0)), 1, 0);
        kv->removeAllElements(false);
        delete kv;
        ASSERT_TRUE(client->sendGenericDataToService(String(u"PeloxTest"), String(u"nested"),
                                                     String(u"NestedRequest"), record, nullptr, cached));
    }
    // The sender goes while its calls wait in the writer.
    delete sender;
    peer->resumeReading();
    ASSERT_TRUE(service.waitCalls(before + QUEUED_CALLS + 2, DRAIN_MS));
    const std::vector<mapservice::GenericCall> calls = service.calls();
    for (size_t i = calls.size() - 2; i < calls.size(); ++i) {
        const vorlinkpeer::Value* request = calls[i].request();
        ASSERT_NE(nullptr, request);
        const vorlinkpeer::Value* point = request->field("Point");
        ASSERT_NE(nullptr, point);
        const vorlinkpeer::Value* coordinate = point->field("Coordinate");
        ASSERT_NE(nullptr, coordinate);
        ASSERT_NE(nullptr, coordinate->field("Longitude"));
        EXPECT_EQ(510.0, std::stod(coordinate->field("Longitude")->text));
        ASSERT_NE(nullptr, request->field("Pairs"));
        ASSERT_EQ(1u, request->field("Pairs")->elements.size());
        EXPECT_EQ("v", request->field("Pairs")->elements[0].fields.at(1).text);
    }
}

TEST_F(PeloxClientTest, APlainCallEndsOnceWithItsAnswer)
{
    connectAndOpen();
    service.onCall("PeloxTest", "echo", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.response = ar::record(u"response", {ar::intField(u"Value", 7)});
        return r;
    });
    // Counts the completions of the caller's request and keeps the last result.
    struct Ends : Listener {
        int notification(ListenerSupport*, MWORD, MWORD, MWORD result, MWORD, MWORD, MWORD) override
        {
            count += 1;
            last = reinterpret_cast<Object*>(result);
            return 0;
        }
        std::atomic<int> count{0};
        std::atomic<Object*> last{nullptr};
    } ends;
    Request* call = new Request();
    call->setListener(&ends, true);
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"n", MGenericDescriptor::INT, nullptr);
    MGeneric* record = new MGeneric(d, nullptr, 0);
    record->setINT(0, 1);
    ASSERT_TRUE(client->sendGenericDataToService(String(u"PeloxTest"), String(u"echo"), String(u"EchoRequest"),
                                                 record, call, false));
    ASSERT_TRUE(call->waitProcessed(5000));
    ASSERT_TRUE(within5s([&] { return ends.count.load() == 1; }));
    Object* answer = call->result;
    ASSERT_NE(nullptr, dynamic_cast<VLKNamedRecord*>(answer));
    // The session that closes no longer holds the answered call.
    mapPanel->sessionHolder->close();
    EXPECT_EQ(1, ends.count.load());
    EXPECT_EQ(answer, ends.last.load());
    EXPECT_EQ(answer, call->result);
    EXPECT_EQ(0, call->status);
    call->setListener(&ends, false);
    delete call->result;
    call->result = nullptr;
    call->release();
}

// Counts the ends of a caller's request; the first one may close the session, where a caller that waited for the
// request goes on.
class CallEnds : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD status, MWORD, MWORD) override
    {
        statuses.push_back(static_cast<int>(status));
        count += 1;
        if (closeOnFirst && count.load() == 1)
            closeOnFirst->stop();
        return 0;
    }
    Session* closeOnFirst = nullptr;
    // Written on the ending threads, read once the session has stopped.
    std::vector<int> statuses;
    std::atomic<int> count{0};
};

// An echo record to send.
MGeneric* echoRecord()
{
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"n", MGenericDescriptor::INT, nullptr);
    MGeneric* record = new MGeneric(d, nullptr, 0);
    record->setINT(0, 1);
    return record;
}

TEST_F(PeloxClientTest, AnAnsweredCallHasLeftTheSessionOnceItsCallerHearsOfIt)
{
    connectAndOpen();
    service.onCall("PeloxTest", "echo", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.response = ar::record(u"response", {ar::intField(u"Value", 7)});
        return r;
    });
    Session* session = mapPanel->sessionHolder->getSession();
    CallEnds ends;
    ends.closeOnFirst = session;
    // The answer waits until the caller listens; the caller's listener, added last, hears of the end first.
    peer->stopReading();
    Request* call = new Request();
    ASSERT_TRUE(client->sendGenericDataToService(String(u"PeloxTest"), String(u"echo"), String(u"EchoRequest"),
                                                 echoRecord(), call, false));
    call->setListener(&ends, true);
    peer->resumeReading();
    ASSERT_TRUE(call->waitProcessed(5000));
    // Once the holder has closed the session, its dispatch thread is done.
    mapPanel->sessionHolder->close();
    EXPECT_EQ(std::vector<int>{0}, ends.statuses);
    EXPECT_EQ(0, call->status);
    EXPECT_NE(nullptr, dynamic_cast<VLKNamedRecord*>(call->result));
    call->setListener(&ends, false);
    delete dynamic_cast<VLKNamedRecord*>(call->result);
    call->result = nullptr;
    call->release();
}

// A log call answered while the client closes: close has taken it out of the client's list and waits for the
// protocol lock when the answer comes. The answer record is the client's to free all the same.
TEST_F(PeloxClientTest, ALogAnswerThatComesWhileTheClientClosesIsFreed)
{
    connectAndOpen();
    ASSERT_TRUE(service.waitLogs(3, 5000));
    ASSERT_TRUE(within5s([&] { return client->getPendingLogRequests() == 0; }));
    service.onCall("PeloxTest", "echo", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.response = ar::record(u"response", {ar::intField(u"Value", 7)});
        return r;
    });
    client->stopThread(true);
    // The log call and, after it, a call of the test's own wait unread until close waits for the lock.
    peer->stopReading();
    client->sendLogRequest(String(u"probe"), nullptr);
    ASSERT_EQ(1, client->getPendingLogRequests());
    Request* echo = new Request();
    ASSERT_TRUE(client->sendGenericDataToService(String(u"PeloxTest"), String(u"echo"), String(u"EchoRequest"),
                                                 echoRecord(), echo, false));
    SessionHolder* holder = mapPanel->sessionHolder;
    holder->lock.lock();
    std::atomic<uint32_t> tid{0};
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        tid = Thread::currentThreadID();
        closed = client->close();
    });
    const bool waiting = within5s([&] { return tid.load() != 0 && blockedOnALock(tid.load()); });
    peer->resumeReading();
    // Answered in order: once the echo has its answer, the log call's answer has been delivered.
    const bool answered = echo->waitProcessed(5000);
    holder->lock.unlock();
    closer.join();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(closed);
    EXPECT_EQ(0, client->getPendingLogRequests());
    delete dynamic_cast<VLKNamedRecord*>(echo->result);
    echo->result = nullptr;
    echo->release();
}

TEST_F(PeloxClientTest, AKeptStatusLeavesTheCallWaitingForMoreUntilTheSessionEnds)
{
    connectAndOpen();
    service.onCall("PeloxTest", "later", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    const size_t before = service.calls().size();
    CallEnds ends;
    Request* call = new Request();
    call->setListener(&ends, true);
    ASSERT_TRUE(client->sendGenericDataToService(String(u"PeloxTest"), String(u"later"), String(u"LaterRequest"),
                                                 echoRecord(), call, false));
    ASSERT_TRUE(service.waitCalls(before + 1, 5000));
    Session* session = mapPanel->sessionHolder->getSession();
    const int waiting = session->getPendingCount();
    // A first answer with the kept status, as the protocol hands it on: more answers are to come.
    VLKNamedRecord* first = new VLKNamedRecord(String(u"first"), new MGenericDescriptor(), true);
    Request* kept = session->completeRequest(call->getId(), first, Session::STATUS_KEEP, true, true);
    ASSERT_EQ(call, kept);
    kept->release();
    EXPECT_EQ(waiting, session->getPendingCount());
    // Still waiting, the call ends once more with the session.
    mapPanel->sessionHolder->close();
    EXPECT_EQ((std::vector<int>{Session::STATUS_KEEP, Session::STATE_STOPPED}), ends.statuses);
    call->setListener(&ends, false);
    delete first;
    call->release();
}

} // namespace
