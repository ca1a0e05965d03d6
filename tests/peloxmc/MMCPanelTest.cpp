// test-labels: threads
// The client's main map panel against the scripted map service: connecting, one reconnection per lost session,
// the skin events, the last view kept across a restart, the terms counter, the memory marks of the map data, the
// position update interval and the data counter made from the skin.
#include "peloxmc/MMCPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "maplet/PMapDataController.h"
#include "mtiles/30/TilesComponent.h"
#include "mwtmaplet/Scalebar.h"
#include "maplet/SessionHolder.h"
#include "mbase/System.h"
#include "mutil/Request.h"
#include "pelox/PeloxClient.h"
#include "pelox/StatusPainter.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/ForwardTarget.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MMCConnectionStatePanel.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMemoryMeter.h"
#include "peloxmc/MMCRemoteSendMessage.h"
#include "peloxmc/MMCRemoteYesNoDialog.h"
#include "peloxmc/MMCSendMessageDlg.h"
#include "peloxmc/MMCSessionObserver.h"
#include "peloxmc/MultilineMapMarker.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/SettingZundDlg.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "peloxmc/UIProximitySearch.h"
#include "peloxmc/UIRouteRequest.h"
#include "peloxmc/UIRequestCommand.h"
#include "platform/os/Clock.h"
#include "support/TestClockDriver.h"
#include "support/ThreadGate.h"
#include "protocol/Session.h"
#include "peloxmc/MMCTestPanel.h"
#include "peloxmc/ServedPanelFixture.h"

using mmcpaneltest::TestPanel;

