// test-labels: threads
#include "peloxmc/UIPersistentConnect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/VLKPMap.h"
#include "mbase/System.h"
#include "maplet/Maplet.h"
#include "mutil/Request.h"
#include "pelox/PeloxClient.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/MMCClient.h"
#include "peloxmc/ServedPanelFixture.h"
#include "peloxmc/TestFrontEnd.h"

namespace {

// A main map panel as far as the connect command sees it: the map panel with its boxes recorded, answered by the
// test through press().
class ConnectPanel : public MapletPanel, public CommandPanel, public TestFrontEnd {
public:
    ~ConnectPanel() override { setClient(nullptr); }
    SkinRP* getRootPanel() override { return skinRP; }
    ServiceContext* getServiceContext() override { return nullptr; }
    MWTComponent* showMsgBox(UICommand* owner, const String& key, const String* text) override
    {
        return openBox(owner, key, std::u16string(key.c_str()) + (text ? u":" + std::u16string(text->c_str()) : u""));
    }
    void closeDlg(MWTComponent* dialog, bool) override { closeBox(dialog); }
    MapletPanel* getMapPanel() override { return this; }
    void getConnectSettings(ConnectSettings& out) override
    {
        fillConnectSettings(out);
        out.version[3] = 41;
    }
    int getMapOpenMode() override { return MODE_STORED; }
    bool isOffline() override { return offline; }
    void setOffline(bool flag) override { offline = flag; }
    PeloxClient* getClient() override { return client; }
    // A client's thread ends before it goes.
    void setClient(PeloxClient* newClient) override
    {
        if (client)
            client->stopThread(true);
        PeloxClient::dispose(client);
        client = newClient;
    }
    void clientReady(PeloxClient*) override { readyOffline = true; }
    void sessionOpened(bool ok) override
    {
        std::lock_guard<std::mutex> held(mutex);
        opened.push_back(ok);
    }
    std::vector<bool> openedSoFar()
    {
        std::lock_guard<std::mutex> held(mutex);
        return opened;
    }
    void requestShutdown() override { shutdownAsked = true; }
    void placeCall(const String&) override {}

    std::atomic<bool> offline{false};
    PeloxClient* client = nullptr;
    std::atomic<bool> readyOffline{false};
    std::vector<bool> opened;
    std::atomic<bool> shutdownAsked{false};
};

// A data connection that answers as the test says.
class ScriptedConnection : public ConnectionCommand {
public:
    int getConnectionState() override { return state; }
    void start(Request* request, bool) override
    {
        ++starts;
        if (answer == 1)
            state = 1;
        request->setProcessed(answer, nullptr);
    }
    void stateChanged(int s) override { state = s; }
    int state = -2;
    int answer = 1;
    int starts = 0;
};

class UIPersistentConnectTest : public ServedPanelFixture<ConnectPanel> {
protected:
    void SetUp() override
    {
        ServedPanelFixture::SetUp();
        start();
    }

    // A session connected with the device's map shown, then lost: the service goes away and a new peer waits. The
    // canvas's data requests are held meanwhile: answered before the map is attached to a new session, they would
    // end that session.
    void loseConnectedSession()
    {
        UIPersistentConnect* first = new UIPersistentConnect(panel_(), nullptr, nullptr, nullptr);
        first->connect(true, false, false);
        ASSERT_TRUE(pumpUntil([&] { return panel_()->openedSoFar().size() == 1; }));
        ASSERT_TRUE(mapShown());
        service.holdAreas(true);
        peers.back()->closeConnection();
        servePeer();
    }

