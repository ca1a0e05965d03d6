// test-labels: threads
// Toolkit: the table in slot 6, window classes, the message loop, and invokeLater from any thread.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "mawt/ColorTable.h"
#include "mawt/Component.h"
#include "mawt/Dimension.h"
#include "mawt/Toolkit.h"
#include "mbase/GlobalContext.h"
#include "mbase/Thread.h"
#include "platform/display/Display.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "support/LoggedRuntimeTest.h"
#include "support/ToolkitFrame.h"

namespace {

// Runs the toolkit against the platform window system, with the test thread as UI thread. Tests
// that use the message loop post their messages first, usually a quit last, and then call
// runApplication, which drains the queue on the same thread and returns. invokeLater needs a
// window to post to, so createFrame supplies one whose procedure, frameProc, runs the call-backs.
// recordCall leaves its traces in file-level atomics that outlive a test, so tests that count
// calls set the counter to 0 first.
class ToolkitTest : public LoggedRuntimeTest {
protected:
    void SetUp() override {
        // Clears window classes left by an earlier toolkit: one that finds its class names taken
        // sets initError to -1.
        plat::resetWindowSystem();
        LoggedRuntimeTest::SetUp();
        // Started after the log is captured, so what it logs can be checked.
        Toolkit::init(0x1234);
        toolkit = Toolkit::getDefaultToolkit();
    }
    // Undoes SetUp in reverse: the toolkit goes while the runtime and its log still exist, and the
    // window system goes last.
    void TearDown() override {
        Toolkit::deinit();
        LoggedRuntimeTest::TearDown();
        plat::resetWindowSystem();
    }
    // Runs posted call-backs like the frame's peer, and fails on a chosen message.
    static MWORD frameProc(plat::WindowHandle w, uint32_t m, MUWORD wParam, MWORD lParam) {
        // runPosted sees every message first but gets only the number and wParam. The lParam is
        // not handed on, so a call-back's argument cannot come from the message.
        if (ToolkitFrame::runPosted(m, wParam)) return 0;
        if (m == plat::MSG_APP + 1) throw std::runtime_error("fault in a window procedure");
        return plat::defaultWindowProc(w, m, wParam, lParam);
    }
    plat::WindowHandle createFrame() { return ToolkitFrame::create(u"Ostrel", frameProc); }

