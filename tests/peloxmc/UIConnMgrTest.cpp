// The data-connection command through the phone's scripted connection manager: the request it makes, the states
// the statuses lead to and what the panel hears of them, the boxes it shows and the answers to them, refusals.
#include "peloxmc/UIConnMgr.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mutil/Request.h"
#include "peloxmc/ConnectionPanel.h"
#include "platform/phone/ConnectionManager.h"
#include "CommandPanelFixture.h"

namespace {

// The panel face that also hears of the connection's states; boxes named in missing cannot be opened.
class ConnectionRecorder : public commandtest::RecordingPanel, public ConnectionPanel {
public:
    using RecordingPanel::RecordingPanel;
    // A key in missing is refused before the recording base sees it, so the refused box turns up
    // neither among the open boxes nor in the history.
    MWTComponent* showMsgBox(UICommand* owner, const String& key, const String* text) override
    {
        if (missing.count(key.c_str()))
            return nullptr;
        return RecordingPanel::showMsgBox(owner, key, text);
    }
    // Keeps just the state, in the order of the calls, so a test can tell a repeated update from a
    // missing one.
    void updateToolbarState(int state, int) override { toolbar.push_back(state); }
    void reconnect() override { ++reconnects; }
    void closeSession() override { ++sessionsClosed; }
    void requestShutdown() override { ++shutdowns; }
    bool isOnline() override { return false; }
    ConnectionCommand* getConnectionCommand() override { return nullptr; }

    // Keys only, without texts; a test fills it before the step that would open the box.
    std::set<std::u16string> missing;
    std::vector<int> toolbar;
    int reconnects = 0;
    int sessionsClosed = 0;
    int shutdowns = 0;
};

// Drives one command against the scripted phone. The face stands in for both panels the command
// talks to, so boxes and connection calls land in one place.
class UIConnMgrTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        // The script is shared by the whole process. It is cleared before the command exists, so
        // no status or refusal of an earlier test reaches this one.
        plat::ConnectionScript::reset();
        openApp();
        face = new ConnectionRecorder(panel);
        // The face goes in twice, as the panel for boxes and as the one told of connection states.
        command = new UIConnMgr(face, face, String(u"http://maps.example.test"));
    }
    void TearDown() override
    {
        // The command goes before the face it calls. The pump in between runs what the deletion
        // has left in the queue while the face still exists.
        delete command;
        pump();
        delete face;
        if (caller) {
            // Holds for tests that end while the wait box is still open, too: deleting the command
            // has to complete a request nobody answered, or its caller would wait forever.
            EXPECT_TRUE(caller->isProcessed());
            caller->release();
        }
        plat::ConnectionScript::reset();
        SkinAppRuntimeTest::TearDown();
    }
    // Call it once per test: a second call would overwrite the pointer, and TearDown would neither
    // check nor release the first request.
    Request* newCaller()
    {
        caller = new Request();
        return caller;
    }
    // The phone reports a status; the frame's notification polls it.
    void status(uint32_t s)
    {
        // The poll reads the status from the script, so it has to be set first.
        plat::ConnectionScript::setStatus(s);
        command->pollConnectionState();
    }
    // The user answers the box that is open last, as the box reports it.
    void answer(int code, const char16_t* button)
    {
        ASSERT_FALSE(face->open.empty());
        // The button's name travels as a pointer inside the MWORD, so the command must read it
        // during the call. The event goes to the fixture's command, not to any other one a test
        // has made.
        command->handleEvent(code, reinterpret_cast<MWORD>(button), face->open.back());
    }
    std::vector<std::u16string> openBoxes() { return face->openBoxes(); }

    ConnectionRecorder* face = nullptr;
    UIConnMgr* command = nullptr;
    Request* caller = nullptr;
};