    bool mapShown()
    {
        Maplet* maplet = mapPanel->maplet;
        maplet->lock.lock();
        const bool open = maplet->map && maplet->map->infoRead;
        maplet->lock.unlock();
        return open && canvas()->getMapEntry(0) != nullptr;
    }
};

TEST_F(UIPersistentConnectTest, ConnectsOpensTheServersMapAndReportsToTheCaller)
{
    Request* caller = new Request();
    const int live = UIRequestCommand::liveCount();
    UIPersistentConnect* command = new UIPersistentConnect(panel_(), nullptr, nullptr, caller);
    command->connect(true, false, false);
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    EXPECT_EQ(1, caller->status);
    EXPECT_EQ((std::vector<std::u16string>{u"CONNECTING", u"CONN_AGENT", u"OPENMAP"}), panel_()->boxes());
    EXPECT_TRUE(panel_()->open.empty());
    ASSERT_NE(nullptr, dynamic_cast<MMCClient*>(panel_()->client));
    EXPECT_EQ(PeloxClient::STATE_CONNECTED, panel_()->client->getState());
    EXPECT_EQ(2, panel_()->client->version[0]);
    EXPECT_EQ((std::vector<bool>{true}), panel_()->openedSoFar());
    EXPECT_TRUE(mapShown());
    // The map was opened once, by the command: the client's own opening after the authentication is left out.
    EXPECT_EQ(1, service.openCount());
    ASSERT_TRUE(pumpUntil([&] { return UIRequestCommand::liveCount() == live; }));
    caller->release();
}

TEST_F(UIPersistentConnectTest, LostSessionIsConnectedOnceMore)
{
    ASSERT_NO_FATAL_FAILURE(loseConnectedSession());
    // The panel starts one reconnection, which asks first.
    Request* caller = new Request();
    UIPersistentConnect* again = new UIPersistentConnect(panel_(), nullptr, nullptr, caller);
    again->connect(true, true, false);
    ASSERT_TRUE(panel_()->isOpen(u"CONNECT"));
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_YES"));
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    service.holdAreas(false);
    service.answerHeldAreas();
    EXPECT_EQ(1, caller->status);
    // The same client connected again and the device's map was attached to the new session.
    EXPECT_EQ(PeloxClient::STATE_CONNECTED, panel_()->client->getState());
    EXPECT_EQ(2, service.openCount());
    EXPECT_EQ((std::vector<bool>{true, true}), panel_()->openedSoFar());
    EXPECT_TRUE(mapShown());
    caller->release();
}

// The session goes while the device's map is being attached to it: that is no connection. The question comes
// again, the panel hears of no opened session, and the caller hears 0 once the user declines.
TEST_F(UIPersistentConnectTest, SessionLostWhileAttachingTheStoredMapIsNoConnection)
{
    ASSERT_NO_FATAL_FAILURE(loseConnectedSession());
    // The attaching open reaches the service, which leaves it unanswered.
    service.holdDescriptions(true);
    Request* caller = new Request();
    UIPersistentConnect* again = new UIPersistentConnect(panel_(), nullptr, nullptr, caller);
    again->connect(true, true, false);
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_YES"));
    ASSERT_TRUE(pumpUntil([&] { return service.openCount() == 2; }));
    peers.back()->closeConnection();
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed() || panel_()->isOpen(u"CONNECT"); }));
    EXPECT_FALSE(caller->isProcessed());
    EXPECT_TRUE(panel_()->isOpen(u"CONNECT"));
    EXPECT_EQ((std::vector<bool>{true}), panel_()->openedSoFar());
    if (panel_()->isOpen(u"CONNECT"))
        ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_NO"));
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    EXPECT_EQ(0, caller->status);
    service.holdDescriptions(false);
    service.holdAreas(false);
    caller->release();
}

// The session goes while the service's map is being opened for the first time, the command started online or
// after the device was found to hold no map of its own: the question comes again, and the connection the user then
// asks for shows the map, reporting success only with it on the canvas.
struct FirstOpenStart {
    const char* name;
    bool online;
};

class UIPersistentConnectFirstOpenTest : public UIPersistentConnectTest,
                                         public ::testing::WithParamInterface<FirstOpenStart> {};

TEST_P(UIPersistentConnectFirstOpenTest, SessionLostWhileOpeningTheServersMapOpensItOnTheNextConnection)
{
    service.holdDescriptions(true);
    Request* caller = new Request();
    UIPersistentConnect* command = new UIPersistentConnect(panel_(), nullptr, nullptr, caller);
    command->connect(GetParam().online, false, false);
    ASSERT_TRUE(pumpUntil([&] { return service.openCount() == 1; }));
    peers.back()->closeConnection();
    servePeer();
    ASSERT_TRUE(pumpUntil([&] { return panel_()->isOpen(u"CONNECT"); }));
    EXPECT_TRUE(panel_()->openedSoFar().empty());
    service.holdDescriptions(false);
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_YES"));
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed() || panel_()->isOpen(u"CONNECT"); }));
    // A map that cannot be opened again asks once more: the user gives up.
    EXPECT_FALSE(panel_()->isOpen(u"CONNECT"));
    if (panel_()->isOpen(u"CONNECT")) {
        ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_NO"));
        if (panel_()->isOpen(u"NO_PMAP"))
            ASSERT_TRUE(panel_()->press(u"NO_PMAP", u"BTN_EXIT"));
    }
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    EXPECT_EQ(1, caller->status);
    EXPECT_EQ((std::vector<bool>{true}), panel_()->openedSoFar());
    EXPECT_TRUE(mapShown());
    caller->release();
}

INSTANTIATE_TEST_SUITE_P(Starts, UIPersistentConnectFirstOpenTest,
                         ::testing::Values(FirstOpenStart{"Online", true}, FirstOpenStart{"FromTheDevice", false}),
                         [](const ::testing::TestParamInfo<FirstOpenStart>& info) { return info.param.name; });

TEST_F(UIPersistentConnectTest, DecliningWithoutStoredMapShowsNoPmapThenShutsDown)
{
    Request* caller = new Request();
    UIPersistentConnect* command = new UIPersistentConnect(panel_(), nullptr, nullptr, caller);
    command->connect(true, true, false);
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_NO"));
    EXPECT_TRUE(panel_()->offline);
    ASSERT_TRUE(panel_()->isOpen(u"NO_PMAP"));
    ASSERT_TRUE(panel_()->press(u"NO_PMAP", u"BTN_EXIT"));
    EXPECT_TRUE(panel_()->shutdownAsked);
    // The command ended without a connection: the caller hears 0.
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    EXPECT_EQ(0, caller->status);
    caller->release();
}