namespace {

// A data connection in a fixed state.
class FixedConnection : public ConnectionCommand {
public:
    explicit FixedConnection(int state) : state(state) {}
    int getConnectionState() override { return state; }
    void start(Request* request, bool) override { request->setProcessed(state == 1 ? 1 : -1, nullptr); }
    void stateChanged(int s) override { state = s; }
    int state;
};

// A stored map's data controller whose marks the test reads.
class MarksController : public PMapDataController {
public:
    MarksController() : PMapDataController(nullptr, nullptr, 1048576, 524288, 0, 5242880, 2621440, 524288) {}
    int64_t high() { return highMark; }
    int64_t low() { return lowMark; }
};

class MMCPanelTest : public ServedPanelFixture<TestPanel> {
protected:
    bool lastViewExists() { return std::ifstream(root.file("user/LastView")).good(); }
    bool connected()
    {
        PeloxClient* client = panel_()->getClient();
        return client && client->getState() == PeloxClient::STATE_CONNECTED && !panel_()->isBusy();
    }
    // Connects through the panel's connect event, answering its question.
    void connectPanel()
    {
        mapPanel->handleSkinEvent(MMCPanel::EVENT_CONNECT, nullptr, 0, 0, false, nullptr, nullptr);
        EXPECT_TRUE(panel_()->isBusy());
        if (panel_()->isOpen(u"CONNECT")) {
            ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_YES"));
        }
        ASSERT_TRUE(pumpUntil([&] { return connected(); }));
    }
    // What the panel went through, for a failure's message.
    std::string describe()
    {
        std::string out = "boxes:";
        for (const std::u16string& b : panel_()->boxes())
            out += " " + std::string(b.begin(), b.end());
        PeloxClient* client = panel_()->getClient();
        Session* session = mapPanel->sessionHolder->getSession();
        out += "; busy " + std::to_string(panel_()->isBusy()) + "; client state " +
               std::to_string(client ? client->getState() : -100) + "; session state " +
               std::to_string(session ? session->getState() : -100) + "; log:\n" + logText();
        return out;
    }
    int count(const char16_t* key)
    {
        int n = 0;
        for (const std::u16string& b : panel_()->boxes())
            n += b == key;
        return n;
    }
};

TEST_F(MMCPanelTest, ConnectEventConnectsTheClientAndOpensTheMap)
{
    start();
    connectPanel();
    EXPECT_EQ(1, service.openCount());
    EXPECT_TRUE(panel_()->isOnline());
    ASSERT_TRUE(pumpUntil([&] { return mapPanel->maplet->canvas->getMapEntry(0) != nullptr; }));
}

TEST_F(MMCPanelTest, LostSessionIsReconnectedOnce)
{
    start();
    connectPanel();
    const int asked = count(u"CONNECT");
    peers.back()->closeConnection();
    servePeer();
    // One question for the one lost session; the reconnection it starts connects the same client again.
    ASSERT_TRUE(pumpUntil([&] { return panel_()->isOpen(u"CONNECT"); }));
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_YES"));
    ASSERT_TRUE(pumpUntil([&] { return connected() && service.openCount() == 2; })) << describe();
    EXPECT_EQ(asked + 1, count(u"CONNECT"));
    EXPECT_EQ(Session::STATE_OK, mapPanel->sessionHolder->getSession()->getState());
}

// The reconnection after a lost session is declined: the map goes on offline, its data asked for as before (from
// the device), not held back for an attachment that will not come.
TEST_F(MMCPanelTest, DeclinedReconnectionLeavesTheMapsDataRequestsGoing)
{
    start();
    connectPanel();
    ASSERT_TRUE(pumpUntil([&] { return mapPanel->maplet->canvas->getMapEntry(0) != nullptr; }));
    MapDataController* controller =
        dynamic_cast<MapDataController*>(mapPanel->maplet->canvas->getMapEntry(0)->controller);
    ASSERT_NE(nullptr, controller);
    const int mode = controller->getMode();
    peers.back()->closeConnection();
    ASSERT_TRUE(pumpUntil([&] { return panel_()->isOpen(u"CONNECT"); }));
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_NO"));
    pump();
    EXPECT_FALSE(panel_()->isOnline());
    EXPECT_EQ(mode, controller->getMode()) << describe();
}

TEST_F(MMCPanelTest, ReconnectIsLeftOutWhenItCannotHelp)
{
    struct Row {
        const char* name;
        bool busy;
        bool offline;
        int connectionState;
    };
    const Row rows[] = {{"busy", true, false, 1},
                        {"offline", false, true, 1},
                        {"no data connection", false, false, 0},
                        {"allowed", false, false, 1}};
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FixedConnection connection(row.connectionState);
        panel_()->setConnectionCommand(&connection);
        panel_()->setOffline(row.offline);
        if (row.busy)
            mapPanel->handleSkinEvent(MMCPanel::EVENT_CONNECT, nullptr, 0, 0, false, nullptr, nullptr);
        const size_t before = panel_()->boxes().size();
        const int live = UIRequestCommand::liveCount();
        mapPanel->handleSkinEvent(MMCPanel::EVENT_RECONNECT, nullptr, 0, 0, false, nullptr, nullptr);
        const bool started = UIRequestCommand::liveCount() > live || panel_()->boxes().size() > before;
        EXPECT_EQ(!row.busy && !row.offline && row.connectionState != 0, started);
        // Whatever was started is declined, so the next row starts idle.
        while (panel_()->isOpen(u"CONNECT"))
            panel_()->press(u"CONNECT", u"BTN_NO");
        for (const char16_t* key : {u"NO_PMAP", u"CONN_FORCEONLINE"})
            while (panel_()->isOpen(key))
                panel_()->press(key, u"BTN_CANCEL");
        pump();
        panel_()->showUpdateInfo(true);
        panel_()->setConnectionCommand(nullptr);
    }
}

// A data connection that is up. The first thread that asks for its state is held there until released.
class HeldConnection : public ConnectionCommand {
public:
    int getConnectionState() override
    {
        gate.holdFirst(std::chrono::seconds(5));
        return 1;
    }
    void start(Request* request, bool) override { request->setProcessed(1, nullptr); }
    void stateChanged(int) override {}
    bool waitArrived() { return gate.waitArrived(); }
    void release() { gate.open(); }

private:
    ThreadGate gate;
};

