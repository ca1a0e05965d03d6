// The client's main frame: through the phone's scripted connection manager, the status notification at the window
// the command handed over, and one sent to the frame itself, each reach the connection command's poll through the
// frame's event 1100; its other events as the platform delivers them: deactivation and activation (208, 209), the
// display's reset (1101) and the title bar's OK (1102).
#include "peloxmc/PeloxMCFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "mawt/ComponentPeer.h"
#include "mawt/Panel.h"
#include "mawt/Rectangle.h"
#include "mawt/Frame.h"
#include "peloxmc/FramePanel.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/PlatformGlue.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIConnMgr.h"
#include "platform/phone/ConnectionManager.h"
#include "platform/ui/ShellScreen.h"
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

// A dialog of the client's kind, and the command it reports to, which keeps what it heard.
class PlainDialog : public MCDialog {
public:
    void onShow() override {}
};

class HeardCommand : public UICommand {
public:
    using UICommand::UICommand;
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override
    {
        heard.push_back({code, value, dialog});
        return 1;
    }
    struct Heard {
        int code;
        MWORD value;
        MWTComponent* dialog;
    };
    std::vector<Heard> heard;
};

// The main panel's frame face: its command is the one under test; what it hears is counted; its input-bar state and
// open dialog are the test's.
class ConnectionFace : public commandtest::RecordingPanel, public FramePanel {
public:
    using RecordingPanel::RecordingPanel;
    void updateToolbarState(int, int) override {}
    void reconnect() override { ++reconnects; }
    void closeSession() override { ++sessionsClosed; }
    void requestShutdown() override {}
    bool isOnline() override { return false; }
    ConnectionCommand* getConnectionCommand() override { return command; }
    bool getInputBarState() override { return inputBar; }
    MWTComponent* getOpenDialog() override { return openDialog; }

    CountingConnMgr* command = nullptr;
    bool inputBar = true;
    MWTComponent* openDialog = nullptr;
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

// Each event as it arrives from the platform, and what the frame makes of it.
TEST_F(PeloxMCFrameTest, TheFramesEventsFromThePlatform)
{
    Rectangle bounds(0, 0, 480, 640);
    Panel component;
    PlainDialog dialog;
    HeardCommand command(face);
    dialog.ui = &command;
    PeloxMCFrame frame(String(u"Ostrel"), &bounds);
    frame.add(&component);
    frame.appComponent = &component;
    frame.mainPanel = face;
    frame.show();
    Rectangle otherBounds(0, 0, 100, 100);
    Frame other(String(u"Other"), 0, &otherBounds);
    other.show();
    pump();
    // Full screen was set up before (the frame's first call), the shell then left as another program left it.
    ResetPlatformGlue();
    SetFullScreenMode(&frame, false, true);
    const plat::WindowHandle window = frame.getWindowHandle();
    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"209 with the input bar: its button shows, the task bar hides",
         [&] {
             face->inputBar = true;
             plat::shellFullScreen(window, plat::FULLSCREEN_SHOWTASKBAR | plat::FULLSCREEN_HIDESIPBUTTON);
             plat::setForegroundWindow(window);
         },
         [&] {
             EXPECT_TRUE(plat::isSipButtonShown());
             EXPECT_FALSE(plat::isTaskBarShown());
         }},
        {"208 changes nothing",
         [&] { plat::setForegroundWindow(other.getWindowHandle()); },
         [&] {
             EXPECT_TRUE(plat::isSipButtonShown());
             EXPECT_FALSE(plat::isTaskBarShown());
         }},
        {"209 without the input bar: its button hides too",
         [&] {
             face->inputBar = false;
             plat::shellFullScreen(window, plat::FULLSCREEN_SHOWTASKBAR | plat::FULLSCREEN_SHOWSIPBUTTON);
             plat::setForegroundWindow(window);
         },
         [&] {
             EXPECT_FALSE(plat::isSipButtonShown());
             EXPECT_FALSE(plat::isTaskBarShown());
         }},
        {"1101 lays the root out to the client rectangle",
         [&] {
             component.setBounds(0, 0, 200, 100);
             plat::announceDisplayReset();
         },
         [&] {
             Rectangle client;
             frame.getClientBounds(client);
             EXPECT_EQ(client.width, component.width.load());
             EXPECT_EQ(client.height, component.height.load());
             EXPECT_EQ(640, component.height.load());
         }},
        {"1102 without an open dialog reaches only the base handling", [&] { plat::injectTitleBarOk(); },
         [&] { EXPECT_TRUE(command.heard.empty()); }},
        {"1102 closes the open dialog through its command",
         [&] {
             face->openDialog = &dialog;
             plat::injectTitleBarOk();
         },
         [&] {
             ASSERT_EQ(1u, command.heard.size());
             EXPECT_EQ(UICommand::EVENT_NEGATIVE, command.heard[0].code);
             EXPECT_EQ(0, command.heard[0].value);
             EXPECT_EQ(&dialog, command.heard[0].dialog);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        pump();
        row.check();
    }
    other.dispose();
    frame.dispose();
    pump();
    ResetPlatformGlue();
}

} // namespace
