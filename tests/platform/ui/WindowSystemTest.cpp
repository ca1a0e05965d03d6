// test-labels: threads
// The window manager and the UI thread's message queue: procedures, post/send/get/peek, quit, paint, timers.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "support/Within.h"

using namespace plat;

namespace {

struct Seen {
    WindowHandle window;
    uint32_t message;
    MUWORD wParam;
    MWORD lParam;
};

// Filled by several of the procedures below. Creating a window already adds its create message, so
// tests that count or index entries clear the list after their windows are made.
std::vector<Seen> seen;

// The answer to MSG_APP + 5 is twice wParam, so a test can tell that the result came from this
// procedure: 21 gives 42, 8 gives 16. Everything else takes its answer from default processing,
// which among other things validates a window on paint.
MWORD recordingProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp) {
    seen.push_back({w, m, wp, lp});
    return m == MSG_APP + 5 ? (MWORD)wp * 2 : defaultWindowProc(w, m, wp, lp);
}

// The procedure that subclassProc hands messages on to. It is set from the answer of
// setWindowProc, so nothing but MSG_APP + 6 may reach subclassProc before that assignment.
WindowProc chained = nullptr;
MWORD subclassProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp) {
    if (m == MSG_APP + 6) return 77;
    return callWindowProc(chained, w, m, wp, lp);
}

class WindowSystemTest : public ::testing::Test {
protected:
    // The reset has to come before the registration: a class name is accepted once, so a TestClass
    // left from an earlier test would make the assertion fail.
    void SetUp() override {
        resetWindowSystem();
        seen.clear();
        WindowClass cls;
        cls.name = u"TestClass";
        cls.proc = recordingProc;
        ASSERT_TRUE(registerWindowClass(cls));
    }
    void TearDown() override {
        resetWindowSystem();
        // Ends the driven time that the timer tests set, so that it does not carry over into later
        // tests.
        TestClock::clear();
    }
    // Dispatches until the queue is idle; answers the number of messages dispatched.
    int pump() {
        Message m;
        int n = 0;
        // A quit message is removed, ends the loop and is not counted. Characters made by
        // translateMessage join the same queue, so they are dispatched and counted as well.
        while (peekMessage(m, 0, PEEK_REMOVE)) {
            if (m.message == MSG_QUIT) break;
            translateMessage(m);
            dispatchMessage(m);
            ++n;
        }
        return n;
    }
};

TEST_F(WindowSystemTest, ClassesAreRegisteredOnceByName) {
    WindowClass again;
    again.name = u"TestClass";
    EXPECT_FALSE(registerWindowClass(again));
    EXPECT_TRUE(isWindowClass(u"TestClass"));
    EXPECT_FALSE(isWindowClass(u"Other"));
    // A class name that was not registered gives handle 0 instead of a window.
    EXPECT_EQ(0u, createWindow(u"Other", u"", 0, 0, 0, 1, 1, 0, 0));
}

TEST_F(WindowSystemTest, CreateSendsCreateAndHandlesAreNeverReused) {
    WindowHandle a = createWindow(u"TestClass", u"A", 0, 0, 0, 10, 10, 0, 42);
    ASSERT_NE(0u, a);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(MSG_CREATE, seen[0].message);
    // The last argument of createWindow reaches the procedure as lParam of the create message,
    // before createWindow returns.
    EXPECT_EQ(42, seen[0].lParam);
    EXPECT_TRUE(destroyWindow(a));
    EXPECT_FALSE(isWindow(a));
    EXPECT_EQ(MSG_DESTROY, seen.back().message);
    WindowHandle b = createWindow(u"TestClass", u"B", 0, 0, 0, 10, 10, 0, 0);
    EXPECT_NE(a, b);
    // Because b got a new handle, the stale handle a names nothing. With reuse, this call would
    // have destroyed b.
    EXPECT_FALSE(destroyWindow(a));
}