TEST_F(UIPersistentConnectTest, MustBeOnlineDeclinedTwiceEndsTheProgram)
{
    UIPersistentConnect* command = new UIPersistentConnect(panel_(), nullptr, nullptr, nullptr);
    command->connect(true, true, true);
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_NO"));
    ASSERT_TRUE(panel_()->isOpen(u"CONN_FORCEONLINE"));
    ASSERT_TRUE(panel_()->press(u"CONN_FORCEONLINE", u"BTN_NO"));
    EXPECT_TRUE(panel_()->shutdownAsked);
}

// A data connection that fails asks again ("CONNECT") instead of showing an error; one that is declined ends
// the command with 0.
TEST_F(UIPersistentConnectTest, DataConnectionOutcomes)
{
    struct Row {
        const char* name;
        int answer;
        bool asksAgain;
    };
    for (const Row& row : {Row{"failed", -1, true}, Row{"declined", -3, false}}) {
        SCOPED_TRACE(row.name);
        ScriptedConnection connection;
        connection.answer = row.answer;
        const size_t logged = logText().size();
        Request* caller = new Request();
        UIPersistentConnect* command = new UIPersistentConnect(panel_(), &connection, nullptr, caller);
        command->connect(true, false, false);
        EXPECT_EQ(1, connection.starts);
        EXPECT_EQ(row.asksAgain, panel_()->isOpen(u"CONNECT"));
        const bool loggedFailure =
            logText().find("UIPersistentConnect: session connect failed", logged) != std::string::npos;
        EXPECT_EQ(row.asksAgain, loggedFailure);
        if (row.asksAgain) {
            EXPECT_FALSE(caller->isProcessed());
            ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_NO"));
            ASSERT_TRUE(panel_()->press(u"NO_PMAP", u"BTN_EXIT"));
        }
        ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
        EXPECT_EQ(0, caller->status);
        caller->release();
        pump();
    }
}

// Declined with a map on the device: the client works offline and the caller hears 0.
TEST_F(UIPersistentConnectTest, DeclinedWithStoredMapWorksOffline)
{
    UIPersistentConnect* online = new UIPersistentConnect(panel_(), nullptr, nullptr, nullptr);
    online->connect(true, false, false);
    ASSERT_TRUE(pumpUntil([&] { return panel_()->openedSoFar().size() == 1; }));
    Request* caller = new Request();
    UIPersistentConnect* command = new UIPersistentConnect(panel_(), nullptr, nullptr, caller);
    command->connect(true, true, false);
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_NO"));
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    EXPECT_EQ(0, caller->status);
    EXPECT_TRUE(panel_()->readyOffline);
    caller->release();
}

// A start with a view rectangle shows it once the map is open: raster (1024, 1024) to (2048, 2048) of the served
// map, given in world units.
TEST_F(UIPersistentConnectTest, FirstViewFollowsTheGivenRectangle)
{
    const UIPersistentConnect::ViewRect rect{600.0 + 1.024, 3000.0 + 3.072, 600.0 + 2.048, 3000.0 + 2.048};
    Request* caller = new Request();
    UIPersistentConnect* command = new UIPersistentConnect(panel_(), nullptr, &rect, caller);
    command->connect(true, false, false);
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    const Point c = centre();
    EXPECT_NEAR(1536, c.x, 2);
    EXPECT_NEAR(1536, c.y, 2);
    caller->release();
}

// A service that ended the account's session for inactivity: the box shows its text, and its answer shuts down.
TEST_F(UIPersistentConnectTest, InactivityShowsTheServicesTextThenShutsDown)
{
    service.authentication.status = -2;
    service.authentication.mapName = u"inactive since May";
    Request* caller = new Request();
    UIPersistentConnect* command = new UIPersistentConnect(panel_(), nullptr, nullptr, caller);
    command->connect(true, false, false);
    ASSERT_TRUE(pumpUntil([&] { return panel_()->isOpen(u"INACTIVITY"); }));
    EXPECT_EQ(u"INACTIVITY:inactive since May", panel_()->boxes().back());
    ASSERT_TRUE(panel_()->press(u"INACTIVITY", u"BTN_OK"));
    EXPECT_TRUE(panel_()->shutdownAsked);
    ASSERT_TRUE(pumpUntil([&] { return caller->isProcessed(); }));
    EXPECT_EQ(0, caller->status);
    caller->release();
}

// The client's step after the authentication is never an assertion on what the peer sent: called while the
// client is not connected, it logs and does nothing.
TEST_F(UIPersistentConnectTest, ClientNotConnectedLogsInsteadOfEnding)
{
    MMCClient client(mapPanel, String(u"http://agent"), nullptr);
    client.onConnected();
    EXPECT_NE(std::string::npos, logText().find("not connected"));
    EXPECT_EQ(PeloxClient::STATE_NEW, client.getState());
}

} // namespace