// A connect command on a session's thread asks for a reconnection while the UI thread runs the one that a lost
// session posted: one reconnection starts, and the panel's leaving still finds its command.
TEST_F(MMCPanelTest, TwoReconnectionsAtOnceStartOneCommand)
{
    start();
    HeldConnection connection;
    panel_()->setConnectionCommand(&connection);
    const int live = UIRequestCommand::liveCount();
    const int asked = count(u"CONNECT");
    std::thread session([&] { panel_()->reconnect(); });
    const bool held = connection.waitArrived();
    mapPanel->handleSkinEvent(MMCPanel::EVENT_RECONNECT, nullptr, 0, 0, false, nullptr, nullptr);
    connection.release();
    session.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(live + 1, UIRequestCommand::liveCount());
    EXPECT_EQ(asked + 1, count(u"CONNECT"));
    mapPanel->leaveThreads();
    EXPECT_EQ(live, UIRequestCommand::liveCount());
    panel_()->setConnectionCommand(nullptr);
}

// A data connection that is down and leaves every attempt unanswered until the test answers them.
class SilentConnection : public ConnectionCommand {
public:
    ~SilentConnection() override
    {
        for (Request* r : attempts)
            r->release();
    }
    int getConnectionState() override { return -2; }
    void start(Request* request, bool) override
    {
        request->addRef();
        attempts.push_back(request);
    }
    void stateChanged(int) override {}
    // The data connection comes up: every attempt is answered.
    void answerAll()
    {
        for (Request* r : attempts)
            r->setProcessed(STATE_CONNECTED, nullptr);
    }
    std::vector<Request*> attempts;
};

// A second start of a connection, by its skin event, while the one opened before still waits for the data
// connection.
struct SecondStartRow {
    const char* name;
    int event;
};

class SecondConnectionTest : public MMCPanelTest, public ::testing::WithParamInterface<SecondStartRow> {};

// Both connect commands are under way when the panel leaves its threads: it ends both, not only the one started last,
// so that none is left to report to the panel once the data connection answers.
TEST_P(SecondConnectionTest, LeavingEndsTheEarlierConnectionToo)
{
    start();
    connectPanel();
    // The command that connected goes once its last step is over.
    ASSERT_TRUE(pumpUntil([] { return UIRequestCommand::liveCount() == 0; }));
    SilentConnection connection;
    panel_()->setConnectionCommand(&connection);
    mapPanel->handleSkinEvent(MMCPanel::EVENT_OPEN_CONNECTION, nullptr, 0, 0, false, nullptr, nullptr);
    ASSERT_EQ(1u, connection.attempts.size()) << "the first waits for the data connection";
    mapPanel->handleSkinEvent(GetParam().event, nullptr, 0, 0, false, nullptr, nullptr);
    ASSERT_EQ(2, UIRequestCommand::liveCount());
    mapPanel->leaveThreads();
    EXPECT_EQ(0, UIRequestCommand::liveCount());
    connection.answerAll();
    EXPECT_EQ(0, UIRequestCommand::liveCount());
    panel_()->setConnectionCommand(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Starts, SecondConnectionTest,
                         ::testing::Values(SecondStartRow{"connect", MMCPanel::EVENT_CONNECT},
                                           SecondStartRow{"open_connection", MMCPanel::EVENT_OPEN_CONNECTION}),
                         [](const ::testing::TestParamInfo<SecondStartRow>& info) { return info.param.name; });

} // namespace

namespace {

// The view moved while the reconnection is under way: nothing is asked for on the new session before the map is
// attached there (the service's answer for a map the session does not know ends the session).
TEST_F(MMCPanelTest, ViewMovedDuringTheReconnectionAsksNothingBeforeTheMapIsAttached)
{
    start();
    connectPanel();
    ASSERT_TRUE(pumpUntil([&] { return mapPanel->maplet->canvas->getMapEntry(0) != nullptr; }));
    // The first session's areas counted before the count is taken below.
    ASSERT_TRUE(service.waitAreas(1, 5000));
    pump();
    service.holdDescriptions(true);
    peers.back()->closeConnection();
    servePeer();
    ASSERT_TRUE(pumpUntil([&] { return panel_()->isOpen(u"CONNECT"); }));
    const size_t asked = service.areas().size();
    // Answered, the question opens the new session at once; the client's connection and the map's attachment
    // follow on its answers.
    ASSERT_TRUE(panel_()->press(u"CONNECT", u"BTN_YES"));
    Session* second = mapPanel->sessionHolder->getSession();
    ASSERT_NE(nullptr, second);
    // Another quarter of the map, closer: none of it was asked for before.
    MapTransform* view = canvas()->getMapView();
    view->setCenter(view->centerX > 2048 ? 1000 : 3000, view->centerY > 2048 ? 1000 : 3000);
    view->zoomBy(50);
    const int64_t before = canvas()->getDrawCount();
    canvas()->setMapView(view, nullptr, nullptr);
    ASSERT_TRUE(waitDrawn(before));
    ASSERT_TRUE(pumpUntil([&] { return service.openCount() == 2; })) << describe();
    EXPECT_EQ(asked, service.areas().size()) << "areas asked before the map was attached";
    service.answerHeldDescriptions();
    ASSERT_TRUE(pumpUntil([&] { return connected(); })) << describe();
    // Once attached, the moved view is asked for on the new session, which stays usable.
    ASSERT_TRUE(service.waitAreas(asked + 1, 5000));
    pump();
    EXPECT_EQ(second, mapPanel->sessionHolder->getSession());
    EXPECT_EQ(Session::STATE_OK, second->getState()) << describe();
}

} // namespace

