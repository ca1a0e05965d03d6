// Input of the window system: focus, capture, activation, key state, hot keys, routing of injected input, the pump.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/WindowTable.h"

namespace plat {
namespace win {

namespace {

// Both limits are inclusive and are tested in routeStylus().
constexpr uint64_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;
// Soft keys arrive as these command identifiers.
constexpr int kFirstSoftKeyCommand = 100;
// The title bar's OK button: command 1 with this notification.
constexpr int kTitleOkCommand = 1;
constexpr int kTitleOkNotification = 0x1000;
// Hot-key modifier bits of the hot-key message: alt 1, control 2, shift 4.
uint32_t hotKeyModifiers(int modifiers)
{
    // Only for the message's lParam: routeKey() compares a hot key's modifiers with the event's
    // own bits, not with these.
    return ((modifiers & InputEvent::ALT) ? 1u : 0u) | ((modifiers & InputEvent::CONTROL) ? 2u : 0u) |
           ((modifiers & InputEvent::SHIFT) ? 4u : 0u);
}

// A disabled ancestor disables everything below it, so the walk goes up to the top-level window.
// Window 0 and a handle without a record give false.
bool isEnabledChain(State& s, WindowHandle window)
{
    for (WindowHandle h = window; h != 0;) {
        WindowRecord* w = findWindowRecord(s, h);
        if (!w || (w->style & WINDOW_DISABLED))
            return false;
        h = w->parent;
    }
    return window != 0;
}

// The deepest shown, enabled window under the screen point, topmost first; 0 when none.
WindowHandle hitTest(State& s, int x, int y)
{
    // Goes down one level of the tree per round. Each list has its topmost window last, hence the
    // reverse walk.
    const std::vector<WindowHandle>* level = &s.topLevel;
    WindowHandle found = 0;
    for (;;) {
        WindowHandle next = 0;
        for (auto it = level->rbegin(); it != level->rend(); ++it) {
            WindowRecord* w = findWindowRecord(s, *it);
            if (!w || !(w->style & WINDOW_VISIBLE) || w->minimized)
                continue;
            GdiRect r = screenRect(s, *it);
            // The right and bottom edges are outside: a window from 0 to 100 takes x = 99 but not
            // 100.
            if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
                continue;
            // A disabled child lets the stylus through to its parent; a disabled top-level window takes nothing.
            if (w->style & WINDOW_DISABLED) {
                if (w->parent == 0)
                    return 0;
                continue;
            }
            next = *it;
            break;
        }
        // No child was hit, so the window found one level up takes the point; in the first round
        // that is 0.
        if (!next)
            return found;
        found = next;
        level = &findWindowRecord(s, next)->children;
    }
}

// The window that stands for the program: the active one, else the topmost shown top-level window.
WindowHandle commandWindow(State& s)
{
    if (s.active && findWindowRecord(s, s.active))
        return s.active;
    for (auto it = s.topLevel.rbegin(); it != s.topLevel.rend(); ++it) {
        WindowRecord* w = findWindowRecord(s, *it);
        // Topmost windows are passed over here, as activate() does too.
        if (w && !w->topmost && isShown(s, *it))
            return *it;
    }
    return 0;
}

// Called with the lock held; the stylus buttons are added by the caller.
MUWORD keyFlags(State& s)
{
    MUWORD flags = 0;
    if (s.keysDown[KEY_SHIFT])
        flags |= MOUSE_SHIFT;
    if (s.keysDown[KEY_CONTROL])
        flags |= MOUSE_CONTROL;
    return flags;
}

// Makes the top-level window of the given one active and answers the one active before. The value
// of how goes into the low word of the new window's MSG_ACTIVATE: 1 when a program asks, 2 when a
// stylus press does. Window 0 leaves no window active.
WindowHandle activate(WindowHandle window, int how)
{
    State& s = state();
    WindowHandle old;
    bool oldMinimized = false, newMinimized = false;
    {
        std::lock_guard<std::mutex> held(s.lock);
        if (window) {
            window = topLevelOf(s, window);
            WindowRecord* w = findWindowRecord(s, window);
            // A topmost window does not become active: the current one stays, and no message is
            // sent.
            if (!w || w->topmost)
                return s.active;
            newMinimized = w->minimized;
        }
        old = s.active;
        if (old == window)
            return old;
        s.active = window;
        if (WindowRecord* o = findWindowRecord(s, old))
            oldMinimized = o->minimized;
        else
            old = 0;
    }
    // Sent after the lock is released, since sendMessage() takes it and the mutex is not
    // recursive. The old window hears first; should its handler destroy the new one, the next send
    // finds no record and does nothing.
    if (old)
        sendMessage(old, MSG_ACTIVATE, makeLong(0, oldMinimized), (MWORD)window);
    if (window)
        sendMessage(window, MSG_ACTIVATE, makeLong(how, newMinimized), (MWORD)old);
    return old;
}

// The flag of a button in the stylus messages' wParam.
MUWORD buttonFlag(InputEvent::Button button)
{
    return button == InputEvent::RIGHT ? MOUSE_RIGHT : button == InputEvent::MIDDLE ? MOUSE_MIDDLE : MOUSE_LEFT;
}

// The buttons held follow the stylus whether or not a window takes its message: none may be under it, or an earlier
// handler of the same input may have destroyed the one it was meant for. Called with the lock held.
void noteButton(State& s, const InputEvent& event)
{
    const MUWORD button = buttonFlag(event.button);
    if (event.type == InputEvent::STYLUS_DOWN)
        s.buttonsDown |= button;
    else if (event.type == InputEvent::STYLUS_UP)
        s.buttonsDown &= ~button;
}

// The press, release or double-click message of a button.
uint32_t buttonMessage(InputEvent::Button button, InputEvent::Type type, bool twice)
{
    const uint32_t first = button == InputEvent::RIGHT    ? MSG_RBUTTONDOWN
                           : button == InputEvent::MIDDLE ? MSG_MBUTTONDOWN
                                                          : MSG_LBUTTONDOWN;
    // Relies on each button's three message numbers being consecutive: press, release,
    // double-click.
    if (type == InputEvent::STYLUS_UP)
        return first + 1;
    return twice ? first + 2 : first;
}

// Finds the window, sends it MSG_SETCURSOR at once, raises and activates its top-level window on a
// press, then posts the stylus message. It must be entered without the lock, because the sends run
// window procedures that may call back into the window system.
void routeStylus(const InputEvent& event)
{
    State& s = state();
    WindowHandle hit, target, hover;
    uint32_t message = event.type == InputEvent::STYLUS_MOVE ? MSG_MOUSEMOVE : buttonMessage(event.button, event.type, false);
    {
        std::lock_guard<std::mutex> held(s.lock);
        hit = hitTest(s, event.x, event.y);
        // A captured stylus goes to the capturing window wherever it is, even outside that window.
        target = s.capture ? s.capture : hit;
        hover = s.hover;
        // Under capture the hover stays as it was.
        if (!s.capture)
            s.hover = hit;
    }
    // The set-cursor message comes first, with the hit code; a captured stylus gets none.
    if (target == hit) {
        // With nothing under the stylus, the window it just left is told HIT_NOWHERE. That happens
        // once, as s.hover is 0 by then.
        if (hit)
            sendMessage(hit, MSG_SETCURSOR, hit, makeLong(HIT_CLIENT, (int32_t)message));
        else if (hover && isWindow(hover))
            sendMessage(hover, MSG_SETCURSOR, 0, makeLong(HIT_NOWHERE, (int32_t)message));
    }
    if (!target) {
        std::lock_guard<std::mutex> held(s.lock);
        noteButton(s, event);
        return;
    }
    if (event.type == InputEvent::STYLUS_DOWN) {
        WindowHandle top;
        bool topmost;
        {
            std::lock_guard<std::mutex> held(s.lock);
            top = topLevelOf(s, target);
            WindowRecord* t = findWindowRecord(s, top);
            topmost = !t || t->topmost;
            // Already active: 0 skips both raising and activating.
            if (s.active == top)
                top = 0;
        }
        if (top && !topmost) {
            bringWindowToTop(top);
            // Done before the press is posted, so MSG_ACTIVATE is handled ahead of it.
            activate(top, 2);
        }
    }
    std::lock_guard<std::mutex> held(s.lock);
    // Comes before wParam is put together: a left press carries MOUSE_LEFT, and its release no
    // longer does.
    noteButton(s, event);
    // Looked up again because the cursor and activation handlers ran without the lock and may have
    // destroyed the target.
    WindowRecord* w = findWindowRecord(s, target);
    if (!w)
        return;
    GdiPoint origin = screenOrigin(s, target);
    // Relative to the target's origin, so negative when a captured stylus is left of or above it.
    // The 64-bit subtraction cannot overflow, and the result is clamped to int.
    int cx = saturateToInt((int64_t)event.x - origin.x), cy = saturateToInt((int64_t)event.y - origin.y);
    if (event.type == InputEvent::STYLUS_DOWN) {
        uint64_t now = tickMillis();
        // A press at (100, 50) at tick 1000 and one at (103, 48) at tick 1400 in the same window
        // make a double click: 400 ms, 3 and 2 pixels. The class must have asked for it with
        // CLASS_DBLCLKS, otherwise both are plain presses.
        bool twice = (w->classStyles & CLASS_DBLCLKS) && target == s.lastDownWindow &&
                     event.button == s.lastDownButton && now - s.lastDownTime <= kDoubleClickMs &&
                     std::abs(event.x - s.lastDownX) <= kDoubleClickDistance &&
                     std::abs(event.y - s.lastDownY) <= kDoubleClickDistance;
        message = buttonMessage(event.button, event.type, twice);
        // A third press starts again as a single one.
        s.lastDownWindow = twice ? 0 : target;
        s.lastDownButton = event.button;
        s.lastDownTime = now;
        s.lastDownX = event.x;
        s.lastDownY = event.y;
    }
    Message m;
    m.window = target;
    m.message = message;
    m.wParam = keyFlags(s) | s.buttonsDown;
    m.lParam = makeLong(cx, cy);
    m.time = (int64_t)tickMillis();
    // Posted rather than sent, so it is handled in order with the other queued messages. No wake
    // is needed: takeInput() routes on the thread that reads the queue.
    s.posted.push_back(m);
    ++s.changes;
}

void routeKey(const InputEvent& event)
{
    State& s = state();
    bool down = event.type == InputEvent::KEY_DOWN;
    std::lock_guard<std::mutex> held(s.lock);
    // The event's modifiers come first and its own key after, so that the key has the last word:
    // pressing Shift with no modifier set still marks KEY_SHIFT down.
    s.keysDown[KEY_SHIFT] = (event.modifiers & InputEvent::SHIFT) != 0;
    s.keysDown[KEY_CONTROL] = (event.modifiers & InputEvent::CONTROL) != 0;
    s.keysDown[KEY_MENU] = (event.modifiers & InputEvent::ALT) != 0;
    if (event.key > 0 && event.key < 256)
        s.keysDown[event.key] = down;
    Message m;
    m.time = (int64_t)tickMillis();
    if (down) {
        // Hot keys come before the focus and need exactly the same modifiers. Just the key-down is
        // taken; the matching key-up goes to the focused window as usual.
        for (const HotKey& k : s.hotKeys) {
            if (k.key != event.key || k.modifiers != (uint32_t)event.modifiers)
                continue;
            m.window = k.window;
            m.message = MSG_HOTKEY;
            m.wParam = (MUWORD)k.id;
            // Low word the modifier bits, high word the key.
            m.lParam = makeLong((int32_t)hotKeyModifiers(event.modifiers), event.key);
            s.posted.push_back(m);
            ++s.changes;
            return;
        }
    }
    WindowHandle target = s.focus ? s.focus : s.active;
    // With neither focus nor active window, or with the target disabled, the key is dropped; the
    // key state above has been updated all the same.
    if (!isEnabledChain(s, target))
        return;
    m.window = target;
    m.message = down ? MSG_KEYDOWN : MSG_KEYUP;
    m.wParam = (MUWORD)event.key;
    m.lParam = down ? 1 : (MWORD)(uint32_t)0xC0000001u;
    s.posted.push_back(m);
    ++s.changes;
}

void routeCommand(const InputEvent& event)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowHandle target = commandWindow(s);
    if (!target)
        return;
    Message m;
    m.window = target;
    m.time = (int64_t)tickMillis();
    if (event.type == InputEvent::SOFT_KEY) {
        m.message = MSG_COMMAND;
        // Soft key 0 arrives as command 100, soft key 1 as 101.
        m.wParam = (MUWORD)makeLong(kFirstSoftKeyCommand + event.key, 0);
    } else if (event.type == InputEvent::TITLE_OK) {
        m.message = MSG_COMMAND;
        m.wParam = (MUWORD)makeLong(kTitleOkCommand, kTitleOkNotification);
    } else {
        // What remains is InputEvent::CLOSE, as routeInput() passes no other type here.
        m.message = MSG_CLOSE;
    }
    s.posted.push_back(m);
    ++s.changes;
}

} // namespace

void routeInput(const InputEvent& event)
{
    switch (event.type) {
    case InputEvent::STYLUS_DOWN:
    case InputEvent::STYLUS_MOVE:
    case InputEvent::STYLUS_UP:
        routeStylus(event);
        break;
    case InputEvent::KEY_DOWN:
    case InputEvent::KEY_UP:
        routeKey(event);
        break;
    case InputEvent::SOFT_KEY:
    case InputEvent::TITLE_OK:
    case InputEvent::CLOSE:
        routeCommand(event);
        break;
    }
}

// Takes the lock itself, so the caller must have released it. Without this, handles of dropped
// windows would stay as focus, active window or capture.
void resetInput(State& s)
{
    std::lock_guard<std::mutex> held(s.lock);
    s.focus = s.active = s.capture = s.hover = s.lastDownWindow = 0;
    s.buttonsDown = 0;
    s.lastDownButton = InputEvent::LEFT;
    s.lastDownTime = 0;
    std::fill(std::begin(s.keysDown), std::end(s.keysDown), false);
}

} // namespace win