TEST_F(UIConnMgrTest, TheRequestAsksForTheInternetThroughTheProxiesAndNotifiesTheFrame)
{
    command->start(newCaller(), true);
    const std::vector<plat::ConnectionRequest> made = plat::ConnectionScript::established();
    // An ASSERT, because the lines below index the first element.
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(plat::CONN_REQUEST_SIZE, made[0].size);
    EXPECT_EQ(1u, made[0].params);
    EXPECT_EQ(3u, made[0].flags);
    EXPECT_EQ(0x8000u, made[0].priority);
    EXPECT_FALSE(made[0].exclusive);
    EXPECT_TRUE(made[0].destination == plat::NETWORK_INTERNET);
    // Window and message belong together: they tell the phone where to announce a status change,
    // which is what leads to the poll.
    EXPECT_EQ(panel->getWindowHandle(), made[0].window);
    EXPECT_EQ(plat::MSG_CONNECTION_STATUS, made[0].message);
    EXPECT_EQ((std::vector<std::u16string>{u"WAITFOR_CONNECTION"}), openBoxes());
    // start() returns with the request still open. Only a status or an answer to the box completes
    // it, and until then the state stays at STATE_NONE.
    EXPECT_FALSE(caller->isProcessed());
    EXPECT_EQ(UIConnMgr::STATE_NONE, command->getConnectionState());
}

TEST_F(UIConnMgrTest, StatusesMoveTheStateAndAskThePanelToReconnectOnce)
{
    command->start(newCaller(), true);
    // The first status ends the wait: the caller learns the state, the box closes.
    status(0x20);
    EXPECT_TRUE(caller->isProcessed());
    EXPECT_EQ(0, caller->status);
    EXPECT_TRUE(openBoxes().empty());
    // There was no connection before this status, so no session is closed. The same 0x20 after a
    // connected state does close one, further down.
    EXPECT_EQ(0, face->sessionsClosed);
    // DONE ends only the wait. The command goes on following the statuses polled after it.
    EXPECT_EQ(UIConnMgr::DONE, command->getState());
    status(0x10);
    EXPECT_EQ(1, command->getConnectionState());
    EXPECT_EQ(1, face->reconnects);
    // The same status again updates the toolbar but must not reconnect a second time.
    status(0x10);
    EXPECT_EQ(1, face->reconnects);
    // Waiting for a path changes nothing.
    status(0x25);
    EXPECT_EQ(1, command->getConnectionState());
    status(0x20);
    EXPECT_EQ(0, command->getConnectionState());
    EXPECT_EQ(1, face->sessionsClosed);
    // Falling from 0 to the error state asks for a reconnect as well; the next error status, 0x24,
    // leaves the state at -1 and asks for none.
    status(0x21);
    EXPECT_EQ(2, face->reconnects);
    status(0x24);
    EXPECT_EQ(2, face->reconnects);
    // Seven polls give six entries: 0x20, 0x10, 0x10, 0x20, 0x21 and 0x24 give 0, 1, 1, 0, -1 and
    // -1, while 0x25 gives none. It still gets its line in the log.
    EXPECT_EQ((std::vector<int>{0, 1, 1, 0, -1, -1}), face->toolbar);
    EXPECT_NE(std::string::npos, logText().find("((INFO) ConnectionState is now 0x25"));
}

TEST_F(UIConnMgrTest, EachFailureStatusShowsTheConnectionError)
{
    // 0x25 is left out on purpose: it means waiting for a path and leaves the state as it is.
    for (uint32_t failure : {0x21u, 0x22u, 0x24u, 0x26u}) {
        SCOPED_TRACE(failure);
        // A new command for each status, since a second error on the same one would end without a
        // box. Having no caller, it shows the error itself.
        UIConnMgr own(face, face, String(u"http://maps.example.test"));
        own.start(nullptr, true);
        plat::ConnectionScript::setStatus(failure);
        own.pollConnectionState();
        EXPECT_EQ(-1, own.getConnectionState());
        EXPECT_EQ(UIConnMgr::ERROR_SHOWN, own.getState());
        EXPECT_EQ((std::vector<std::u16string>{u"CONNECTION_ERROR"}), openBoxes());
        // Giving up asks for the shut-down.
        const int before = face->shutdowns;
        // Sent to own directly, because the answer() helper would send it to the fixture's
        // command. The shut-downs are compared with the count before, as the face serves all
        // rounds.
        own.handleEvent(5, reinterpret_cast<MWORD>(u"BTN_CANCEL"), face->open.back());
        EXPECT_EQ(before + 1, face->shutdowns);
        EXPECT_TRUE(openBoxes().empty());
    }
}