    Toolkit* toolkit = nullptr;
};

std::atomic<int> calls{0};
std::atomic<uint32_t> calledOn{0};
std::atomic<MWORD> lastArgument{0};

void recordCall(MWORD argument) {
    ++calls;
    calledOn = Thread::currentThreadID();
    lastArgument = argument;
}

// Posting the quit from inside a call-back puts it behind everything queued earlier, so those
// call-backs run before the loop ends.
void quitFromCallBack(MWORD code) { Toolkit::getDefaultToolkit()->postQuit((int)code); }

TEST_F(ToolkitTest, InitPutsTheTableWithTheToolkitIntoSlotSix) {
    auto* table = static_cast<ColorTable*>(GlobalContext::getSlot(GlobalContext::SLOT_COLORS));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(toolkit, table->toolkit);
    EXPECT_NE(0u, table->waitCursor);
    EXPECT_EQ(0x1234, toolkit->instance);
    EXPECT_EQ(0, toolkit->initError);
    // From here on the checks use the static getters, because the fixture's pointer still names
    // the toolkit that was just shut down.
    Toolkit::deinit();
    EXPECT_EQ(nullptr, GlobalContext::getSlot(GlobalContext::SLOT_COLORS));
    EXPECT_EQ(nullptr, Toolkit::getDefaultToolkit());
    Toolkit::init(0);  // for TearDown
}

TEST_F(ToolkitTest, RegistersTheFourWindowClasses) {
    for (const MCHAR* name : {u"MAWTComponent", u"MAWTFrame", u"MAWTWindow", u"MAWTCanvas"})
        EXPECT_TRUE(plat::isWindowClass(name));
    // A second toolkit finds the classes taken and records the failure.
    Toolkit second(0);
    EXPECT_EQ(-1, second.initError);
}

TEST_F(ToolkitTest, TheConstructingThreadIsTheUIThread) {
    EXPECT_TRUE(toolkit->isUIThread());
    // Starts as true so that the test fails if the thread never stores its answer. The join comes
    // before the read, so a plain bool is enough.
    bool other = true;
    std::thread([&] { other = toolkit->isUIThread(); }).join();
    EXPECT_FALSE(other);
}

TEST_F(ToolkitTest, InvokeLaterWithoutAFrameFindsNoWindowAndLooksAgainLater) {
    // The failed search must not be remembered: the same call returns 0 without a frame and 1 once
    // a frame exists.
    EXPECT_EQ(0, toolkit->invokeLater(nullptr, recordCall, 1));
    createFrame();
    EXPECT_EQ(1, toolkit->invokeLater(nullptr, recordCall, 1));
}

TEST_F(ToolkitTest, CallBacksFromOtherThreadsRunOnTheUIThreadInTheLoop) {
    createFrame();
    calls = 0;
    int local = 0;
    std::thread poster([&] {
        // The address of a local is a full pointer-sized argument, so a call-back word cut to 32
        // bits would normally show up in the last comparison. The local stays alive until the loop
        // has returned.
        EXPECT_EQ(1, toolkit->invokeLater(nullptr, recordCall, (MWORD)&local));
        EXPECT_EQ(1, toolkit->invokeLater(nullptr, quitFromCallBack, 0));
    });
    // Joining before the loop starts means both messages are already queued, recordCall ahead of
    // the quit.
    poster.join();
    EXPECT_EQ(0, toolkit->runApplication());
    EXPECT_EQ(1, calls.load());
    EXPECT_EQ(Thread::currentThreadID(), calledOn.load());
    EXPECT_EQ((MWORD)&local, lastArgument.load());
}

TEST_F(ToolkitTest, InvokeLaterWithAComponentPostsToItsWindow) {
    // This frame is a second possible target: a toolkit that ignored the component could post here
    // instead of to own.
    createFrame();
    plat::WindowHandle own = createFrame();
    Component component;
    toolkit->registerWindow(own, &component);
    EXPECT_EQ(&component, toolkit->findComponent(own));
    calls = 0;
    EXPECT_EQ(1, toolkit->invokeLater(&component, recordCall, 5));
    plat::Message m;
    // PEEK_KEEP leaves the message in the queue, so the loop below still delivers it and the count
    // reaches 1.
    ASSERT_EQ(1, plat::peekMessage(m, 0, plat::PEEK_KEEP));
    EXPECT_EQ(own, m.window);
    EXPECT_EQ(MSG_INVOKE_LATER, m.message);
    toolkit->postQuit(0);
    toolkit->runApplication();
    EXPECT_EQ(1, calls.load());
    toolkit->unregisterWindow(own);
    EXPECT_EQ(nullptr, toolkit->findComponent(own));
    // Both frames still exist, but the component no longer has a window. The result 0 shows that
    // the call does not fall back to some other frame.
    EXPECT_EQ(0, toolkit->invokeLater(&component, recordCall, 5));
}

TEST_F(ToolkitTest, QuitEndsTheLoopWithTheToolkitsExitCode) {
    createFrame();
    toolkit->postQuit(7);  // the code of a quit that no toolkit procedure saw does not change exitCode
    EXPECT_EQ(0, toolkit->runApplication());
    // The loop returns exitCode and not the posted code: 0 after a quit with 7, now 4 after a quit
    // with 0. The second run also shows that a loop can be started again after a quit.
    toolkit->exitCode = 4;
    toolkit->postQuit(0);
    EXPECT_EQ(4, toolkit->runApplication());
}

TEST_F(ToolkitTest, AnExceptionEscapingAProcedureEndsTheLoopWithOneLogLine) {
    plat::WindowHandle frame = createFrame();
    calls = 0;
    // Queued ahead of the call-back, so the exception leaves the loop while recordCall is still
    // waiting.
    plat::postMessage(frame, plat::MSG_APP + 1, 0, 0);
    toolkit->invokeLater(nullptr, recordCall, 0);
    EXPECT_EQ(0, toolkit->runApplication());
    EXPECT_EQ(0, calls.load());  // nothing after the fault is dispatched by the loop
    std::string log = logText();
    // The two spaces after "in" belong to the logged text.
    const std::string line = "Unhandled exception in  Toolkit::runApplication()";
    size_t at = log.find(line);
    ASSERT_NE(std::string::npos, at) << log;
    // Searching again from one past the first hit proves that the line was logged only once.
    EXPECT_EQ(std::string::npos, log.find(line, at + 1));
}

TEST_F(ToolkitTest, WindowHandlesAreKeptWhole) {
    // Two handles that agree in their low 32 bits name two windows.
    const plat::WindowHandle low = 0x00000001'00000042ULL, high = 0x00000002'00000042ULL;
    Component a, b;
    toolkit->registerWindow(low, &a);
    toolkit->registerWindow(high, &b);
    EXPECT_EQ(&a, toolkit->findComponent(low));
    EXPECT_EQ(&b, toolkit->findComponent(high));
    // 0x42 is the low half that both handles share. A table keyed by 32 bits would find a
    // component here and could not keep a and b apart.
    EXPECT_EQ(nullptr, toolkit->findComponent(0x42));
    toolkit->unregisterWindow(high);
    EXPECT_EQ(&a, toolkit->findComponent(low));
    toolkit->unregisterWindow(low);
}

TEST_F(ToolkitTest, APostedMessageCarryingAFunctionAddressRunsNothing) {
    plat::WindowHandle frame = createFrame();
    calls = 0;
    // The function is real, but its address is not a key that invokeLater gave out, so this
    // message is dropped. Only the second one runs: one call, with argument 10 and not 9.
    plat::postMessage(frame, MSG_INVOKE_LATER, (MUWORD)&recordCall, 9);
    toolkit->invokeLater(nullptr, recordCall, 10);
    toolkit->postQuit(0);
    toolkit->runApplication();
    EXPECT_EQ(1, calls.load());
    EXPECT_EQ(10, lastArgument.load());
}

TEST_F(ToolkitTest, TheArgumentOfACallBackComesFromTheTableNeverFromTheMessage) {
    plat::WindowHandle frame = createFrame();
    calls = 0;
    toolkit->invokeLater(nullptr, recordCall, 10);
    plat::Message m;
    // Removing the message neither runs nor cancels the call-back, which stays in the toolkit's
    // table under the key in wParam.
    ASSERT_EQ(1, plat::peekMessage(m, 0, plat::PEEK_REMOVE));
    // Anybody can post: the key of a waiting call-back with a word of his own.
    plat::postMessage(frame, m.message, m.wParam, 99);
    plat::pumpUntilIdle();
    EXPECT_EQ(1, calls.load());
    EXPECT_EQ(10, lastArgument.load());
}

TEST_F(ToolkitTest, ACallBackRunsOnce) {
    plat::WindowHandle frame = createFrame();
    calls = 0;
    toolkit->invokeLater(nullptr, recordCall, 1);
    plat::Message m;
    ASSERT_EQ(1, plat::peekMessage(m, 0, plat::PEEK_REMOVE));
    // The message now exists twice, once in the queue and once in m. Dispatching m uses up the
    // key, so the queued copy finds nothing to run.
    plat::postMessage(frame, m.message, m.wParam, m.lParam);  // the same key again
    plat::dispatchMessage(m);
    plat::pumpUntilIdle();
    EXPECT_EQ(1, calls.load());
}

TEST_F(ToolkitTest, TheSoftInputPanelIsDrivenThroughTheShellsEntryPoint) {
    ASSERT_NE(nullptr, toolkit->sipPreference);
    plat::WindowHandle frame = createFrame();
    toolkit->setSipVisible(frame, true);
    EXPECT_TRUE(plat::isSipVisible());
    plat::GdiRect r;
    ASSERT_TRUE(plat::getWindowRect(plat::getSipWindow(), r));
    EXPECT_EQ(plat::getSipRect(), r);
    EXPECT_EQ(640, r.bottom);
    // Hidden again before the entry point is taken away, so that the last check would notice the
    // panel appearing.
    toolkit->setSipVisible(frame, false);
    EXPECT_FALSE(plat::isSipVisible());
    toolkit->sipPreference = nullptr;  // a shell without the entry point: nothing happens
    toolkit->setSipVisible(frame, true);
    EXPECT_FALSE(plat::isSipVisible());
}

TEST_F(ToolkitTest, ScreenCursorAndFocusHelpers) {
    Dimension size(0, 0);
    toolkit->getScreenSize(size);
    EXPECT_EQ(plat::Display::get().width(), size.width);
    EXPECT_EQ(plat::Display::get().height(), size.height);
    EXPECT_EQ(0u, toolkit->currentCursor);
    // With currentCursor still 0, getCursor falls back to the system arrow.
    EXPECT_EQ(plat::loadSystemCursor(plat::CURSOR_ARROW), toolkit->getCursor());
    // A cursor that cannot be loaded is reported by the false result and a log line; the toolkit
    // goes on working.
    EXPECT_FALSE(toolkit->loadCursor(String(u"HAND")));
    EXPECT_NE(std::string::npos, logText().find("Toolkit unable to load cursor resource 2"));
    toolkit->restoreFocus();  // nothing focused yet: nothing happens
}

}  // namespace