namespace {

// The shut-down event saves the view as "LastView" under the last-view name; a panel of the next start finds it.
TEST_F(MMCPanelTest, LastViewIsSavedAtShutdownAndRestoredAtTheNextStart)
{
    start();
    panel_()->lastViewName = String(u"city_test");
    connectPanel();
    ASSERT_TRUE(pumpUntil([&] { return mapPanel->maplet->canvas->getMapEntry(0) != nullptr; }));
    EXPECT_FALSE(lastViewExists());
    mapPanel->handleSkinEvent(MMCPanel::EVENT_SHUTDOWN, nullptr, 0, 0, false, nullptr, nullptr);
    ASSERT_TRUE(lastViewExists());
    MMCBookmarks* saved = panel_()->getLastView();
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ(u"city_test", std::u16string(saved->name.c_str()));
    EXPECT_TRUE(saved->viewLeft != 0.0 || saved->viewRight != 0.0) << "filled from the view";

    TestPanel next;
    next.lastViewName = String(u"city_test");
    next.startAfterSplash();
    MMCBookmarks* restored = next.getLastView();
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(saved->x, restored->x);
    EXPECT_EQ(saved->y, restored->y);
    EXPECT_EQ(saved->viewLeft, restored->viewLeft);
    EXPECT_EQ(saved->viewBottom, restored->viewBottom);
    // Another map's name finds no record.
    TestPanel other;
    other.lastViewName = String(u"harbour_test");
    other.startAfterSplash();
    EXPECT_EQ(nullptr, other.getLastView());
}

TEST_F(MMCPanelTest, FailedConnectionShutsDownAndASuccessfulOneOnlyEndsTheWait)
{
    start();
    panel_()->lastViewName = String(u"city_test");
    connectPanel();
    panel_()->showUpdateInfo(true);
    EXPECT_FALSE(panel_()->isBusy());
    EXPECT_FALSE(lastViewExists()) << "no shut-down";
    panel_()->showUpdateInfo(false);
    EXPECT_FALSE(panel_()->isBusy());
    EXPECT_TRUE(lastViewExists());
}

TEST_F(MMCPanelTest, TermsCounterAllowsTwoStartsBeforeAMapIsOpen)
{
    start();
    EXPECT_TRUE(panel_()->checkTermLog());
    EXPECT_TRUE(panel_()->checkTermLog());
    EXPECT_FALSE(panel_()->checkTermLog());
    connectPanel();
    EXPECT_TRUE(panel_()->checkTermLog()) << "too late once a map is open";
}

// Marks from the parameters win over the skin's; marks set nowhere stay the controller's own.
TEST_F(MMCPanelTest, MemoryMarksComeFromParametersOverTheSkin)
{
    extendSkin("MAPMEM_HIGH=3000000\nMAPDISK_LOW=777\n");
    start();
    struct Row {
        const char* name;
        const char16_t* high;
        int64_t expectedHigh;
    };
    const Row rows[] = {{"skin", nullptr, 3000000}, {"parameter", u"2000000", 2000000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.high)
            setParameter(u"MAPMEM_HIGH", row.high);
        MarksController controller;
        panel_()->applyMemoryLimits(&controller);
        EXPECT_EQ(row.expectedHigh, controller.high());
        EXPECT_EQ(524288, controller.low());
        EXPECT_EQ(777, controller.getDiskLow());
        EXPECT_EQ(5242880, controller.getDiskHigh());
        EXPECT_EQ(524288, controller.getCompactLimit());
    }
}

TEST_F(MMCPanelTest, ViewReportsRunOnlyWithAPositiveUpdateInterval)
{
    struct Row {
        const char* name;
        const char16_t* seconds;
        int interval;
        int reports;
    };
    const Row rows[] = {{"missing", nullptr, -1, 0}, {"zero", u"0", 0, 0}, {"negative", u"-3", -3000, 0},
                        {"two seconds", u"2", 2000, 1},
                        // About 50 days: more milliseconds than an int holds, so the longest interval it holds.
                        {"beyond the millisecond count", u"4294968", 2147483647, 1},
                        {"far below zero", u"-4294968", -2147483647 - 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.seconds)
            setParameter(u"POS_UPDATE_INTERVAL", row.seconds);
        start();
        EXPECT_EQ(row.interval, panel_()->getUpdateInterval());
        fire(static_cast<UITriggerClient*>(mapPanel));
        EXPECT_EQ(row.reports, panel_()->reports);
        closePanel();
    }
}

TEST_F(MMCPanelTest, SkinEnablesTheDataCounterOnTheStatusPainter)
{
    extendSkin("TRAFFICVOLUME_ENABLED=1\nSPAINTER_MODE=MODE_FIXED_POS\n");
    StatusPainter painter;
    start();
    ASSERT_NE(nullptr, panel_()->getTrafficVolumeItem());
    EXPECT_EQ(1, painter.itemCount());
    EXPECT_EQ(StatusPainter::MODE_FIXED_POS, painter.getMode());
    EXPECT_EQ(MMCPanel::TRAFFIC_DISPLAY_TIME, panel_()->getTrafficVolumeItem()->getDisplayTime());
    closePanel();
    EXPECT_EQ(0, painter.itemCount());
}

TEST_F(MMCPanelTest, NoDataCounterWithoutTheSkinKey)
{
    StatusPainter painter;
    start();
    EXPECT_EQ(nullptr, panel_()->getTrafficVolumeItem());
    EXPECT_EQ(0, painter.itemCount());
    closePanel();
}

} // namespace

