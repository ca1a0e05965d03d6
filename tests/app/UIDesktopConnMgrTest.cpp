// test-labels: threads
// The product's connection command against a loopback map server: the port the session takes from the server's
// first answer, the watchdog that ends a probe the server leaves hanging, a completed connection that further
// "connected" notices leave alone, and a command deleted while its probe runs.
#include "app/UIDesktopConnMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/PeloxMCApplication.h"
#include "app/TimerTaskClient.h"
#include "mnet/MNET.h"
#include "mutil/Request.h"
#include "peloxmc/CommandPanelFixture.h"
#include "peloxmc/ConnectionPanel.h"
#include "platform/phone/ConnectionManager.h"
#include "support/LoopbackPeer.h"

namespace {

constexpr uint32_t STATUS_CONNECTED = 0x10;
constexpr uint32_t STATUS_FAILED = 0x21;

// The panel face that also hears of the connection's states.
class ConnectionRecorder : public commandtest::RecordingPanel, public ConnectionPanel {
public:
    using RecordingPanel::RecordingPanel;
    void updateToolbarState(int state, int) override { toolbar.push_back(state); }
    void reconnect() override { ++reconnects; }
    void closeSession() override {}
    void requestShutdown() override {}
    bool isOnline() override { return false; }
    ConnectionCommand* getConnectionCommand() override { return nullptr; }

    std::vector<int> toolbar;
    int reconnects = 0;
};

// Waits (bounded) until done answers true.
template <class Done>
bool within(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A map server that sends its first bytes, then keeps the connection until the client lets it go (at most 5 s);
// without bytes it ends the connection at once.
LoopbackPeer::Handler answering(const std::string& bytes)
{
    return [bytes](int fd) {
        if (bytes.empty())
            return;
        LoopbackPeer::writeAll(fd, bytes);
        LoopbackPeer::readAll(fd);
    };
}

class UIDesktopConnMgrTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        plat::ConnectionScript::reset();
        client = new PeloxMCApplication;
        openAppWith(client);
        // The test moves the timer tasks on itself.
        client->getTrigger()->registerClient(&client->timerTasks, false);
        client->host = String(u"127.0.0.1");
        client->port = 0;
        face = new ConnectionRecorder(panel);
        command = new UIDesktopConnMgr(face, face, String(u"http://127.0.0.1"));
    }
    void TearDown() override
    {
        delete command;
        pump();
        delete face;
        if (caller) {
            EXPECT_TRUE(caller->isProcessed());
            caller->release();
        }
        plat::ConnectionScript::reset();
        SkinAppRuntimeTest::TearDown();
    }
    void startPackages() override
    {
        SkinAppRuntimeTest::startPackages();
        MNET::init();
    }
    void stopPackages() override
    {
        MNET::deinit();
        SkinAppRuntimeTest::stopPackages();
    }
    Request* newCaller()
    {
        if (caller)
            caller->release();
        caller = new Request();
        return caller;
    }
    // The phone reports a status; the frame's notification polls it; the UI thread takes its turn.
    void status(uint32_t s)
    {
        plat::ConnectionScript::setStatus(s);
        command->pollConnectionState();
        pump();
    }
    // Asks for the connection, which comes up at once: the probe of port starts.
    void connect(int port)
    {
        command->setProbePort(port);
        command->start(newCaller(), true);
        status(STATUS_CONNECTED);
    }
    // Runs the UI thread until the probe's outcome has completed the connection (bounded).
    bool completed()
    {
        return within([&] {
            pump();
            return command->getProbeState() == UIDesktopConnMgr::PROBE_COMPLETED;
        });
    }
    // One tick of the application's timer tasks, then the UI thread's turn.
    void tick()
    {
        client->timerTasks.onTrigger();
        pump();
    }

    PeloxMCApplication* client = nullptr;
    ConnectionRecorder* face = nullptr;
    UIDesktopConnMgr* command = nullptr;
    Request* caller = nullptr;
};