TEST_F(WindowSystemTest, DestroyTakesChildrenAndDropsTheirQueuedMessages) {
    WindowHandle parent = createWindow(u"TestClass", u"P", 0, 0, 0, 10, 10, 0, 0);
    WindowHandle child = createWindow(u"TestClass", u"C", WINDOW_CHILD, 0, 0, 5, 5, parent, 0);
    EXPECT_EQ(parent, getParent(child));
    // This message is still queued when the parent goes. The pump below must find nothing, since
    // dispatching it would reach a window that no longer exists.
    ASSERT_TRUE(postMessage(child, MSG_APP + 1, 1, 2));
    destroyWindow(parent);
    EXPECT_FALSE(isWindow(child));
    EXPECT_FALSE(postMessage(child, MSG_APP + 1, 1, 2));
    // The destroy messages of both windows are in the list by now. Clearing it leaves just what
    // the pump would deliver.
    seen.clear();
    EXPECT_EQ(0, pump());
    EXPECT_TRUE(seen.empty());
}

// While a window is being destroyed its procedures run without the lock, so another thread may still put a window
// under it: that window goes with it, as one that was there before, and never outlives its parent.
struct LateArrival {
    const char* name;
    // Run on another thread while the parent hears its destroy message; answers the window it put under the parent.
    WindowHandle (*arrive)(WindowHandle parent);
};

// A window procedure is a plain function pointer and cannot capture anything, so the test talks to
// arrivalProc through these variables. They need no lock, because the handler joins the other
// thread before it goes on.
WindowHandle dyingParent = 0;
WindowHandle lateWindow = 0;
WindowHandle (*lateArrival)(WindowHandle) = nullptr;

MWORD arrivalProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp) {
    seen.push_back({w, m, wp, lp});
    // The join makes this handler wait for a thread that itself calls into the window system,
    // which would deadlock if the window system's lock were held around the procedure. The test on
    // w keeps the late window's own destroy message, heard by this same procedure, from starting
    // another arrival.
    if (m == MSG_DESTROY && w == dyingParent && lateArrival) {
        std::thread other([] { lateWindow = lateArrival(dyingParent); });
        other.join();
    }
    return defaultWindowProc(w, m, wp, lp);
}

TEST_F(WindowSystemTest, AWindowPutUnderADyingWindowFromAnotherThreadGoesWithIt) {
    WindowClass cls;
    cls.name = u"ArrivalClass";
    cls.proc = arrivalProc;
    ASSERT_TRUE(registerWindowClass(cls));
    const LateArrival cases[] = {
        {"a child made", [](WindowHandle p) {
             return createWindow(u"ArrivalClass", u"late", WINDOW_CHILD | WINDOW_VISIBLE, 0, 0, 4, 4, p, 0);
         }},
        {"an owned pop-up made", [](WindowHandle p) {
             return createWindow(u"ArrivalClass", u"late", WINDOW_POPUP | WINDOW_VISIBLE, 0, 0, 4, 4, p, 0);
         }},
        {"a window moved", [](WindowHandle p) {
             // The window is first made without a parent and then moved, so the late arrival comes
             // through setParent and not through createWindow. If the move is refused the answer
             // is 0, which fails the test.
             WindowHandle w = createWindow(u"ArrivalClass", u"late", WINDOW_CHILD, 0, 0, 4, 4, 0, 0);
             return setParent(w, p) ? w : 0;
         }},
    };
    for (const LateArrival& c : cases) {
        SCOPED_TRACE(c.name);
        // The dying window is a child of the keeper, so the destroy happens beneath a window that
        // lives on. The keeper is destroyed at the end of each round.
        WindowHandle keeper = createWindow(u"ArrivalClass", u"keeper", WINDOW_VISIBLE, 0, 0, 20, 20, 0, 0);
        dyingParent = createWindow(u"ArrivalClass", u"parent", WINDOW_CHILD | WINDOW_VISIBLE, 0, 0, 10, 10, keeper, 0);
        lateWindow = 0;
        // Set once the windows exist and cleared right after the destroy, so an arrival can start
        // during that one call and at no other time.
        lateArrival = c.arrive;
        ASSERT_TRUE(destroyWindow(dyingParent));
        lateArrival = nullptr;
        ASSERT_NE(0u, lateWindow);
        EXPECT_FALSE(isWindow(lateWindow));
        // Being gone is not enough: the late window must also have heard its own destroy message,
        // as a window that was there from the start would.
        bool told = false;
        for (const Seen& s : seen) told = told || (s.window == lateWindow && s.message == MSG_DESTROY);
        EXPECT_TRUE(told);
        // A window left behind would name a parent that is gone: putting it on top would reach for that parent.
        if (isWindow(lateWindow)) {
            destroyWindow(lateWindow);
        }
        EXPECT_FALSE(bringWindowToTop(lateWindow));
        destroyWindow(keeper);
        seen.clear();
    }
}