using namespace win;

WindowHandle setFocus(WindowHandle window)
{
    State& s = state();
    WindowHandle old;
    {
        std::lock_guard<std::mutex> held(s.lock);
        // 0 is accepted and takes the focus away; an unknown handle leaves the focus alone.
        if (window && !findWindowRecord(s, window))
            return 0;
        old = s.focus;
        if (old == window)
            return old;
        s.focus = window;
    }
    // The new focus is already stored, so getFocus() in either handler answers the new window
    // unless a handler moved it on. Each window is checked just before its message, as the first
    // handler may destroy the second.
    if (old && isWindow(old))
        sendMessage(old, MSG_KILLFOCUS, window, 0);
    if (window && isWindow(window))
        sendMessage(window, MSG_SETFOCUS, old, 0);
    return old;
}

WindowHandle getFocus()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return s.focus;
}

WindowHandle setCapture(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowHandle old = s.capture;
    // An unknown handle, 0 among them, leaves the capture as it is; releaseCapture() is the way to
    // end it.
    if (findWindowRecord(s, window))
        s.capture = window;
    return old;
}

bool releaseCapture()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    // Ends the capture whichever window holds it, and tells no window.
    s.capture = 0;
    return true;
}

WindowHandle getCapture()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return s.capture;
}

WindowHandle setActiveWindow(WindowHandle window) { return activate(window, 1); }