namespace {

TEST_F(MMCPanelTest, ComponentsAreMadeByName)
{
    struct Row {
        const char16_t* name;
        bool (*isExpected)(Object*);
    };
    const Row rows[] = {
        {u"com.tarnwell.pelox.StatusPainter", [](Object* o) { return dynamic_cast<StatusPainter*>(o) != nullptr; }},
        {u"com.tarnwell.peloxmc.BookmarkManager",
         [](Object* o) { return dynamic_cast<BookmarkManager*>(o) != nullptr; }},
        {u"com.tarnwell.peloxmc.MMCKeyHandler", [](Object* o) { return dynamic_cast<MMCKeyHandler*>(o) != nullptr; }},
        {u"com.tarnwell.peloxmc.MMCMemoryMeter",
         [](Object* o) { return dynamic_cast<MMCMemoryMeter*>(o) != nullptr; }},
        {u"com.tarnwell.peloxmc.MMCConnectionStatePanel",
         [](Object* o) { return dynamic_cast<MMCConnectionStatePanel*>(o) != nullptr; }},
        // The session watch is made as the widget the skin puts in its tree.
        {u"com.tarnwell.peloxmc.MMCSessionObserver",
         [](Object* o) { return dynamic_cast<MMCSessionObserver*>(static_cast<MWTComponent*>(o)) != nullptr; }},
        {u"com.tarnwell.peloxmc.TilesComponent",
         [](Object* o) { return dynamic_cast<TilesComponent*>(o) != nullptr; }},
        // The tracking service's components and dialogs.
        {u"com.tarnwell.peloxmc.MMCRemoteYesNoDialog",
         [](Object* o) { return dynamic_cast<MMCRemoteYesNoDialog*>(static_cast<MWTComponent*>(o)) != nullptr; }},
        {u"com.tarnwell.peloxmc.MMCRemoteSendMessage",
         [](Object* o) { return dynamic_cast<MMCRemoteSendMessage*>(static_cast<MWTComponent*>(o)) != nullptr; }},
        {u"com.tarnwell.peloxmc.MMCSendMessageDlg",
         [](Object* o) { return dynamic_cast<MMCSendMessageDlg*>(static_cast<MWTComponent*>(o)) != nullptr; }},
        {u"com.tarnwell.peloxmc.SettingZundDlg",
         [](Object* o) { return dynamic_cast<SettingZundDlg*>(static_cast<MWTComponent*>(o)) != nullptr; }},
        {u"com.tarnwell.mwtmaplet.Scalebar", [](Object* o) { return dynamic_cast<Scalebar*>(o) != nullptr; }},
        // The info bubble is the client's; the plain marker stays the map widgets'.
        {u"com.tarnwell.mwtmaplet.MultilineMapMarker",
         [](Object* o) { return dynamic_cast<MultilineMapMarker*>(static_cast<MWTComponent*>(o)) != nullptr; }},
        {u"com.tarnwell.mwtmaplet.MapMarker",
         [](Object* o) {
             MWTComponent* widget = static_cast<MWTComponent*>(o);
             return dynamic_cast<MapMarker*>(widget) && !dynamic_cast<MultilineMapMarker*>(widget);
         }},
        {u"com.tarnwell.peloxmc.Unknown", [](Object* o) { return o == nullptr; }},
        {u"com.tarnwell.pelox.BookmarkManager", [](Object* o) { return o == nullptr; }},
        {u"org.example.StatusPainter", [](Object* o) { return o == nullptr; }},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + std::u16string(row.name).size()));
        Object* made = mapPanel->createInstance(String(row.name));
        EXPECT_TRUE(row.isExpected(made));
        delete made;
    }
}

} // namespace

