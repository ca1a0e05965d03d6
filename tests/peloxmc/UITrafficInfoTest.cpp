// The online-first command: a kept panel event replayed on the UI thread at once when online, after the connection
// request when offline (dropped when the client stays offline), and never to a widget deleted meanwhile.
#include "peloxmc/UITrafficInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "mutil/Request.h"
#include "peloxmc/ConnectionPanel.h"
#include "peloxmc/PendingCommand.h"
#include "CommandPanelFixture.h"

namespace {

constexpr int REPLAYED = 4711;

class OnlinePanel : public commandtest::RecordingPanel, public ConnectionPanel {
public:
    using RecordingPanel::RecordingPanel;
    void updateToolbarState(int, int) override {}
    void reconnect() override {}
    void closeSession() override {}
    bool isOnline() override { return online; }
    ConnectionCommand* getConnectionCommand() override { return nullptr; }
    // As the map panel does: the commands made for it that run on by themselves are ended when it goes.
    void keepConnectKey(MUWORD key) override { kept.push_back(key); }
    void leave()
    {
        for (MUWORD key : kept)
            UIRequestCommand::deleteLive(key);
        kept.clear();
    }
    bool online = false;
    std::vector<MUWORD> kept;
};

// The connection step stands still until the test completes its request, as the connect command would.
class HeldTrafficInfo : public UITrafficInfo {
public:
    using UITrafficInfo::UITrafficInfo;
    Request* connecting = nullptr;

protected:
    void connect(Request* request) override
    {
        request->addRef();
        connecting = request;
    }
};

class UITrafficInfoTest : public CommandPanelFixture {
protected:
    void SetUp() override
    {
        CommandPanelFixture::SetUp();
        online = new OnlinePanel(panel);
        liveBefore = UIRequestCommand::liveCount();
        panel->lock();
        target = new TestLabel;
        target->block = false;
        String skin(u"side");
        target->initSkin(top, &skin);
        top->addChild(target, -1);
        panel->unlock();
    }
    void TearDown() override
    {
        pump();
        EXPECT_EQ(liveBefore, UIRequestCommand::liveCount());
        panel->lock();
        delete target;
        panel->unlock();
        delete online;
        CommandPanelFixture::TearDown();
    }
    PendingCommand* replayOf(MWTComponent* to) { return new PendingCommand(to, REPLAYED, nullptr, 3, 4, true, nullptr, nullptr); }

    OnlinePanel* online = nullptr;
    TestLabel* target = nullptr;
    int liveBefore = 0;
};

TEST_F(UITrafficInfoTest, OnlineTheCommandIsReplayedAtOnceOnTheUIThread)
{
    online->online = true;
    HeldTrafficInfo* command = new HeldTrafficInfo(online, online);
    command->start(replayOf(target));
    // Posted, not called from within start.
    EXPECT_TRUE(target->seenOf(REPLAYED).empty());
    pump();
    const std::vector<TestLabel::Seen> seen = target->seenOf(REPLAYED);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(3, seen[0].x);
    EXPECT_EQ(4, seen[0].y);
    EXPECT_TRUE(seen[0].flag);
}

TEST_F(UITrafficInfoTest, OfflineTheCommandWaitsForTheConnectionsOutcome)
{
    struct Row {
        const char* name;
        int status;
        bool replayed;
    };
    const Row rows[] = {{"connected", 1, true}, {"failed", -1, true}, {"stayed offline", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeldTrafficInfo* command = new HeldTrafficInfo(online, online);
        const size_t before = target->seenOf(REPLAYED).size();
        command->start(replayOf(target));
        ASSERT_NE(nullptr, command->connecting);
        pump();
        EXPECT_EQ(before, target->seenOf(REPLAYED).size());
        Request* outcome = command->connecting;
        outcome->setProcessed(row.status, nullptr);
        outcome->release();
        pump();
        EXPECT_EQ(before + (row.replayed ? 1 : 0), target->seenOf(REPLAYED).size());
        EXPECT_EQ(liveBefore, UIRequestCommand::liveCount());
    }
}

// The panel goes while the connection is still being made: the command goes with it, and the connection's later
// outcome reaches neither the command nor the panel.
TEST_F(UITrafficInfoTest, APanelThatGoesEndsTheCommandWaitingForTheConnection)
{
    OnlinePanel* going = new OnlinePanel(panel);
    HeldTrafficInfo* command = new HeldTrafficInfo(going, going);
    command->start(replayOf(target));
    Request* outcome = command->connecting;
    ASSERT_NE(nullptr, outcome);
    going->leave();
    delete going;
    EXPECT_EQ(liveBefore, UIRequestCommand::liveCount());
    // Under the address sanitizer a call to the deleted panel fails here.
    outcome->setProcessed(1, nullptr);
    outcome->release();
    pump();
    EXPECT_TRUE(target->seenOf(REPLAYED).empty());
}

TEST_F(UITrafficInfoTest, AWidgetDeletedBeforeTheReplayIsNeverReached)
{
    panel->lock();
    TestLabel* doomed = new TestLabel;
    String skin(u"side");
    doomed->initSkin(top, &skin);
    top->addChild(doomed, -1);
    panel->unlock();
    HeldTrafficInfo* command = new HeldTrafficInfo(online, online);
    command->start(replayOf(doomed));
    panel->lock();
    delete doomed;
    panel->unlock();
    Request* outcome = command->connecting;
    outcome->setProcessed(1, nullptr);
    outcome->release();
    // Under the address sanitizer a call to the deleted widget fails here.
    pump();
    // Deleted while it waits on the UI thread, too.
    online->online = true;
    panel->lock();
    doomed = new TestLabel;
    doomed->initSkin(top, &skin);
    top->addChild(doomed, -1);
    panel->unlock();
    HeldTrafficInfo* second = new HeldTrafficInfo(online, online);
    second->start(replayOf(doomed));
    panel->lock();
    delete doomed;
    panel->unlock();
    pump();
    EXPECT_TRUE(target->seenOf(REPLAYED).empty());
}

} // namespace