WindowHandle getActiveWindow()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return s.active;
}

bool setForegroundWindow(WindowHandle window)
{
    WindowHandle top;
    {
        State& s = state();
        std::lock_guard<std::mutex> held(s.lock);
        top = topLevelOf(s, window);
    }
    if (!top)
        return false;
    // A topmost window is raised as well, but activate() then leaves the active window as it was;
    // the answer is still true.
    bringWindowToTop(top);
    activate(top, 1);
    return true;
}

bool isKeyDown(int virtualKey)
{
    // The same range that routeKey() records, 1 to 255.
    if (virtualKey <= 0 || virtualKey >= 256)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return s.keysDown[virtualKey];
}

bool registerHotKey(WindowHandle window, int id, uint32_t modifiers, int virtualKey)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (!findWindowRecord(s, window))
        return false;
    // A key with its modifiers belongs to one registration at a time, even within one window. The
    // modifiers are kept in the bits of InputEvent, since routeKey() compares them directly.
    for (const HotKey& k : s.hotKeys)
        if (k.key == virtualKey && k.modifiers == modifiers)
            return false;
    s.hotKeys.push_back(HotKey{window, id, modifiers, virtualKey});
    return true;
}

bool unregisterHotKey(WindowHandle window, int id)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    auto it = std::find_if(s.hotKeys.begin(), s.hotKeys.end(),
                           [&](const HotKey& k) { return k.window == window && k.id == id; });
    if (it == s.hotKeys.end())
        return false;
    s.hotKeys.erase(it);
    return true;
}