namespace {

TEST_F(MMCPanelTest, SkinFolderFollowsTheSkinParameterAndThePackageIsTheClients)
{
    start();
    EXPECT_EQ(u"skins\\test\\", std::u16string(mapPanel->skinRP->skinFolder.c_str()));
    EXPECT_EQ(u"com.tarnwell.peloxmc", std::u16string(mapPanel->skinRP->defaultPackage.c_str()));
}

} // namespace

namespace {

// The test panel whose long-lived commands are made here, counted per kind; kind 2 has none in this build.
class OwnCommandsPanel : public mmcpaneltest::TestPanel {
public:
    UICommand* createCommand(int kind) override
    {
        if (kind == COMMAND_RT_COMPONENT)
            return nullptr;
        ++made[kind];
        return new UICommand(this);
    }
    int made[COMMAND_KINDS] = {};
};

TEST(MMCPanelCommands, EachKindIsMadeOnceAndOtherKindsAnswerTheLastHandedOut)
{
    OwnCommandsPanel panel;
    EXPECT_EQ(nullptr, panel.getCurrentCommand());
    EXPECT_EQ(nullptr, panel.getCommand(9)) << "nothing handed out yet";

    UICommand* routing = panel.getCommand(MMCPanel::COMMAND_ROUTING);
    ASSERT_NE(nullptr, routing);
    EXPECT_EQ(routing, panel.getCommand(MMCPanel::COMMAND_ROUTING));
    EXPECT_EQ(1, panel.made[MMCPanel::COMMAND_ROUTING]);
    EXPECT_EQ(routing, panel.getCommand(9));
    EXPECT_EQ(routing, panel.getCommand(-1));

    UICommand* bookmark = panel.getCommand(MMCPanel::COMMAND_BOOKMARK);
    EXPECT_NE(routing, bookmark);
    EXPECT_EQ(bookmark, panel.getCurrentCommand());
    EXPECT_EQ(bookmark, panel.getCommand(MMCPanel::COMMAND_KINDS));

    // A kind without its command answers none and leaves the current one.
    EXPECT_EQ(nullptr, panel.getCommand(MMCPanel::COMMAND_RT_COMPONENT));
    EXPECT_EQ(bookmark, panel.getCurrentCommand());
    EXPECT_EQ(routing, panel.getCommand(MMCPanel::COMMAND_ROUTING));
    EXPECT_EQ(1, panel.made[MMCPanel::COMMAND_ROUTING]);
}

} // namespace

