// The in-process window manager and the one message queue of the UI thread.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

namespace plat {

// Window handles are never reused within a process, so a stale handle simply names no window.
typedef MUWORD WindowHandle;

typedef MWORD (*WindowProc)(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
// Timer call-back: window, MSG_TIMER, the timer id and the tick of delivery.
typedef void (*TimerProc)(WindowHandle window, uint32_t message, MUWORD timerId, uint32_t tick);

struct Message {
    WindowHandle window = 0;
    uint32_t message = 0;
    MUWORD wParam = 0;
    MWORD lParam = 0;
    // Monotonic milliseconds when the message was posted.
    int64_t time = 0;
};

// Class styles.
enum : uint32_t {
    CLASS_VREDRAW = 0x1,
    CLASS_HREDRAW = 0x2,
    CLASS_DBLCLKS = 0x8,
};

// Window styles the layer itself looks at.
enum : uint32_t {
    WINDOW_VISIBLE = 0x10000000,
    WINDOW_CHILD = 0x40000000,
};

struct WindowClass {
    const MCHAR* name = nullptr;
    uint32_t styles = 0;
    // Procedure of new windows of the class; null means defaultWindowProc.
    WindowProc proc = nullptr;
    // Background word; 0 = none.
    MUWORD background = 0;
};

// peekMessage flags.
enum : uint32_t {
    PEEK_KEEP = 0,
    PEEK_REMOVE = 1,
};

// Registers a class by name; false when a class of that name exists already.
bool registerWindowClass(const WindowClass& windowClass);
bool isWindowClass(const MCHAR* name);

// Creates a window of a registered class (0 when the class is unknown or the parent is no window).
// The procedure receives MSG_CREATE with createParam as lParam, as a direct call.
WindowHandle createWindow(const MCHAR* className, const MCHAR* text, uint32_t style, int x, int y, int width,
                          int height, WindowHandle parent, MWORD createParam);
// Sends MSG_DESTROY to the window and its descendants (the window first) and removes them;
// messages still queued for them are dropped. False for a handle that names no window.
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
// First top-level window of the class (and the text, when text is not null), oldest first.
WindowHandle findWindow(const MCHAR* className, const MCHAR* text);
WindowHandle getParent(WindowHandle window);
// The window's text, UTF-16 with a terminator, cut to capacity - 1 units; answers the length copied.
int getWindowText(WindowHandle window, MCHAR* buffer, int capacity);
bool setWindowText(WindowHandle window, const MCHAR* text);
// A free word per window; answers the previous value.
MWORD setWindowUserData(WindowHandle window, MWORD data);
MWORD getWindowUserData(WindowHandle window);

// Replaces the window's procedure and answers the previous one (null when the window does not exist).
WindowProc setWindowProc(WindowHandle window, WindowProc proc);
WindowProc getWindowProc(WindowHandle window);
// Calls a procedure (the previous one of a subclassing chain); a null procedure is the default one.
MWORD callWindowProc(WindowProc proc, WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
// Default processing: erase-background answers 1, close destroys the window, paint validates it; else 0.
MWORD defaultWindowProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);

// Queues a message from any thread and wakes the loop. A window of 0 posts to the queue itself
// (the message is dispatched to no window). False when the window does not exist.
bool postMessage(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
// On the UI thread a direct call of the window's procedure; from another thread the message is handed
// to the UI thread, which runs it inside its next get or peek, and the caller waits for the answer.
// Answers 0 for a handle that names no window.
MWORD sendMessage(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
// Queues MSG_QUIT with the exit code; get then answers 0.
void postQuitMessage(int exitCode);

// Blocks until a message for the filter window (0: any) is there. Posted messages come first, then
// paint for an invalidated window, then due timers. Answers 0 for MSG_QUIT, else 1.
int getMessage(Message& message, WindowHandle filter);
// As getMessage without blocking: answers 1 when a message was found (and removed with PEEK_REMOVE).
int peekMessage(Message& message, WindowHandle filter, uint32_t flags);
// Turns a key-down of a character key into a posted MSG_CHAR; answers whether it did.
bool translateMessage(const Message& message);
// Calls the procedure of the message's window, or the timer call-back for a timer message that carries one.
MWORD dispatchMessage(const Message& message);

// Paint requests without regions yet: a window is invalid until validated or painted by default processing.
bool invalidateWindow(WindowHandle window);
bool validateWindow(WindowHandle window);

// Starts or restarts a timer of the window (elapse in ms, at least 1). With a call-back the timer message
// carries it in lParam and dispatch calls it. Answers the timer id, 0 on failure.
MUWORD setTimer(WindowHandle window, MUWORD timerId, int elapseMs, TimerProc proc);
bool killTimer(WindowHandle window, MUWORD timerId);

// System cursors by their standard ids; the handle of a known cursor is never 0.
enum : uint32_t {
    CURSOR_ARROW = 32512,
    CURSOR_WAIT = 32514,
};
MUWORD loadSystemCursor(uint32_t id);

// The thread that owns the queue: the first one that creates a window or gets or peeks a message.
bool isUIThread();
// Number of posted messages waiting (tests read it).
int pendingMessageCount();
// Wakes a blocked get so it looks at the clock and the queue again (timers follow plat::tickMillis, which
// tests drive through the test clock).
void wakeMessageLoop();
// Forgets every window, class, timer and message and the UI thread (between tests).
void resetWindowSystem();

}  // namespace plat