// A destroy handler may ask to destroy a window that is going already (itself, or its parent, as an object that
// owns its window does when the destroy message deletes it): each window hears its destroy message once.
WindowHandle (*reDestroyTarget)(WindowHandle w) = nullptr;
// Counts the destroy messages heard while a target function is set, and starts at 0 for each case.
// The first 19 may ask for another destroy; from the twentieth on the handler stops asking.
int destroysHeard = 0;

// Records the message before it asks for another destroy, so that repeated messages show up in the
// count. A target of 0, which stands for no window, asks for nothing.
MWORD reDestroyProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp) {
    seen.push_back({w, m, wp, lp});
    // The bound keeps a failing run from recursing until the stack is gone.
    if (m == MSG_DESTROY && reDestroyTarget && ++destroysHeard < 20)
        if (WindowHandle target = reDestroyTarget(w)) destroyWindow(target);
    return defaultWindowProc(w, m, wp, lp);
}

TEST_F(WindowSystemTest, ADestroyAskedForFromADestroyHandlerTellsEachWindowOnce) {
    WindowClass cls;
    cls.name = u"ReDestroyClass";
    cls.proc = reDestroyProc;
    ASSERT_TRUE(registerWindowClass(cls));
    struct Case {
        const char* name;
        WindowHandle (*target)(WindowHandle w);
    };
    // In the first case a window asks for the destroy it is already in. In the second the child,
    // going as part of its parent's destroy, asks for that parent again.
    const Case cases[] = {
        {"each window destroys itself", [](WindowHandle w) { return w; }},
        {"each window destroys its parent", [](WindowHandle w) { return getParent(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHandle parent = createWindow(u"ReDestroyClass", u"P", 0, 0, 0, 10, 10, 0, 0);
        WindowHandle child = createWindow(u"ReDestroyClass", u"C", WINDOW_CHILD, 0, 0, 5, 5, parent, 0);
        seen.clear();
        destroysHeard = 0;
        reDestroyTarget = c.target;
        EXPECT_TRUE(destroyWindow(parent));
        reDestroyTarget = nullptr;
        EXPECT_FALSE(isWindow(parent));
        EXPECT_FALSE(isWindow(child));
        int toParent = 0, toChild = 0;
        for (const Seen& s : seen) {
            if (s.message != MSG_DESTROY) continue;
            // The comparison adds 1 or 0, which gives an exact count; a mere flag would hide a
            // second destroy message to the same window.
            toParent += s.window == parent;
            toChild += s.window == child;
        }
        EXPECT_EQ(1, toParent);
        EXPECT_EQ(1, toChild);
    }
}

// A destroy handler may also move a window out from under the window being destroyed. One moved away before its
// turn is no longer under it and stays, listed by its new parent; one that moves itself away when told is going
// and takes what it holds along. Either way the new parent lists only windows that are there.
struct MoveAway {
    // One way of moving the child during the parent's destroy, together with the outcome expected
    // for the child.
    const char* name;
    // Whose destroy handler moves the child under the keeper: the dying parent's, or the child's own.
    bool byParent;
    // The child's own handler then makes a window under the child.
    bool makesOne;
    bool childStays;
};

// The case being run, or null outside the destroy call. Null keeps the handler from moving windows
// while the keeper is cleaned up.
const MoveAway* moveAway = nullptr;
// Handles shared between the test and moveAwayProc. The procedure tells the windows apart by
// comparing handles, since all of them have the same class.
WindowHandle moveParent = 0, moveChild = 0, moveKeeper = 0, moveMade = 0;

MWORD moveAwayProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp) {
    seen.push_back({w, m, wp, lp});
    if (m == MSG_DESTROY && moveAway && w == (moveAway->byParent ? moveParent : moveChild)) {
        // Runs inside the destroy of moveParent, so the list of that window's children changes
        // while the destroy is under way.
        setParent(moveChild, moveKeeper);
        if (moveAway->makesOne)
            moveMade = createWindow(u"MoveAwayClass", u"made", WINDOW_CHILD | WINDOW_VISIBLE, 0, 0, 2, 2, moveChild, 0);
    }
    return defaultWindowProc(w, m, wp, lp);
}

TEST_F(WindowSystemTest, AWindowMovedAwayFromADyingWindowIsListedOnlyWhileItIsThere) {
    WindowClass cls;
    cls.name = u"MoveAwayClass";
    cls.proc = moveAwayProc;
    ASSERT_TRUE(registerWindowClass(cls));
    // In the first row the parent's handler moves the child before the child has been told, so the
    // child lives and the keeper lists 1 window. In the second the child has already been told, so
    // it goes together with the window made under it, and the keeper lists 0.
    const MoveAway cases[] = {
        {"moved away by the dying parent before its turn", true, false, true},
        {"moving itself away when told and making a window there", false, true, false},
    };
    for (const MoveAway& c : cases) {
        SCOPED_TRACE(c.name);
        moveKeeper = createWindow(u"MoveAwayClass", u"keeper", WINDOW_VISIBLE, 0, 0, 20, 20, 0, 0);
        moveParent = createWindow(u"MoveAwayClass", u"parent", WINDOW_VISIBLE, 30, 0, 10, 10, 0, 0);
        moveChild = createWindow(u"MoveAwayClass", u"child", WINDOW_CHILD | WINDOW_VISIBLE, 0, 0, 5, 5, moveParent, 0);
        moveMade = 0;
        seen.clear();
        moveAway = &c;
        ASSERT_TRUE(destroyWindow(moveParent));
        moveAway = nullptr;
        EXPECT_FALSE(isWindow(moveParent));
        EXPECT_EQ(c.childStays, isWindow(moveChild));
        bool told = false;
        for (const Seen& s : seen) told = told || (s.window == moveChild && s.message == MSG_DESTROY);
        // A child that stays must not have heard a destroy message, and one that goes must have.
        EXPECT_EQ(!c.childStays, told);
        WindowHandle listed[4] = {};
        const int count = getChildren(moveKeeper, listed, 4);
        EXPECT_EQ(c.childStays ? 1 : 0, count);
        // The loop is bounded by the array size as well as by the count, so a count above 4 cannot
        // make it read past the array.
        for (int i = 0; i < count && i < 4; ++i) EXPECT_TRUE(isWindow(listed[i])) << i;
        if (c.makesOne) {
            ASSERT_NE(0u, moveMade);
            EXPECT_FALSE(isWindow(moveMade));
            // A window left behind would name a parent that is gone: putting it on top would reach for that parent.
            EXPECT_FALSE(bringWindowToTop(moveMade));
        }
        destroyWindow(moveKeeper);
    }
}

TEST_F(WindowSystemTest, FindWindowMatchesClassAndText) {
    WindowHandle a = createWindow(u"TestClass", u"first", 0, 0, 0, 1, 1, 0, 0);
    WindowHandle b = createWindow(u"TestClass", u"second", 0, 0, 0, 1, 1, 0, 0);
    // A null text matches any title. Both windows fit here, and the one made first is answered.
    EXPECT_EQ(a, findWindow(u"TestClass", nullptr));
    EXPECT_EQ(b, findWindow(u"TestClass", u"second"));
    EXPECT_EQ(0u, findWindow(u"TestClass", u"third"));
    // Room for three characters and the terminator: "second" is cut to "sec", and the answer 3
    // leaves the terminator out.
    MCHAR text[4];
    EXPECT_EQ(3, getWindowText(b, text, 4));
    EXPECT_EQ(std::u16string(u"sec"), std::u16string(text));
}

TEST_F(WindowSystemTest, ReplacingTheProcedureAnswersThePreviousOneForChaining) {
    WindowHandle w = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    chained = setWindowProc(w, subclassProc);
    EXPECT_EQ(&recordingProc, chained);
    EXPECT_EQ(&subclassProc, getWindowProc(w));
    // The subclass answers this one itself with 77. The next goes through chained to
    // recordingProc, which doubles 21 to 42.
    EXPECT_EQ(77, sendMessage(w, MSG_APP + 6, 0, 0));
    EXPECT_EQ(42, sendMessage(w, MSG_APP + 5, 21, 0));  // passed on to the previous procedure
    EXPECT_EQ(1, sendMessage(w, MSG_ERASEBKGND, 0, 0)); // default processing
}

TEST_F(WindowSystemTest, PostedMessagesArriveInOrderWithPointerSizedParameters) {
    WindowHandle w = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    seen.clear();
    int local = 0;
    // The address of a local serves as a value that fills a pointer. It is compared and not
    // dereferenced.
    MUWORD big = (MUWORD)&local;
    postMessage(w, MSG_APP + 1, big, -7);
    // This value needs 37 bits. If a parameter passed through 32 bits on its way, 0x3456789A would
    // arrive instead. The -7 above checks in the same way that the sign is kept.
    postMessage(w, MSG_APP + 2, 0, (MWORD)0x123456789ALL);
    EXPECT_EQ(2, pendingMessageCount());
    EXPECT_EQ(2, pump());
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(MSG_APP + 1, seen[0].message);
    EXPECT_EQ(big, seen[0].wParam);
    EXPECT_EQ(-7, seen[0].lParam);
    EXPECT_EQ((MWORD)0x123456789ALL, seen[1].lParam);
}

TEST_F(WindowSystemTest, PaintComesOnlyWhenNothingElseIsPending) {
    WindowHandle w = createWindow(u"TestClass", u"", WINDOW_VISIBLE, 0, 0, 1, 1, 0, 0);
    // Removes the update region that a newly shown window starts with, so the paint seen below
    // comes from the invalidateWindow call.
    validateWindow(w);
    invalidateWindow(w);
    // Posted after the invalidation and still delivered first, because a paint waits until the
    // queue holds nothing else.
    postMessage(w, MSG_APP + 1, 0, 0);
    Message m;
    ASSERT_EQ(1, getMessage(m, 0));
    EXPECT_EQ(MSG_APP + 1, m.message);
    ASSERT_EQ(1, getMessage(m, 0));
    EXPECT_EQ(MSG_PAINT, m.message);
    dispatchMessage(m);  // default processing validates
    // A window that stayed invalid would be given another paint here.
    EXPECT_EQ(0, peekMessage(m, 0, PEEK_REMOVE));
}

TEST_F(WindowSystemTest, QuitEndsGetWithItsCode) {
    createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    postQuitMessage(3);
    Message m;
    // The 0 that ends a message loop does not leave the message empty: it is filled in, with the
    // quit code in wParam.
    EXPECT_EQ(0, getMessage(m, 0));
    EXPECT_EQ(MSG_QUIT, m.message);
    EXPECT_EQ(3u, m.wParam);
}

TEST_F(WindowSystemTest, PeekWithoutRemoveLeavesTheMessage) {
    WindowHandle w = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    postMessage(w, MSG_APP + 1, 9, 0);
    Message m;
    // The filter 0 takes messages for any window, while the peek below names w. Keeping the
    // message leaves the count at 1 until that second peek removes it.
    ASSERT_EQ(1, peekMessage(m, 0, PEEK_KEEP));
    EXPECT_EQ(1, pendingMessageCount());
    ASSERT_EQ(1, peekMessage(m, w, PEEK_REMOVE));
    EXPECT_EQ(9u, m.wParam);
    EXPECT_EQ(0, pendingMessageCount());
}

TEST_F(WindowSystemTest, TranslateTurnsCharacterKeysIntoCharMessages) {
    WindowHandle w = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    seen.clear();
    // The character made from this key is queued behind the arrow key that is already waiting, so
    // it arrives third. Without shift, 'A' types 'a'.
    postMessage(w, MSG_KEYDOWN, 'A', 1);
    postMessage(w, MSG_KEYDOWN, 0x25, 1);  // an arrow key has no character
    pump();
    std::vector<uint32_t> messages;
    for (const Seen& s : seen) messages.push_back(s.message);
    EXPECT_EQ((std::vector<uint32_t>{MSG_KEYDOWN, MSG_KEYDOWN, MSG_CHAR}), messages);
    EXPECT_EQ((MUWORD)'a', seen[2].wParam);
}

TEST_F(WindowSystemTest, PostFromAnotherThreadWakesABlockedGet) {
    WindowHandle w = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    // The post may come before or after the get starts to wait. Both orders must end with the same
    // message, so the test needs no sleep.
    std::thread poster([w] { postMessage(w, MSG_APP + 3, 5, 6); });
    Message m;
    ASSERT_EQ(1, getMessage(m, 0));
    poster.join();
    EXPECT_EQ(MSG_APP + 3, m.message);
    EXPECT_EQ(w, m.window);
}

TEST_F(WindowSystemTest, AFilteredGetWaitsForItsOwnWindowAndLeavesTheOthers) {
    WindowHandle a = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    WindowHandle b = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    // Queued first and for the other window, so a get that ignored its filter would return it at
    // once. It is the one message still pending at the end.
    postMessage(a, MSG_APP + 1, 0, 0);
    std::thread poster([b] { postMessage(b, MSG_APP + 2, 0, 0); });
    Message m;
    ASSERT_EQ(1, getMessage(m, b));
    poster.join();
    EXPECT_EQ(b, m.window);
    EXPECT_EQ(MSG_APP + 2, m.message);
    EXPECT_EQ(1, pendingMessageCount());
}

TEST_F(WindowSystemTest, SendFromAnotherThreadRunsOnTheUIThread) {
    WindowHandle w = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    EXPECT_TRUE(isUIThread());
    std::atomic<MWORD> answer{0};
    // The sender waits inside sendMessage until the loop below has run the procedure on the UI
    // thread, where 8 is doubled to 16. After that it posts the quit that ends the loop. Its
    // captures are references to locals, so it is joined before they go.
    std::thread sender([&] {
        EXPECT_FALSE(isUIThread());
        answer = sendMessage(w, MSG_APP + 5, 8, 0);
        postQuitMessage(0);
    });
    Message m;
    while (getMessage(m, 0)) dispatchMessage(m);
    sender.join();
    EXPECT_EQ(16, answer.load());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(MSG_APP + 5, seen.back().message);
}

// Throws for MSG_APP + 7 alone, so that creating and destroying the window go through default
// processing as usual.
MWORD throwingProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp) {
    if (m == MSG_APP + 7) throw std::runtime_error("handler fault");
    return defaultWindowProc(w, m, wp, lp);
}

TEST_F(WindowSystemTest, ASentMessageWhoseHandlerThrowsIsAnsweredZeroAndTheLoopSeesTheFault) {
    WindowClass cls;
    cls.name = u"ThrowingClass";
    cls.proc = throwingProc;
    ASSERT_TRUE(registerWindowClass(cls));
    WindowHandle w = createWindow(u"ThrowingClass", u"", 0, 0, 0, 1, 1, 0, 0);
    std::atomic<bool> answered{false};
    // Starts at -1 so that the 0 expected for a faulted message can be told from no answer at all.
    std::atomic<MWORD> answer{-1};
    std::thread sender([&] {
        answer = sendMessage(w, MSG_APP + 7, 1, 0);
        answered = true;
    });
    bool thrown = false;
    Message m;
    // The fault reaches the loop that answers the message; the sender is not left waiting.
    ASSERT_TRUE(within5s([&] {
        // The message may come after the first look, so this body is run again until the sender
        // reports its answer. The exception has to be caught here, or it would leave the body
        // before the answer is checked.
        try {
            while (peekMessage(m, 0, PEEK_REMOVE)) dispatchMessage(m);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        return answered.load();
    }));
    sender.join();
    EXPECT_TRUE(thrown);
    EXPECT_EQ(0, answer.load());
}

void countingTimer(WindowHandle, uint32_t, MUWORD, uint32_t);
// Counted up on dispatch. Tests set it to 0 first, since the fixture does not reset it.
std::atomic<int> timerCalls{0};
void countingTimer(WindowHandle, uint32_t, MUWORD, uint32_t) { ++timerCalls; }

TEST_F(WindowSystemTest, TimersFollowTheDrivenClock) {
    // From here time moves when the test moves it. The timer is due at 100 ms and again at 200 ms,
    // and after it is killed another 500 ms bring nothing.
    TestClock::set(1000000, 5000);
    WindowHandle w = createWindow(u"TestClass", u"", 0, 0, 0, 1, 1, 0, 0);
    // An id given together with a window is kept and answered as it is.
    EXPECT_EQ(7u, setTimer(w, 7, 100, nullptr));
    Message m;
    EXPECT_EQ(0, peekMessage(m, 0, PEEK_REMOVE));
    TestClock::advance(100);
    ASSERT_EQ(1, peekMessage(m, 0, PEEK_REMOVE));
    EXPECT_EQ(MSG_TIMER, m.message);
    EXPECT_EQ(7u, m.wParam);
    EXPECT_EQ(w, m.window);
    EXPECT_EQ(0, peekMessage(m, 0, PEEK_REMOVE));  // rearmed for the next period
    TestClock::advance(100);
    EXPECT_EQ(1, peekMessage(m, 0, PEEK_REMOVE));
    EXPECT_TRUE(killTimer(w, 7));
    TestClock::advance(500);
    EXPECT_EQ(0, peekMessage(m, 0, PEEK_REMOVE));
}

TEST_F(WindowSystemTest, TimerCallbacksAreCalledByDispatch) {
    TestClock::set(1000000, 5000);
    timerCalls = 0;
    // Without a window the system chooses the id. The answer is the one handle on this timer and
    // is needed to kill it below.
    MUWORD id = setTimer(0, 0, 10, countingTimer);
    ASSERT_NE(0u, id);
    // Moving the clock makes the timer due, but the get may already be asleep. The wake makes it
    // look at its timers again.
    std::thread driver([] {
        TestClock::advance(10);
        wakeMessageLoop();
    });
    Message m;
    ASSERT_EQ(1, getMessage(m, 0));
    driver.join();
    dispatchMessage(m);
    // Read after the dispatch, because the dispatch is what calls the callback; getMessage just
    // hands out the timer message.
    EXPECT_EQ(1, timerCalls.load());
    EXPECT_TRUE(killTimer(0, id));
}

}  // namespace

// A window keeps a small and a big icon apart: each set answers the one it replaces, and a get answers the one asked.
TEST_F(WindowSystemTest, AWindowKeepsItsSmallAndBigIconApart) {
    // The fixture does not register this class: it belongs to the window system and is there after
    // a reset.
    WindowHandle w = createWindow(u"Static", u"", 0, 0, 0, 10, 10, 0, 0);
    EXPECT_EQ(0, sendMessage(w, MSG_SETICON, ICON_BIG, 0x1234));
    // The big icon is already set at this point. An answer of 0x1234 would mean that both sizes
    // share one place.
    EXPECT_EQ(0, sendMessage(w, MSG_GETICON, ICON_SMALL, 0));
    EXPECT_EQ(0, sendMessage(w, MSG_SETICON, ICON_SMALL, 0x5678));
    EXPECT_EQ(0x1234, sendMessage(w, MSG_GETICON, ICON_BIG, 0));
    EXPECT_EQ(0x5678, sendMessage(w, MSG_GETICON, ICON_SMALL, 0));
    EXPECT_EQ(0x1234, sendMessage(w, MSG_SETICON, ICON_BIG, 0x9ABC));
    EXPECT_EQ(0x9ABC, sendMessage(w, MSG_GETICON, ICON_BIG, 0));
}
