// Inside the window manager: the table of classes, windows, timers and queued messages, and the focus state.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/display/InputEvent.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/ui/WindowSystem.h"

namespace plat {
namespace win {

struct ClassRecord {
    std::u16string name;
    uint32_t styles;
    WindowProc proc;
    MUWORD background;
};

struct WindowRecord {
    std::u16string className;
    uint32_t classStyles = 0;
    std::u16string text;
    uint32_t style = 0;
    // In the parent's client coordinates (screen coordinates for top-level windows).
    int x = 0, y = 0, width = 0, height = 0;
    WindowHandle parent = 0;
    // The owner of a pop-up window, which is a top-level window itself.
    WindowHandle owner = 0;
    // Bottom to top.
    std::vector<WindowHandle> children;
    WindowProc proc = nullptr;
    MWORD userData = 0;
    int id = 0;
    MUWORD font = 0;
    // Icon handles the set-icon message left.
    MUWORD smallIcon = 0, bigIcon = 0;
    // Client coordinates; empty when nothing waits to be painted.
    GdiRect update = {0, 0, 0, 0};
    bool minimized = false;
    bool maximized = false;
    // Where a maximised window goes back to: kept as position and size, which any int may be.
    int restoredX = 0, restoredY = 0, restoredWidth = 0, restoredHeight = 0;
    // Stays above the other top-level windows and never becomes active (the soft input panel).
    bool topmost = false;
    // Watchers of the stylus messages dispatched to the window, in the order they were added.
    std::vector<std::pair<StylusObserver, void*>> stylusObservers;
    // Told of its destruction already: a destroy asked for meanwhile leaves it to the one under way.
    bool dying = false;
};

struct TimerRecord {
    WindowHandle window;
    MUWORD id;
    int elapse;
    TimerProc proc;
    uint64_t due;
};

// A message sent from another thread; the UI thread answers it inside get or peek.
struct SentMessage {
    Message message;
    MWORD result = 0;
    bool done = false;
};

struct HotKey {
    WindowHandle window;
    int id;
    uint32_t modifiers;
    int key;
};

struct State {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<ClassRecord> classes;
    std::unordered_map<WindowHandle, WindowRecord> windows;
    // Creation order, for lookups by class and for paint order.
    std::vector<WindowHandle> order;
    // Top-level windows, bottom to top.
    std::vector<WindowHandle> topLevel;
    std::deque<Message> posted;
    std::deque<SentMessage*> sent;
    // Input from the presenter or the tests, routed on the UI thread when it is taken.
    std::deque<InputEvent> input;
    std::vector<TimerRecord> timers;
    std::vector<HotKey> hotKeys;
    bool quitPending = false;
    int quitCode = 0;
    // A run that ends at a given tick (see endLoopAt): 0 when none is set.
    uint64_t endTick = 0;
    std::function<void()> atEnd;
    // The loop's own step (see setLoopStep) and the tick it is due at: 0 when none is set.
    std::function<uint64_t(uint64_t)> loopStep;
    uint64_t stepDue = 0;
    // The tick at which the loop last routed input or handed on a paint message.
    uint64_t lastActivity = 0;
    // 64-bit and only counting up, so a handle is never handed out twice.
    WindowHandle nextHandle = 0x10000;
    MUWORD nextTimerId = 0x7F00;
    bool hasOwner = false;
    std::thread::id owner;
    // Counts every change a blocked get must look at (posts, sends, quit, paint, timers, input, wake-ups).
    uint64_t changes = 0;

    WindowHandle focus = 0;
    WindowHandle active = 0;
    WindowHandle capture = 0;
    // Pointer state of the routing: the buttons held (MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE).
    MUWORD buttonsDown = 0;
    WindowHandle hover = 0;
    WindowHandle lastDownWindow = 0;
    InputEvent::Button lastDownButton = InputEvent::LEFT;
    uint64_t lastDownTime = 0;
    int lastDownX = 0, lastDownY = 0;
    bool keysDown[256] = {};
};

State& state();

WindowRecord* findWindowRecord(State& s, WindowHandle window);
void claimOwner(State& s);
bool isOwner(const State& s);
// Effectively visible: the window and all its ancestors are shown and none is minimised.
bool isShown(State& s, WindowHandle window);
// The window's rectangle in screen coordinates.
GdiRect screenRect(State& s, WindowHandle window);
GdiPoint screenOrigin(State& s, WindowHandle window);
// The top-level window the window belongs to (itself when it is one).
WindowHandle topLevelOf(State& s, WindowHandle window);
// Puts the window at the top of its siblings; top-level windows that stay on top stay above the others.
void placeOnTop(State& s, std::vector<WindowHandle>& siblings, WindowHandle window, bool topmost);
// Adds the screen area to the update of every shown window under it. Called with the lock held.
void invalidateScreenArea(State& s, const GdiRect& area);
// Routes one input event on the UI thread; called without the lock.
void routeInput(const InputEvent& event);
// Forgets the routing state and the controls' own data (between tests). Called without the lock.
void resetInput(State& s);
void resetControls();
// Registers the system's control classes ("EDIT", "BUTTON", "LISTBOX", "Static") and the soft input panel's.
void registerSystemClasses(State& s);

} // namespace win
} // namespace plat
