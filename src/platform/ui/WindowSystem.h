// The in-process window manager and the one message queue of the UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/PlatformTypes.h"
#include "platform/display/InputEvent.h"
#include "platform/gdi/GdiTypes.h"

namespace plat {

class DeviceContext;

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

// Window styles the layer itself looks at; the low 16 bits belong to the window's class.
enum : uint32_t {
    WINDOW_POPUP = 0x80000000,
    WINDOW_CHILD = 0x40000000,
    WINDOW_VISIBLE = 0x10000000,
    WINDOW_DISABLED = 0x08000000,
    WINDOW_CLIPSIBLINGS = 0x04000000,
    WINDOW_BORDER = 0x00800000,
    WINDOW_VSCROLL = 0x00200000,
    WINDOW_HSCROLL = 0x00100000,
    WINDOW_TABSTOP = 0x00010000,
};

// showWindow commands.
enum : int {
    SHOW_HIDE = 0,
    SHOW_NORMAL = 1,
    SHOW_MINIMIZED = 2,
    SHOW_MAXIMIZED = 3,
    SHOW_SHOW = 5,
    SHOW_RESTORE = 9,
};

// Size message kinds (wParam).
enum : MUWORD {
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
    SIZE_MAXIMIZED = 2,
};

// Button and key flags of stylus messages (wParam).
enum : MUWORD {
    MOUSE_LEFT = 0x1,
    MOUSE_RIGHT = 0x2,
    MOUSE_SHIFT = 0x4,
    MOUSE_CONTROL = 0x8,
    MOUSE_MIDDLE = 0x10,
};

// Hit-test codes of the set-cursor message.
enum : int {
    HIT_NOWHERE = 0,
    HIT_CLIENT = 1,
};

// Virtual keys the layer itself looks at.
enum : int {
    KEY_BACK = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_MENU = 18,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_DELETE = 46,
};

// System colours by their standard indexes.
enum : int {
    SYSCOLOR_WINDOW = 5,
    SYSCOLOR_WINDOWTEXT = 8,
    SYSCOLOR_HIGHLIGHT = 13,
    SYSCOLOR_HIGHLIGHTTEXT = 14,
    SYSCOLOR_BTNFACE = 15,
    SYSCOLOR_BTNSHADOW = 16,
    SYSCOLOR_GRAYTEXT = 17,
    SYSCOLOR_BTNTEXT = 18,
    SYSCOLOR_BTNHIGHLIGHT = 20,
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

// Creates a window of a registered class (0 when the class is unknown or the parent is no window). A pop-up
// window with a parent is a top-level window owned by it: getParent answers the owner, and it goes with it.
// The procedure receives MSG_CREATE with createParam as lParam, as a direct call.
WindowHandle createWindow(const MCHAR* className, const MCHAR* text, uint32_t style, int x, int y, int width,
                          int height, WindowHandle parent, MWORD createParam);
// Sends MSG_DESTROY to the window and its descendants (the window first) and removes them;
// messages still queued for them are dropped. False for a handle that names no window.
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
// First top-level window of the class (and the text, when text is not null), oldest first.
WindowHandle findWindow(const MCHAR* className, const MCHAR* text);
// The parent, or the owner of a pop-up window.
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
// Default processing: erase-background answers 1, close destroys the window, paint validates it, set-text
// stores the text (answering 1), set-font stores the font, set-icon stores the small or big icon (answering the one
// it replaces) and get-icon answers it; else 0.
MWORD defaultWindowProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);

// Queues a message from any thread and wakes the loop. A window of 0 posts to the queue itself
// (the message is dispatched to no window). False when the window does not exist.
bool postMessage(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
// On the UI thread a direct call of the window's procedure; from another thread the message is handed
// to the UI thread, which runs it inside its next get or peek, and the caller waits for the answer.
// Answers 0 for a handle that names no window.
MWORD sendMessage(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
// Whether the procedure running on this thread was called for a sent message (sendMessage, window creation and
// destruction) rather than one that dispatchMessage took from the queue or input the loop routed. Only a sent
// message may carry an address (a context, a text): anybody can post.
bool inSendMessage();
// Queues MSG_QUIT with the exit code; get then answers 0.
void postQuitMessage(int exitCode);
// Ends the loop once the tick count reaches endTick: the first get from then on calls atEnd on the UI thread (when
// given) and answers MSG_QUIT with code 0. Serves batch runs without a display, which end after a set time.
void endLoopAt(uint64_t endTick, std::function<void()> atEnd);
// A step of the loop's own that get runs on the UI thread (without the lock) once the tick reaches firstTick, then
// again at each tick the step answers (at least a tick later), until it answers 0. Serves input played from a script:
// what the step injects is routed before the step runs again. A new step replaces the one set before.
void setLoopStep(std::function<uint64_t(uint64_t now)> step, uint64_t firstTick);
// The tick at which the loop last routed input or handed on a paint message: how long the program has been quiet
// for a user. Posted messages and timers do not count, as programs keep their own periodic work going through them.
uint64_t lastLoopActivityTick();

// Blocks until a message for the filter window (0: any) is there. Posted messages come first, then
// paint for an invalidated window, then due timers. Answers 0 for MSG_QUIT, else 1.
int getMessage(Message& message, WindowHandle filter);
// As getMessage without blocking: answers 1 when a message was found (and removed with PEEK_REMOVE).
int peekMessage(Message& message, WindowHandle filter, uint32_t flags);
// Turns a key-down of a character key into a posted MSG_CHAR; answers whether it did.
bool translateMessage(const Message& message);
// Calls the procedure of the message's window, or the timer call-back for a timer message that carries one.
MWORD dispatchMessage(const Message& message);

// The window tree. Positions are in the parent's client coordinates (screen coordinates at the top level);
// a window's client area is its whole rectangle.
bool showWindow(WindowHandle window, int command);
// The window and all its ancestors are shown (and none is minimised).
bool isWindowVisible(WindowHandle window);
bool isIconic(WindowHandle window);
// Moves and sizes the window; the uncovered area and, with repaint, the window are painted again. A new size is
// reported to the window by a size message.
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
bool getWindowRect(WindowHandle window, GdiRect& screen);
bool getClientRect(WindowHandle window, GdiRect& client);
bool clientToScreen(WindowHandle window, GdiPoint& point);
bool screenToClient(WindowHandle window, GdiPoint& point);
// Moves the window under another parent (0: the top level), keeping its position numbers; false when either
// handle names no window or the new parent lies inside the window.
bool setParent(WindowHandle window, WindowHandle parent);
// Children of the window (0: the top-level windows), bottom to top.
int getChildren(WindowHandle window, WindowHandle* out, int capacity);
// Z-order among the window's siblings.
bool bringWindowToTop(WindowHandle window);
bool sendWindowToBack(WindowHandle window);
// A disabled window and its children get no stylus or key input; answers whether the window was disabled before.
bool enableWindow(WindowHandle window, bool enable);
bool isWindowEnabled(WindowHandle window);
uint32_t getWindowStyle(WindowHandle window);
bool setWindowStyle(WindowHandle window, uint32_t style);
// The control identifier carried by commands of child windows.
bool setWindowId(WindowHandle window, int id);
int getWindowId(WindowHandle window);
// The font handle a set-font message left (0: the system font).
MUWORD getWindowFont(WindowHandle window);
const MCHAR* getWindowClassName(WindowHandle window, MCHAR* buffer, int capacity);

// Update regions and painting, from any thread. The update is kept as the box around what was invalidated, in
// client coordinates; a null rectangle is the whole client area. Only shown windows get paint messages.
bool invalidateRect(WindowHandle window, const GdiRect* rect);
bool validateRect(WindowHandle window, const GdiRect* rect);
bool invalidateWindow(WindowHandle window);
bool validateWindow(WindowHandle window);
// False when the window has nothing to paint.
bool getUpdateRect(WindowHandle window, GdiRect& update);
// A paint context clipped to the update within the window's visible area (its rectangle inside its ancestors,
// less the shown siblings above it and its shown children); validates the window. paint receives the update.
// Null for a handle that names no window.
DeviceContext* beginPaint(WindowHandle window, GdiRect& paint);
// Deletes the context and shows the painted area of the screen.
void endPaint(WindowHandle window, DeviceContext* context);
// A context over the window's visible area, outside of paint.
DeviceContext* getWindowContext(WindowHandle window);
void releaseWindowContext(WindowHandle window, DeviceContext* context);
// Sends the paint message now when the window has something to paint.
bool updateWindow(WindowHandle window);
// The visible area of the window in screen coordinates (disjoint rectangles).
int getVisibleRects(WindowHandle window, GdiRect* out, int capacity);

// Focus, capture and activation (UI thread). Focus changes send kill-focus to the old window, then set-focus to
// the new one, before they return. Answer the previous window.
WindowHandle setFocus(WindowHandle window);
WindowHandle getFocus();
WindowHandle setCapture(WindowHandle window);
bool releaseCapture();
WindowHandle getCapture();
// Activates a top-level window: the active one gets an activate message with state 0, then the new one with
// state (1, or 2 for a stylus click). Windows that stay on top never become active.
WindowHandle setActiveWindow(WindowHandle window);
WindowHandle getActiveWindow();
// Brings the window's top-level window to the top and activates it.
bool setForegroundWindow(WindowHandle window);
// Whether the key is down as the routed input left it (shift, control, alt and the rest).
bool isKeyDown(int virtualKey);
// A key pressed with these modifiers (InputEvent bits) reaches the window as a hot-key message instead.
bool registerHotKey(WindowHandle window, int id, uint32_t modifiers, int virtualKey);
bool unregisterHotKey(WindowHandle window, int id);

// System colours as 0x00BBGGRR words.
ColorRef getSysColor(int index);

// Input from any thread (the presenter, tests). It is routed on the UI thread when the loop takes it: stylus to the
// capture window or the shown, enabled window under the point (a set-cursor message first; double clicks for
// classes that ask for them: same window, within 500 ms and 4 pixels), keys to the focus window (else the active
// window), soft keys as commands 101 and 102 to the active window, the title bar's OK as command 1 (notification
// 0x1000) to it, closing as a close message to it.
void injectInput(const InputEvent& event);
// The stylus is the left button; the right and middle ones come as their own messages (a mouse on the host).
void injectStylus(InputEvent::Type type, int x, int y, InputEvent::Button button = InputEvent::LEFT);
void injectKey(int virtualKey, bool down, int modifiers = 0);
// Soft key 1 (left) or 2 (right).
void injectSoftKey(int which);
// The OK button of the active window's title bar: command 1 with the notification 0x1000 to that window.
void injectTitleBarOk();
// Hands the presenter's input to injectInput; a screen not yet made is not made for it (see Display::routeInput).
void connectPresenterInput();
// Dispatches posted messages, input, paints and due timers (on the test clock) until none is left; answers the
// number of messages dispatched. Stops at a quit message, which it leaves queued.
int pumpUntilIdle();

// Watches the stylus messages of a window as they are dispatched to it, before its procedure sees them (the ink
// overlay): the press, double-click, move and release of the left button, with their client coordinates. A window
// keeps its observers until they are removed or it is destroyed; false when the window does not exist.
typedef void (*StylusObserver)(void* context, WindowHandle window, uint32_t message, MUWORD wParam, int x, int y);
bool addStylusObserver(WindowHandle window, StylusObserver observer, void* context);
bool removeStylusObserver(WindowHandle window, StylusObserver observer, void* context);

// Starts or restarts a timer of the window (elapse in ms, at least 1). With a call-back the timer message
// carries it in lParam and dispatch calls it. Answers the timer id, 0 on failure.
MUWORD setTimer(WindowHandle window, MUWORD timerId, int elapseMs, TimerProc proc);
bool killTimer(WindowHandle window, MUWORD timerId);

// System cursors by their standard ids; the handle of a known cursor is never 0.
enum : uint32_t {
    CURSOR_ARROW = 32512,
    CURSOR_WAIT = 32514,
    CURSOR_APPSTARTING = 32648,
};
MUWORD loadSystemCursor(uint32_t id);

// The thread that owns the queue: the one that claimed it, else the first one that creates a window or gets or
// peeks a message.
bool isUIThread();
// Makes the calling thread the owner of the queue.
void claimUIThread();
// Number of posted messages waiting (tests read it).
int pendingMessageCount();
// Wakes a blocked get so it looks at the clock and the queue again (timers follow plat::tickMillis, which
// tests drive through the test clock).
void wakeMessageLoop();
// Forgets every window, class, timer, message and input and the UI thread (between tests); the system's control
// classes are registered again.
void resetWindowSystem();

}  // namespace plat