namespace {

// A route command that counts the panel's requests to show its route.
class CountingRouteCommand : public UIRouteRequest {
public:
    explicit CountingRouteCommand(CommandPanel* panel) : UIRouteRequest(panel) {}
    void computeRoute() override {}
    void fetchRoute() override {}
    int process(int, MWORD, MWORD, MWORD, MWORD) override { return 0; }
    void display() override { ++displays; }
    int displays = 0;
};

// The test panel with a counting route command; the other kinds are the panel's own.
class OpeningPanel : public mmcpaneltest::TestPanel {
public:
    UICommand* createCommand(int kind) override
    {
        made.push_back(kind);
        if (kind == COMMAND_RT_COMPONENT)
            return route = new CountingRouteCommand(this);
        return TestPanel::createCommand(kind);
    }
    CountingRouteCommand* route = nullptr;
    std::vector<int> made;
};

struct OpenRow {
    const char* name;
    int kind;
    // The dialog asked of the front-end, the message box shown instead, or none.
    const char* dialog;
    const char16_t* box;
    std::vector<int> made;
    int displays;
};

class MMCPanelOpenByKind : public ::testing::TestWithParam<OpenRow> {};

// Kind 0 asks the route command to show its route; 1 to 4 start the proximity search of the kind, which opens its
// input through openProximityInput (the bookmark kind without a bookmark store shows its notice instead); any
// other kind makes no command and opens nothing.
TEST_P(MMCPanelOpenByKind, OpensThePanelOfTheKind)
{
    const OpenRow& row = GetParam();
    OpeningPanel panel;
    panel.openPanelByKind(row.kind);
    EXPECT_EQ(row.made, panel.made);
    EXPECT_EQ(row.displays, panel.route ? panel.route->displays : 0);
    const std::vector<paneltest::PanelCall> dialogs = panel.calls.named("createDlg");
    if (row.dialog) {
        ASSERT_EQ(1u, dialogs.size());
        EXPECT_EQ(row.dialog, dialogs[0].args[1]);
        UIProximitySearch* search = dynamic_cast<UIProximitySearch*>(panel.getCommand(MMCPanel::COMMAND_PROXIMITY));
        ASSERT_NE(nullptr, search);
        EXPECT_EQ(row.kind, search->getKind());
    } else {
        EXPECT_TRUE(dialogs.empty());
    }
    EXPECT_EQ(row.box ? std::vector<std::u16string>{row.box} : std::vector<std::u16string>{}, panel.boxes());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MMCPanelOpenByKind,
    ::testing::Values(OpenRow{"route", 0, nullptr, nullptr, {MMCPanel::COMMAND_RT_COMPONENT}, 1},
                      OpenRow{"neighbourhood", PSInputPanel::KIND_NEIGHBOURHOOD, "PSINPUT", nullptr,
                              {MMCPanel::COMMAND_PROXIMITY}, 0},
                      OpenRow{"city", PSInputPanel::KIND_CITY, "PSINPUT_CITY", nullptr, {MMCPanel::COMMAND_PROXIMITY}, 0},
                      OpenRow{"bookmark", PSInputPanel::KIND_BOOKMARK, nullptr, u"NO_BM_DEFINED",
                              {MMCPanel::COMMAND_PROXIMITY}, 0},
                      OpenRow{"map_window", PSInputPanel::KIND_MAP_WINDOW, "PSINPUT", nullptr,
                              {MMCPanel::COMMAND_PROXIMITY}, 0},
                      OpenRow{"beyond", 5, nullptr, nullptr, {}, 0},
                      OpenRow{"negative", -1, nullptr, nullptr, {}, 0}),
    [](const ::testing::TestParamInfo<OpenRow>& info) { return std::string(info.param.name); });

// The inputs of each kind are asked of the front-end by their skin ids, with the command as their receiver.
TEST(MMCPanelProximityInput, EachKindAsksForItsSkinId)
{
    mmcpaneltest::TestPanel panel;
    UICommand owner(&panel);
    const std::pair<int, const char*> rows[] = {{PSInputPanel::KIND_NEIGHBOURHOOD, "PSINPUT"},
                                                {PSInputPanel::KIND_CITY, "PSINPUT_CITY"},
                                                {PSInputPanel::KIND_BOOKMARK, "PSINPUT_BM"},
                                                {PSInputPanel::KIND_MAP_WINDOW, "PSINPUT"},
                                                {0, "PSINPUT"},
                                                {7, "PSINPUT"}};
    for (const auto& [kind, id] : rows) {
        panel.calls.clear();
        EXPECT_EQ(nullptr, panel.openProximityInput(&owner, kind)) << "the test front-end opens nothing";
        const std::vector<paneltest::PanelCall> dialogs = panel.calls.named("createDlg");
        ASSERT_EQ(1u, dialogs.size()) << kind;
        EXPECT_EQ((std::vector<std::string>{"object", id}), dialogs[0].args) << kind;
    }
}

// A widget that takes values from the panel.
class ForwardedWidget : public MWTComponent, public ForwardTarget {
public:
    void forwarded(MWORD value) override { values.push_back(value); }
    std::vector<MWORD> values;
};

// The value reaches a widget that takes values; any other widget, or none, is left alone.
TEST(MMCPanelForwarding, OnlyAWidgetThatTakesValuesGetsThem)
{
    mmcpaneltest::TestPanel panel;
    ForwardedWidget target;
    MWTComponent plain;
    panel.forwardToDialog(&target, 1);
    panel.forwardToDialog(&target, 42);
    panel.forwardToDialog(&plain, 1);
    panel.forwardToDialog(nullptr, 1);
    EXPECT_EQ((std::vector<MWORD>{1, 42}), target.values);
}

} // namespace