TEST_F(UIDesktopConnMgrTest, TheServersFirstAnswerChoosesTheSessionsPort)
{
    struct Row {
        const char* name;
        std::string answer;
        // The session stays on the probed port; otherwise it goes to 80.
        bool kept;
        const char* logged;
    };
    const Row rows[] = {
        {"the protocol's magic", std::string("\x7F\xEB", 2), true, "res=2    {127, 235}"},
        {"the magic and more", std::string("\x7F\xEB\x01\x02\x03", 5), true, "res=4    {127, 235}"},
        {"two other bytes", "HT", false, "res=2    {72, 84}"},
        {"the magic's bytes swapped", std::string("\xEB\x7F", 2), false, "res=2    {235, 127}"},
        {"a single byte", std::string("\x7F", 1), true, "res=1    {127, 0}"},
        {"closed before any byte", "", false, "res=0    {0, 0}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackPeer server(answering(row.answer));
        connect(server.port());
        ASSERT_TRUE(completed());
        EXPECT_EQ(row.kept ? server.port() : 80, client->port);
        EXPECT_EQ(1, server.accepted());
        EXPECT_TRUE(caller->isProcessed());
        EXPECT_EQ(1, caller->status);
        EXPECT_NE(std::string::npos, logText().find(std::string("from vorlink recv bytes, ") + row.logged));
        const bool switched = logText().find("UIDesktopConnMgr: probe to host on port 26 failed! Try to use http.") !=
                              std::string::npos;
        EXPECT_EQ(!row.kept, switched);
        logSink->reset();
    }
}

TEST_F(UIDesktopConnMgrTest, NobodyListeningSwitchesToHttp)
{
    int closedPort;
    {
        LoopbackPeer gone([](int) {});
        closedPort = gone.port();
    }
    connect(closedPort);
    ASSERT_TRUE(completed());
    EXPECT_EQ(80, client->port);
    EXPECT_EQ(UIDesktopConnMgr::PROBE_FAILED, command->getProbeResult());
    EXPECT_NE(std::string::npos, logText().find("UIDesktopConnMgr: probe to host on port 26 failed! Try to use http."));
}

TEST_F(UIDesktopConnMgrTest, TheWatchdogCutsOffASilentServer)
{
    std::atomic<bool> released{false};
    LoopbackPeer server([&](int) { within([&] { return released.load(); }); });
    connect(server.port());
    ASSERT_TRUE(within([&] { return server.accepted() == 1; }));
    // The watchdog is counted from before the connect: three seconds in half-second ticks, due on the eighth.
    for (int i = 0; i < 7; ++i)
        tick();
    EXPECT_EQ(UIDesktopConnMgr::PROBE_REQUESTED, command->getProbeState());
    EXPECT_FALSE(caller->isProcessed());
    tick();
    ASSERT_TRUE(completed());
    released = true;
    EXPECT_EQ(80, client->port);
    EXPECT_EQ(1, caller->status);
    // The read ends at the close, as the end of the connection or as a failure.
    const std::string log = logText();
    EXPECT_TRUE(log.find("from vorlink recv bytes, res=0") != std::string::npos ||
                log.find("from vorlink recv bytes, res=-1") != std::string::npos);
    EXPECT_NE(std::string::npos, logText().find("UIDesktopConnMgr: probe to host on port 26 failed! Try to use http."));
}

TEST_F(UIDesktopConnMgrTest, ACompletedConnectionIgnoresFurtherConnectedNoticesUntilTheNextStart)
{
    LoopbackPeer server(answering(std::string("\x7F\xEB", 2)));
    connect(server.port());
    ASSERT_TRUE(completed());
    ASSERT_EQ(server.port(), client->port);
    const std::vector<int> heard = face->toolbar;
    client->port = 1234;
    status(STATUS_CONNECTED);
    pump();
    EXPECT_EQ(1234, client->port);
    EXPECT_EQ(heard, face->toolbar);
    EXPECT_EQ(1, server.accepted());
    EXPECT_EQ(UIDesktopConnMgr::PROBE_COMPLETED, command->getProbeState());
    // Other states still reach the connection: the toolbar hears the failure, the panel reconnects.
    status(STATUS_FAILED);
    EXPECT_EQ(-1, face->toolbar.back());
    EXPECT_EQ(1, face->reconnects);
    EXPECT_EQ(1234, client->port);
    // A new start probes again.
    connect(server.port());
    ASSERT_TRUE(completed());
    EXPECT_EQ(2, server.accepted());
    EXPECT_EQ(server.port(), client->port);
}

// The panel deletes its command while a probe may still run: the probe ends with it and reports nothing to it.
TEST_F(UIDesktopConnMgrTest, ACommandDeletedWhileItsProbeRunsEndsTheProbe)
{
    std::atomic<bool> released{false};
    LoopbackPeer server([&](int) { within([&] { return released.load(); }); });
    connect(server.port());
    ASSERT_TRUE(within([&] { return server.accepted() == 1; }));
    delete command;
    command = nullptr;
    released = true;
    pump();
    // The watchdog went with the probe: the timer tasks run nothing of it any more.
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(0, client->port);
    EXPECT_EQ(std::string::npos, logText().find("Try to use http."));
}

} // namespace
