// The client's main frame through the phone's scripted connection manager: the status notification at the window
// the command handed over, and one sent to the frame itself, each reach the connection command's poll through the
// frame's event 1100.
#include "peloxmc/PeloxMCFrame.h"

#include <gtest/gtest.h>

#include "mawt/ComponentPeer.h"
#include "mawt/Panel.h"
#include "mawt/Rectangle.h"
#include "peloxmc/ConnectionPanel.h"
#include "peloxmc/UIConnMgr.h"
#include "platform/phone/ConnectionManager.h"
#include "platform/ui/WindowSystem.h"
#include "CommandPanelFixture.h"

namespace {

// The command, its polls counted.
class CountingConnMgr : public UIConnMgr {
public:
    using UIConnMgr::UIConnMgr;
    void pollConnectionState() override
    {
        ++polls;
        UIConnMgr::pollConnectionState();
    }
    int polls = 0;
};

// The main panel's connection face: its command is the one under test; what it hears is counted.
class ConnectionFace : public commandtest::RecordingPanel, public ConnectionPanel {
public:
    using RecordingPanel::RecordingPanel;
    void updateToolbarState(int, int) override {}
    void reconnect() override { ++reconnects; }
    void closeSession() override { ++sessionsClosed; }
    void requestShutdown() override {}
    bool isOnline() override { return false; }
    ConnectionCommand* getConnectionCommand() override { return command; }

    CountingConnMgr* command = nullptr;
    int reconnects = 0;
    int sessionsClosed = 0;
};

class PeloxMCFrameTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        plat::ConnectionScript::reset();
        openApp();
        face = new ConnectionFace(panel);
        face->command = new CountingConnMgr(face, face, String(u"http://maps.example.test"));
    }
    void TearDown() override
    {
        delete face->command;
        pump();
        delete face;
        plat::ConnectionScript::reset();
        SkinAppRuntimeTest::TearDown();
    }

    ConnectionFace* face = nullptr;
};

TEST_F(PeloxMCFrameTest, EveryNotificationReachesThePollThroughTheFrame)
{
    Rectangle bounds(0, 0, 200, 200);
    // Made before the frame, so that it outlives it.
    Panel component;
    Panel* notified = &component;
    PeloxMCFrame frame(String(u"Ostrel"), &bounds);
    frame.add(notified);
    frame.appComponent = notified;
    frame.mainPanel = face;
    frame.show();
    pump();
    ASSERT_NE(0, notified->getWindowHandle());

    // The connection manager notifies the window it was given, the frame's component, from the connection's
    // establishment on.
    ASSERT_TRUE(face->command->attemptConnect(notified->getWindowHandle()));
    pump();
    const int base = face->command->polls;
    plat::ConnectionScript::setStatus(0x20);
    pump();
    EXPECT_EQ(base + 1, face->command->polls);
    EXPECT_EQ(0, face->command->getConnectionState());
    plat::ConnectionScript::setStatus(0x10);
    pump();
    EXPECT_EQ(base + 2, face->command->polls);
    EXPECT_EQ(1, face->command->getConnectionState());
    EXPECT_EQ(1, face->reconnects);

    // The same message sent to the frame's own window; the toolkit's move-to-bounds message at the component
    // only moves it.
    plat::postMessage(frame.getWindowHandle(), plat::MSG_CONNECTION_STATUS, 0, 0);
    pump();
    EXPECT_EQ(base + 3, face->command->polls);
    plat::postMessage(notified->getWindowHandle(), MSG_MOVE_TO_BOUNDS, 0, 0);
    pump();
    EXPECT_EQ(base + 3, face->command->polls);

    face->command->release(-1);
    frame.dispose();
    pump();
}

} // namespace