TEST_F(UIConnMgrTest, APositiveAnswerWaitsOnceMoreAndTheNextErrorEndsWithoutABox)
{
    // Waiting on itself: the error box, retry, then the end.
    command->start(nullptr, true);
    status(0x21);
    answer(4, u"BTN_RETRY");
    EXPECT_EQ((std::vector<std::u16string>{u"WAITFOR_CONNECTION"}), openBoxes());
    status(0x26);
    EXPECT_EQ(UIConnMgr::DONE, command->getState());
    EXPECT_TRUE(openBoxes().empty());
    // boxes() keeps the closed ones too, in the order they were shown, so it proves that the
    // second error opened nothing.
    EXPECT_EQ((std::vector<std::u16string>{u"WAITFOR_CONNECTION", u"CONNECTION_ERROR", u"WAITFOR_CONNECTION"}),
              face->boxes());
}

TEST_F(UIConnMgrTest, ACallerWaitsThroughTheUsersAnswersAndLearnsTheError)
{
    command->start(newCaller(), true);
    // The user gives up waiting: the error box; retry waits once more for the same caller.
    answer(4, u"BTN_OK");
    EXPECT_EQ((std::vector<std::u16string>{u"CONNECTION_ERROR"}), openBoxes());
    answer(4, u"BTN_RETRY");
    EXPECT_EQ((std::vector<std::u16string>{u"WAITFOR_CONNECTION"}), openBoxes());
    EXPECT_FALSE(caller->isProcessed());
    // The one retry is used up, so this error goes to the caller as -1 instead of opening another
    // box.
    status(0x22);
    EXPECT_TRUE(caller->isProcessed());
    EXPECT_EQ(-1, caller->status);
    EXPECT_TRUE(openBoxes().empty());
}

TEST_F(UIConnMgrTest, WithoutTheErrorBoxTheCallerLearnsTheErrorAtOnce)
{
    // With no box there is no answer to wait for. The command has to complete the caller itself,
    // or the request would stay open.
    face->missing.insert(u"CONNECTION_ERROR");
    command->start(newCaller(), true);
    answer(4, u"BTN_OK");
    EXPECT_TRUE(caller->isProcessed());
    EXPECT_EQ(-1, caller->status);
    EXPECT_EQ(UIConnMgr::DONE, command->getState());
    EXPECT_NE(std::string::npos, logText().find("UIConnMgr: no message box CONNECTION_ERROR"));
}

TEST_F(UIConnMgrTest, RefusalsAreLoggedAndTheLineIsLetGo)
{
    plat::ConnectionScript::setEstablishResult(plat::CONN_E_FAILED);
    command->start(newCaller(), true);
    EXPECT_TRUE(caller->isProcessed());
    EXPECT_EQ(-1, caller->status);
    EXPECT_EQ(-1, command->getConnectionState());
    // Not even the wait box was shown: the refusal is known before there is anything to wait for.
    EXPECT_TRUE(face->boxes().empty());
    EXPECT_NE(std::string::npos, logText().find("CEConnMgr::attemptConnect() failed -2147467259"));

    // A failing status query changes nothing.
    plat::ConnectionScript::setEstablishResult(0);
    UIConnMgr other(face, face, String(u"http://maps.example.test"));
    // Kept apart from caller, which still holds the first request for TearDown to check.
    Request* second = new Request();
    other.start(second, true);
    plat::ConnectionScript::setStatusResult(plat::CONN_E_INVALID_HANDLE);
    // A status that would otherwise end the wait. The failing query has to win, so second stays
    // open.
    plat::ConnectionScript::setStatus(0x10);
    other.pollConnectionState();
    EXPECT_FALSE(second->isProcessed());
    EXPECT_NE(std::string::npos, logText().find("ConnectionState failed -2147024890"));
    // Nothing so far, which also shows that the refused attempt above left no handle to give back.
    EXPECT_TRUE(plat::ConnectionScript::released().empty());
    // The argument is handed on to the phone together with the handle, and comes back below as the
    // second half of the pair.
    other.release(5);
    const std::vector<std::pair<plat::ConnectionHandle, int>> gone = plat::ConnectionScript::released();
    ASSERT_EQ(1u, gone.size());
    EXPECT_EQ(5, gone[0].second);
    second->release();
}

} // namespace