void injectInput(const InputEvent& event)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        s.input.push_back(event);
        // The count changes under the lock: a waiting getMessage() wakes on a changed count, not
        // on the notification alone.
        ++s.changes;
    }
    s.wake.notify_all();
}

void injectStylus(InputEvent::Type type, int x, int y, InputEvent::Button button)
{
    InputEvent e{type};
    e.x = x;
    e.y = y;
    e.button = button;
    injectInput(e);
}

void injectKey(int virtualKey, bool down, int modifiers)
{
    InputEvent e{down ? InputEvent::KEY_DOWN : InputEvent::KEY_UP};
    e.key = virtualKey;
    e.modifiers = modifiers;
    injectInput(e);
}

void injectSoftKey(int which)
{
    InputEvent e{InputEvent::SOFT_KEY};
    e.key = which;
    injectInput(e);
}

void injectTitleBarOk() { injectInput(InputEvent{InputEvent::TITLE_OK}); }

void connectPresenterInput()
{
    Display::routeInput([](const InputEvent& e) { injectInput(e); });
}

// Handles everything that is ready and answers how many messages that was. A paint message returns
// until its window is validated, so a handler that neither validates nor passes MSG_PAINT on would
// keep this loop going.
int pumpUntilIdle()
{
    Message m;
    int n = 0;
    while (peekMessage(m, 0, PEEK_KEEP)) {
        // Looked at before removal so that the quit stays pending for the outer loop.
        if (m.message == MSG_QUIT)
            break;
        peekMessage(m, 0, PEEK_REMOVE);
        translateMessage(m);
        dispatchMessage(m);
        ++n;
    }
    return n;
}

} // namespace plat