namespace {

// The test panel that holds one chosen thread when it next asks for the root skin panel, until the test lets it go
// (at most 10 s): a completion on that thread is then held inside its command, on its way to the widget tree's lock.
class HoldingPanel : public mmcpaneltest::TestPanel {
public:
    SkinRP* getRootPanel() override
    {
        if (std::this_thread::get_id() == heldThread.load()) {
            heldThread = std::thread::id();
            gate.hold(std::chrono::seconds(10));
        }
        return TestPanel::getRootPanel();
    }
    // The calling thread is held at its next request for the root skin panel.
    void holdThisThread() { heldThread = std::this_thread::get_id(); }
    bool waitHeld() { return gate.waitArrived(); }
    void release() { gate.open(); }

private:
    std::atomic<std::thread::id> heldThread{};
    ThreadGate gate;
};

class MMCPanelKeptCommandTest : public ServedPanelFixture<HoldingPanel> {};

// A completion of the panel's kept address search is held on a service thread while the panel leaves its threads.
// The panel's wait for it runs out (on the platform clock, moved on by the test), yet the command stays whole: the
// completion ends in it once let go, and the command goes after it.
TEST_F(MMCPanelKeptCommandTest, AKeptCommandThatAStuckCompletionHoldsGoesAfterIt)
{
    const char* const gaveUpNote = "UIRequestCommand: a step still runs as the command goes";
    start();
    auto* search = dynamic_cast<UIRequestCommand*>(panel_()->getCommand(MMCPanel::COMMAND_GEOCODING));
    ASSERT_NE(nullptr, search);
    const MUWORD key = search->getKey();
    Request* owned = search->newRequest();
    owned->addRef();
    std::thread completer([this, owned] {
        panel_()->holdThisThread();
        owned->setProcessed(1, nullptr);
    });
    const bool held = panel_()->waitHeld();
    plat::TestClock::set(plat::wallClockMillis(), plat::tickMillis());
    {
        TestClockDriver clock(1000, 5);
        mapPanel->leaveThreads();
    }
    const bool gaveUp = logText().find(gaveUpNote) != std::string::npos;
    const bool liveDuringStep = UIRequestCommand::isLiveKey(key);
    panel_()->release();
    completer.join();
    plat::TestClock::clear();
    const bool gone = pumpUntil([key] { return !UIRequestCommand::isLiveKey(key); });
    ASSERT_TRUE(held);
    EXPECT_TRUE(gaveUp);
    EXPECT_TRUE(liveDuringStep) << "the command went under its completion";
    EXPECT_TRUE(gone);
    EXPECT_EQ(1, owned->getRefCount());
    owned->release();
}

} // namespace
