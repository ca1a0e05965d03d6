// The in-process window manager and the one message queue of the UI thread.
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowTable.h"

namespace plat {
namespace win {

State& state() {
    // Never destroyed: threads may still post while the process ends.
    static State* s = [] {
        // The classes go in through the reference: calling state() from here would enter its own
        // unfinished initialisation.
        State* made = new State;
        registerSystemClasses(*made);
        return made;
    }();
    return *s;
}

// The first thread that creates a window or reads messages becomes the UI thread; later calls
// change nothing. Called with the lock held.
void claimOwner(State& s) {
    if (s.hasOwner) return;
    s.hasOwner = true;
    s.owner = std::this_thread::get_id();
}

bool isOwner(const State& s) { return s.hasOwner && s.owner == std::this_thread::get_id(); }

// The record is to be used under the lock only, as destroyWindow() may erase it as soon as the
// lock is free.
WindowRecord* findWindowRecord(State& s, WindowHandle window) {
    auto it = s.windows.find(window);
    return it == s.windows.end() ? nullptr : &it->second;
}

} // namespace win

namespace {

using namespace win;

// With the test clock a blocked get cannot know when time moves, so it looks again this often.
constexpr int64_t kTestClockSliceMs = 5;

std::u16string toU16(const MCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Names are compared exactly, case included.
const ClassRecord* findClass(const State& s, const std::u16string& name) {
    for (const ClassRecord& c : s.classes)
        if (c.name == name) return &c;
    return nullptr;
}

// Answers use(record) for the window under the lock, or fallback when there is no such window.
template <typename Result, typename Use>
Result withWindow(WindowHandle window, Result fallback, Use use) {
    State& s = state();
    // The lock is held while use runs, so use must not call a function that takes it again.
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    return w ? use(*w) : fallback;
}

bool matches(WindowHandle window, WindowHandle filter) { return filter == 0 || window == filter; }

// Whether the procedure this thread runs now was called for a sent message.
thread_local bool runningSent = false;

// Marks the calls made while it lives as sent or not, and restores the outer mark.
class CallKind {
public:
    // A queued handler (false) that sends a message marks the inner call true; on return the outer
    // false is back, so inSendMessage() is right at each depth.
    explicit CallKind(bool sent) : outer_(runningSent) { runningSent = sent; }
    ~CallKind() { runningSent = outer_; }
    CallKind(const CallKind&) = delete;
    CallKind& operator=(const CallKind&) = delete;

private:
    bool outer_;
};

// Routes the oldest input once the posted messages ahead of it are gone, so that what their handlers change
// (capture, focus) decides where it goes. Called with the lock held, routes without it.
bool takeInput(State& s, std::unique_lock<std::mutex>& held) {
    // One event at a time: with a press and a move waiting, the move is not routed before the
    // posted press has left the queue, and then the capture its handler set applies to the move.
    if (s.input.empty() || !s.posted.empty()) return false;
    InputEvent event = s.input.front();
    s.input.pop_front();
    s.lastActivity = tickMillis();
    // Routing takes the lock itself and may run window procedures.
    held.unlock();
    {
        CallKind routed(false);
        routeInput(event);
    }
    held.lock();
    return true;
}

// Answers sent messages waiting for the UI thread; called with the lock held, calls out without it.
bool answerSent(State& s, std::unique_lock<std::mutex>& held) {
    // True tells getMessage() to look at everything afresh, because the handlers ran without the
    // lock.
    if (s.sent.empty()) return false;
    while (!s.sent.empty()) {
        // The record lies on the sender's stack and is valid only until done is seen, so it must
        // not be touched once done is set and the lock released.
        SentMessage* m = s.sent.front();
        s.sent.pop_front();
        WindowRecord* w = findWindowRecord(s, m->message.window);
        WindowProc proc = w ? w->proc : nullptr;
        // The window may have gone since the message was queued; the sender then gets 0.
        bool exists = w != nullptr;
        held.unlock();
        MWORD result = 0;
        try {
            CallKind sent(true);
            if (exists)
                result = callWindowProc(proc, m->message.window, m->message.message, m->message.wParam,
                                        m->message.lParam);
        } catch (...) {
            // The sender gets 0 and goes on; the loop that took the message meets the fault.
            held.lock();
            m->done = true;
            s.wake.notify_all();
            throw;
        }
        held.lock();
        // The result is stored first, and both under the lock, so a sender that sees done also
        // sees the result.
        m->result = result;
        m->done = true;
        s.wake.notify_all();
    }
    return true;
}

// The next message in delivery order: posted, quit, paint, due timers. Called with the lock held.
bool nextMessage(State& s, Message& out, WindowHandle filter, bool remove) {
    for (auto it = s.posted.begin(); it != s.posted.end();) {
        // Thrown out whatever the filter is, since destroyWindow() leaves posted messages in the
        // queue.
        if (it->window != 0 && !s.windows.count(it->window)) {
            it = s.posted.erase(it);  // its window is gone
            continue;
        }
        if (!matches(it->window, filter)) {
            ++it;
            continue;
        }
        out = *it;
        if (remove) s.posted.erase(it);
        return true;
    }
    // A flag rather than a queued message, so posted messages that match the filter are delivered
    // first. The quit itself ignores the filter.
    if (s.quitPending) {
        out = Message();
        out.message = MSG_QUIT;
        out.wParam = (MUWORD)(MWORD)s.quitCode;
        out.time = (int64_t)tickMillis();
        if (remove) s.quitPending = false;
        return true;
    }
    for (WindowHandle h : s.order) {
        WindowRecord* w = findWindowRecord(s, h);
        // Paint is made up from the window's update area instead of being queued, so several
        // invalidations lead to one message.
        if (!w || w->update.isEmpty() || !matches(h, filter) || !isShown(s, h)) continue;
        out = Message();
        out.window = h;
        out.message = MSG_PAINT;
        out.time = (int64_t)tickMillis();
        if (remove) s.lastActivity = (uint64_t)out.time;
        return true;  // stays until the window is validated
    }
    uint64_t now = tickMillis();
    for (TimerRecord& t : s.timers) {
        // The first due timer in list order is taken, not the one that is longest overdue.
        if (t.due > now || !matches(t.window, filter)) continue;
        out = Message();
        out.window = t.window;
        out.message = MSG_TIMER;
        out.wParam = t.id;
        out.time = (int64_t)now;
        // Counted from now, so missed periods are not made up: a 100 ms timer due at 1000 and
        // served at 1350 fires once and is next due at 1450. A look without removal leaves it due.
        if (remove) t.due = now + (uint64_t)t.elapse;
        return true;
    }
    return false;
}

// Appends the window first, then its children, then the pop-ups it owns, each with its own
// subtree. Called with the lock held; an unknown window adds nothing.
void collectTree(State& s, WindowHandle window, std::vector<WindowHandle>& out) {
    WindowRecord* w = findWindowRecord(s, window);
    if (!w) return;
    out.push_back(window);
    for (WindowHandle child : w->children) collectTree(s, child, out);
    // Owned pop-up windows go with their owner.
    for (WindowHandle h : s.topLevel)
        if (WindowRecord* o = findWindowRecord(s, h))
            if (o->owner == window && std::find(out.begin(), out.end(), h) == out.end()) collectTree(s, h, out);
}

}  // namespace

bool registerWindowClass(const WindowClass& windowClass) {
    if (!windowClass.name || !*windowClass.name) return false;
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    std::u16string name(windowClass.name);
    // The system's classes are in the same list, so a program cannot register one of their names
    // again.
    if (findClass(s, name)) return false;
    s.classes.push_back({name, windowClass.styles, windowClass.proc, windowClass.background});
    return true;
}

bool isWindowClass(const MCHAR* name) {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return findClass(s, toU16(name)) != nullptr;
}

// Answers 0 when the class or the parent is unknown, or when the procedure refuses the window in
// MSG_CREATE.
WindowHandle createWindow(const MCHAR* className, const MCHAR* text, uint32_t style, int x, int y, int width,
                          int height, WindowHandle parent, MWORD createParam) {
    State& s = state();
    WindowHandle handle;
    WindowProc proc;
    {
        std::lock_guard<std::mutex> held(s.lock);
        const ClassRecord* cls = findClass(s, toU16(className));
        if (!cls) return 0;
        WindowRecord* parentRecord = nullptr;
        if (parent != 0) {
            parentRecord = findWindowRecord(s, parent);
            if (!parentRecord) return 0;
        }
        // A pop-up window stays a top-level window that its parent owns.
        WindowHandle owner = 0;
        if (parentRecord && (style & WINDOW_POPUP)) {
            owner = parent;
            parent = 0;
            parentRecord = nullptr;
        }
        // Done before any message goes out, so that the creating thread gets its sends as direct
        // calls.
        claimOwner(s);
        handle = s.nextHandle++;
        WindowRecord w;
        w.className = cls->name;
        // Styles and procedure are copied out of the class; setWindowProc() later changes this
        // window alone.
        w.classStyles = cls->styles;
        w.text = toU16(text);
        w.style = style;
        w.x = x;
        w.y = y;
        w.width = width;
        w.height = height;
        w.parent = parent;
        w.owner = owner;
        w.proc = cls->proc;
        proc = w.proc;
        // A window created visible starts with its whole area to be painted, which brings its
        // first MSG_PAINT.
        if (style & WINDOW_VISIBLE) w.update = GdiRect{0, 0, width, height};
        // The record is in place before MSG_CREATE, so the procedure can already use the handle.
        s.windows.emplace(handle, std::move(w));
        s.order.push_back(handle);
        if (parentRecord)
            parentRecord->children.push_back(handle);
        else
            placeOnTop(s, s.topLevel, handle, false);
        ++s.changes;
    }
    CallKind sent(true);
    // -1 refuses the window. It is then destroyed in the ordinary way, MSG_DESTROY included, and
    // anything it created under itself goes with it.
    if (callWindowProc(proc, handle, MSG_CREATE, 0, createParam) == -1) {
        destroyWindow(handle);
        return 0;
    }
    return handle;
}

// Works in stages: tell each window of the tree with MSG_DESTROY, mark the uncovered screen areas,
// take the windows out of their parents' lists, then erase the records. Parents are told before
// their children, while the children still exist. Answers false for an unknown window.
bool destroyWindow(WindowHandle window) {
    State& s = state();
    std::unique_lock<std::mutex> held(s.lock);
    // A destroy handler asking for a window that is going already (itself, its parent): the destroy under way
    // removes it, and telling it again would go round without end.
    if (WindowRecord* w = findWindowRecord(s, window); w && w->dying) return true;
    std::vector<WindowHandle> tree;
    collectTree(s, window, tree);
    if (tree.empty()) return false;
    // The procedures run without the lock, so meanwhile windows may come under the tree or leave it (made, moved
    // or re-parented by another thread or a procedure). So the next window told is looked for in the tree as it is
    // now: one moved away before its turn stays, and one made or moved under the window, or under any window told
    // already, is told as well. The removal below follows under the same hold of the lock.
    std::vector<WindowHandle> told;
    std::unordered_set<WindowHandle> toldOnce;
    for (;;) {
        tree.clear();
        collectTree(s, window, tree);
        for (size_t i = 0; i < told.size(); ++i) collectTree(s, told[i], tree);
        // The first window not yet told; when there is none left, the tree is complete and the
        // lock is still held.
        auto next = std::find_if(tree.begin(), tree.end(), [&toldOnce](WindowHandle h) { return !toldOnce.count(h); });
        if (next == tree.end()) break;
        const WindowHandle h = *next;
        told.push_back(h);
        toldOnce.insert(h);
        WindowRecord* w = findWindowRecord(s, h);
        if (!w || w->dying) continue;  // a procedure destroyed it already, or an outer destroy told it
        // Set before the lock is released, so that a destroy asked for inside the handler returns
        // at once.
        w->dying = true;
        WindowProc proc = w->proc;
        held.unlock();
        {
            CallKind sent(true);
            callWindowProc(proc, h, MSG_DESTROY, 0, 0);
        }
        held.lock();
    }
    WindowRecord* w = findWindowRecord(s, window);
    // Before the records are erased, because the rectangle and the visibility are worked out from
    // them.
    if (w && isShown(s, window)) invalidateScreenArea(s, screenRect(s, window));
    for (WindowHandle h : told) {
        WindowRecord* record = findWindowRecord(s, h);
        if (!record || h == window) continue;
        // Top-level windows (owned pop-ups) and windows that moved out from under the window meanwhile uncover their
        // own area.
        bool under = false;
        // Climbs the parents. A child still under the window needs no area of its own, as the
        // window's area was marked above.
        for (WindowHandle p = record->parent; p != 0 && !under;) {
            under = p == window;
            WindowRecord* up = findWindowRecord(s, p);
            p = up ? up->parent : 0;
        }
        if (!under && isShown(s, h)) invalidateScreenArea(s, screenRect(s, h));
    }
    for (WindowHandle h : told) {
        // A window told may have moved since: the parent it has now lists it no more.
        WindowRecord* record = findWindowRecord(s, h);
        if (!record || !record->parent) continue;
        if (WindowRecord* p = findWindowRecord(s, record->parent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), h), c.end());
        }
    }
    for (WindowHandle h : told) {
        s.topLevel.erase(std::remove(s.topLevel.begin(), s.topLevel.end(), h), s.topLevel.end());
        // Cleared in silence: the window that goes gets no MSG_KILLFOCUS or deactivation, and no
        // other window takes its place.
        if (s.focus == h) s.focus = 0;
        if (s.active == h) s.active = 0;
        if (s.capture == h) s.capture = 0;
        if (s.hover == h) s.hover = 0;
        s.hotKeys.erase(std::remove_if(s.hotKeys.begin(), s.hotKeys.end(),
                                       [h](const HotKey& k) { return k.window == h; }),
                        s.hotKeys.end());
        s.windows.erase(h);
        s.order.erase(std::remove(s.order.begin(), s.order.end(), h), s.order.end());
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                      [h](const TimerRecord& t) { return t.window == h; }),
                       s.timers.end());
    }
    return true;
}

bool isWindow(WindowHandle window) {
    return withWindow(window, false, [](WindowRecord&) { return true; });
}

// Searches in creation order, not by what lies on top, and among top-level windows only. A null
// text matches any title.
WindowHandle findWindow(const MCHAR* className, const MCHAR* text) {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    std::u16string cls = toU16(className);
    for (WindowHandle h : s.order) {
        WindowRecord* w = findWindowRecord(s, h);
        if (!w || w->parent != 0 || w->className != cls) continue;
        if (text && w->text != text) continue;
        return h;
    }
    return 0;
}

WindowHandle getParent(WindowHandle window) {
    // A pop-up has no parent of its own and answers its owner, which is how its notifications
    // reach the window that made it.
    return withWindow(window, WindowHandle(0), [](WindowRecord& w) { return w.parent ? w.parent : w.owner; });
}

int getWindowText(WindowHandle window, MCHAR* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    int n = withWindow(window, 0, [&](WindowRecord& w) {
        // The capacity counts the terminator: ten characters into a buffer of 5 copy 4, add the 0
        // and answer 4. An unknown window leaves an empty string.
        int copied = (int)std::min<size_t>(w.text.size(), (size_t)capacity - 1);
        std::copy(w.text.begin(), w.text.begin() + copied, buffer);
        return copied;
    });
    buffer[n] = 0;
    return n;
}

bool setWindowText(WindowHandle window, const MCHAR* text) {
    if (!isWindow(window)) return false;
    static const MCHAR empty[] = {0};
    // Goes through the window's procedure so that a control can repaint itself. The caller's text
    // needs to last only for this call, since the send waits for the answer.
    return sendMessage(window, MSG_SETTEXT, 0, (MWORD)(text ? text : empty)) != 0;
}

MWORD setWindowUserData(WindowHandle window, MWORD data) {
    return withWindow(window, MWORD(0), [&](WindowRecord& w) { return std::exchange(w.userData, data); });
}

MWORD getWindowUserData(WindowHandle window) {
    return withWindow(window, MWORD(0), [](WindowRecord& w) { return w.userData; });
}

WindowProc setWindowProc(WindowHandle window, WindowProc proc) {
    return withWindow(window, WindowProc(nullptr), [&](WindowRecord& w) {
        // Answers a procedure that can be called even when none was set, so the new one can pass
        // messages on to it. Null for an unknown window only.
        WindowProc previous = w.proc ? w.proc : defaultWindowProc;
        w.proc = proc;
        return previous;
    });
}

WindowProc getWindowProc(WindowHandle window) {
    return withWindow(window, WindowProc(nullptr),
                      [](WindowRecord& w) { return w.proc ? w.proc : defaultWindowProc; });
}

MWORD callWindowProc(WindowProc proc, WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam) {
    if (!proc) proc = defaultWindowProc;
    return proc(window, message, wParam, lParam);
}

// What a window does with messages its procedure leaves alone. Text, font and icons live in the
// window's record and are read and written through this procedure; an unknown message answers 0.
MWORD defaultWindowProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam) {
    switch (message) {
    case MSG_ERASEBKGND:
        return 1;
    case MSG_CLOSE:
        destroyWindow(window);
        return 0;
    case MSG_PAINT:
        // Without it the update area would stay, and nextMessage() would hand out the same paint
        // over and over.
        validateWindow(window);
        return 0;
    case MSG_SETTEXT:
        return withWindow(window, MWORD(0), [&](WindowRecord& w) {
            w.text = toU16((const MCHAR*)lParam);
            return MWORD(1);
        });
    case MSG_GETTEXTLENGTH:
        return withWindow(window, MWORD(0), [](WindowRecord& w) { return (MWORD)w.text.size(); });
    case MSG_SETFONT:
        withWindow(window, false, [&](WindowRecord& w) {
            w.font = wParam;
            return true;
        });
        // A non-zero lParam asks for a repaint with the new font.
        if (lParam) invalidateRect(window, nullptr);
        return 0;
    case MSG_GETFONT:
        return (MWORD)getWindowFont(window);
    case MSG_SETICON:
        return withWindow(window, MWORD(0), [&](WindowRecord& w) {
            MUWORD& icon = wParam == ICON_BIG ? w.bigIcon : w.smallIcon;
            MUWORD previous = icon;
            icon = (MUWORD)lParam;
            return (MWORD)previous;
        });
    case MSG_GETICON:
        return withWindow(window, MWORD(0), [&](WindowRecord& w) {
            return (MWORD)(wParam == ICON_BIG ? w.bigIcon : w.smallIcon);
        });
    default:
        return 0;
    }
}

// Can be called from any thread and does not wait. Window 0 is accepted, and dispatchMessage()
// drops such a message unless it is for a timer with a call-back.
bool postMessage(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam) {
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        if (window != 0 && !findWindowRecord(s, window)) return false;
        Message m;
        m.window = window;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.time = (int64_t)tickMillis();
        s.posted.push_back(m);
        ++s.changes;
    }
    s.wake.notify_all();
    return true;
}

// Runs the window's procedure and answers its result. On the UI thread, or while no thread has
// claimed that role, this is a direct call; from another thread the message is queued and the
// caller blocks until the UI thread has answered it. An unknown window gives 0.
MWORD sendMessage(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam) {
    State& s = state();
    std::unique_lock<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w) return 0;
    if (!s.hasOwner || isOwner(s)) {
        WindowProc proc = w->proc;
        held.unlock();
        CallKind sent(true);
        return callWindowProc(proc, window, message, wParam, lParam);
    }
    SentMessage m;
    m.message.window = window;
    m.message.message = message;
    m.message.wParam = wParam;
    m.message.lParam = lParam;
    m.message.time = (int64_t)tickMillis();
    s.sent.push_back(&m);
    ++s.changes;
    s.wake.notify_all();
    // There is no time limit: the UI thread has to read messages, so a sender must not hold
    // anything that thread is waiting for. resetWindowSystem() also sets done to let it go.
    s.wake.wait(held, [&m] { return m.done; });
    return m.result;
}

void postQuitMessage(int exitCode) {
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        // Calling again before the quit is taken just replaces the code.
        s.quitPending = true;
        s.quitCode = exitCode;
        ++s.changes;
    }
    s.wake.notify_all();
}

void endLoopAt(uint64_t endTick, std::function<void()> atEnd) {
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        // 0 stands for no end set, so tick 0 is moved to 1.
        s.endTick = std::max<uint64_t>(endTick, 1);
        s.atEnd = std::move(atEnd);
        ++s.changes;
    }
    s.wake.notify_all();
}

// Once the set end has come: runs its call-back unlocked (it may draw or post) and queues the quit.
static bool reachEnd(State& s, std::unique_lock<std::mutex>& held) {
    if (s.endTick == 0 || tickMillis() < s.endTick) return false;
    // Cleared before the lock is released: messages read inside the call-back do not run it again.
    // The quit is flagged only after it, so they do not meet the quit either.
    s.endTick = 0;
    std::function<void()> atEnd = std::move(s.atEnd);
    s.atEnd = nullptr;
    if (atEnd) {
        held.unlock();
        atEnd();
        held.lock();
    }
    s.quitPending = true;
    s.quitCode = 0;
    ++s.changes;
    return true;
}

void setLoopStep(std::function<uint64_t(uint64_t now)> step, uint64_t firstTick) {
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        s.loopStep = std::move(step);
        // An empty step removes the one set; a due time of 0 means there is none.
        s.stepDue = s.loopStep ? std::max<uint64_t>(firstTick, 1) : 0;
        ++s.changes;
    }
    s.wake.notify_all();
}

uint64_t lastLoopActivityTick() {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return s.lastActivity;
}

// Runs the loop's own step once it is due, unlocked; answers whether it ran.
static bool runLoopStep(State& s, std::unique_lock<std::mutex>& held) {
    const uint64_t now = tickMillis();
    if (s.stepDue == 0 || now < s.stepDue) return false;
    // Moved out while it runs, so the step may set another one without destroying itself, and a
    // loop inside it does not enter it again.
    std::function<uint64_t(uint64_t)> step = std::move(s.loopStep);
    s.loopStep = nullptr;
    s.stepDue = 0;
    held.unlock();
    const uint64_t next = step(now);
    held.lock();
    // Unless the step set another one meanwhile, it runs again when it asked, after what it did has been routed.
    if (next != 0 && !s.loopStep) {
        s.loopStep = std::move(step);
        // At least one tick ahead: a step run at 1000 that asks for 990 is due at 1001. Otherwise
        // it would starve the messages below it in getMessage(). An answer of 0 ends the stepping.
        s.stepDue = std::max(next, now + 1);
    }
    return true;
}

// Blocks until there is a message, and answers 0 for the quit, else 1. Each round tries sent
// messages, input, the set end, the loop step and then the queue. Work that ran without the lock
// restarts the round, as anything may have changed meanwhile.
int getMessage(Message& message, WindowHandle filter) {
    State& s = state();
    std::unique_lock<std::mutex> held(s.lock);
    claimOwner(s);
    for (;;) {
        if (answerSent(s, held)) continue;
        if (takeInput(s, held)) continue;
        // The answer is not needed: a reached end has set the pending quit, which nextMessage()
        // finds below.
        reachEnd(s, held);
        if (runLoopStep(s, held)) continue;
        if (nextMessage(s, message, filter, true)) return message.message == MSG_QUIT ? 0 : 1;
        // Read in the same hold of the lock as the checks above, so anything that arrives later
        // changes the count and ends the wait.
        uint64_t seen = s.changes;
        auto woken = [&s, seen] { return s.changes != seen; };
        // Nothing depends on time, so only a change can bring a message.
        if (s.timers.empty() && s.endTick == 0 && s.stepDue == 0) {
            s.wake.wait(held, woken);
            continue;
        }
        uint64_t due = s.endTick ? s.endTick : UINT64_MAX;
        if (s.stepDue) due = std::min(due, s.stepDue);
        // The earliest moment counts: with the end at 5000, a timer at 1200 and now 1150, the wait
        // is 50 ms.
        for (const TimerRecord& t : s.timers) due = std::min(due, t.due);
        uint64_t now = tickMillis();
        int64_t waitMs = due > now ? (int64_t)(due - now) : 0;
        if (TestClock::isActive()) waitMs = std::min(waitMs, kTestClockSliceMs);
        s.wake.wait_for(held, std::chrono::milliseconds(waitMs), woken);
    }
}

// Never blocks. Unlike getMessage() it runs neither the set end nor the loop step, so those come
// only while getMessage() is in use.
int peekMessage(Message& message, WindowHandle filter, uint32_t flags) {
    State& s = state();
    std::unique_lock<std::mutex> held(s.lock);
    claimOwner(s);
    answerSent(s, held);
    while (takeInput(s, held)) answerSent(s, held);
    return nextMessage(s, message, filter, (flags & PEEK_REMOVE) != 0) ? 1 : 0;
}

// The character a key-down types (US layout, with the handset's keys), or 0 for a key that types none. Control with a letter types the
// letter's control character; Alt types nothing.
static MUWORD typedCharacter(MUWORD key, bool shift, bool control, bool alt) {
    struct Punctuation {
        MUWORD key;
        char plain;
        char shifted;
    };
    static const Punctuation punctuation[] = {
        {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'}, {0xBE, '.', '>'}, {0xBF, '/', '?'},
        {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
        {0x6A, '*', '*'}, {0x6B, '+', '+'}, {0x6D, '-', '-'},  {0x6E, '.', '.'}, {0x6F, '/', '/'},
        // The handset's own "*" and "#" keys, and "+" as the widgets take it.
        {0x77, '*', '*'}, {0x78, '#', '#'}, {'+', '+', '+'},
    };
    // Indexed by the digit: Shift with 2 gives '@', with 0 gives ')'.
    static const char shiftedDigits[] = ")!@#$%^&*(";
    if (alt) return 0;
    if (key >= 'A' && key <= 'Z') {
        // 'C' gives 67 - 65 + 1 = 3. Shift makes no difference here.
        if (control) return key - 'A' + 1;
        // Key codes of letters are the capitals, so without Shift they are moved down to small
        // letters.
        return shift ? key : key - 'A' + 'a';
    }
    // Backspace, Tab, Enter and Escape type their own codes, with Control as well, which is why
    // they come before the Control test.
    if (key == 0x08 || key == 0x09 || key == 0x0D || key == 0x1B) return key;
    if (control) return 0;
    if (key == 0x20) return key;
    if (key >= '0' && key <= '9') return shift ? (MUWORD)shiftedDigits[key - '0'] : key;
    // The number pad's digits ignore Shift: 0x65 gives '5'.
    if (key >= 0x60 && key <= 0x69) return key - 0x60 + '0';
    for (const Punctuation& p : punctuation)
        if (p.key == key) return (MUWORD)(shift ? p.shifted : p.plain);
    return 0;
}

bool translateMessage(const Message& message) {
    if (message.message != MSG_KEYDOWN) return false;
    // The modifiers are those of this moment, not stored in the message. They fit as long as the
    // key-down is translated right after it was fetched, before further input is routed.
    MUWORD ch = typedCharacter(message.wParam, isKeyDown(KEY_SHIFT), isKeyDown(KEY_CONTROL), isKeyDown(KEY_MENU));
    if (!ch) return false;
    // Goes to the end of the queue, so the window gets the key-down first and the character after
    // it.
    return postMessage(message.window, MSG_CHAR, ch, message.lParam);
}

// Calls a timer's call-back if it has one, else the stylus observers and then the window's
// procedure. Answers 0 when the window no longer exists.
MWORD dispatchMessage(const Message& message) {
    if (message.message == MSG_TIMER) {
        // The call-back comes from the live timer, never from the message, which anybody could post.
        TimerProc proc = nullptr;
        {
            State& s = state();
            std::lock_guard<std::mutex> held(s.lock);
            for (const TimerRecord& t : s.timers)
                if (t.window == message.window && t.id == message.wParam) proc = t.proc;
        }
        // A timer without a call-back, or one killed meanwhile, goes on to the window's procedure
        // as a plain MSG_TIMER.
        if (proc) {
            CallKind queued(false);
            proc(message.window, MSG_TIMER, message.wParam, tickCount());
            return 0;
        }
    }
    if (message.window == 0) return 0;
    WindowProc proc;
    std::vector<std::pair<StylusObserver, void*>> observers;
    const bool stylus = message.message == MSG_MOUSEMOVE || message.message == MSG_LBUTTONDOWN ||
                        message.message == MSG_LBUTTONUP || message.message == MSG_LBUTTONDBLCLK;
    {
        State& s = state();
        std::lock_guard<std::mutex> held(s.lock);
        WindowRecord* w = findWindowRecord(s, message.window);
        if (!w) return 0;
        proc = w->proc;
        // A copy, so an observer may add or remove observers while they are being called; the
        // change applies from the next message.
        if (stylus) observers = w->stylusObservers;
    }
    CallKind queued(false);
    // Low word x, high word y. The cast to 16 bits brings the sign back: 0xFFFE is -2, left of or
    // above the window.
    for (const auto& o : observers)
        o.first(o.second, message.window, message.message, message.wParam, (int16_t)(message.lParam & 0xFFFF),
                (int16_t)((message.lParam >> 16) & 0xFFFF));
    // An observer may have destroyed the window.
    if (!observers.empty() && !isWindow(message.window)) return 0;
    return callWindowProc(proc, message.window, message.message, message.wParam, message.lParam);
}

bool inSendMessage() { return runningSent; }

bool invalidateWindow(WindowHandle window) { return invalidateRect(window, nullptr); }

bool validateWindow(WindowHandle window) { return validateRect(window, nullptr); }

bool addStylusObserver(WindowHandle window, StylusObserver observer, void* context) {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w || !observer) return false;
    // Duplicates are kept: a pair added twice is called twice and has to be removed twice.
    w->stylusObservers.emplace_back(observer, context);
    return true;
}

bool removeStylusObserver(WindowHandle window, StylusObserver observer, void* context) {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w) return false;
    auto& list = w->stylusObservers;
    // Observer and context must both match; the first such entry goes.
    auto it = std::find(list.begin(), list.end(), std::make_pair(observer, context));
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Starts a timer and answers its identifier, 0 when the window is unknown. An interval below 1 ms
// counts as 1.
MUWORD setTimer(WindowHandle window, MUWORD timerId, int elapseMs, TimerProc proc) {
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        if (window != 0 && !findWindowRecord(s, window)) return 0;
        if (window == 0) timerId = ++s.nextTimerId;  // window-less timers get an id of their own
        int elapse = std::max(elapseMs, 1);
        uint64_t due = tickMillis() + (uint64_t)elapse;
        auto it = std::find_if(s.timers.begin(), s.timers.end(),
                               [&](const TimerRecord& t) { return t.window == window && t.id == timerId; });
        // The same window and identifier restart the existing timer with the new interval and
        // call-back instead of adding a second one.
        if (it != s.timers.end())
            *it = {window, timerId, elapse, proc, due};
        else
            s.timers.push_back({window, timerId, elapse, proc, due});
        // Wakes a waiting loop so that it works out its wait again; the new timer may be due
        // sooner.
        ++s.changes;
    }
    s.wake.notify_all();
    return timerId;
}

bool killTimer(WindowHandle window, MUWORD timerId) {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const TimerRecord& t) { return t.window == window && t.id == timerId; });
    if (it == s.timers.end()) return false;
    // No message has to be taken back, since MSG_TIMER is made up only when a due timer is looked
    // at. A loop waiting for this timer just wakes, finds nothing and waits on.
    s.timers.erase(it);
    return true;
}

MUWORD loadSystemCursor(uint32_t id) {
    // The emulated system's cursors are just their ids.
    return id == CURSOR_ARROW || id == CURSOR_WAIT || id == CURSOR_APPSTARTING ? (MUWORD)id : 0;
}

bool isUIThread() {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return isOwner(s);
}

// Unlike claimOwner() it takes the role over even when another thread has it.
void claimUIThread() {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.hasOwner = true;
    s.owner = std::this_thread::get_id();
}

int pendingMessageCount() {
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    // Posted messages only: waiting input, paints, due timers and a pending quit are not counted.
    return (int)s.posted.size();
}

void wakeMessageLoop() {
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        // A bare notification would not do, as the waiting loop goes back to sleep while the count
        // is unchanged.
        ++s.changes;
    }
    s.wake.notify_all();
}

// Puts everything back to the start without telling the windows: no MSG_DESTROY is sent. The
// handle counter runs on, so a handle kept from before does not name a new window.
void resetWindowSystem() {
    State& s = state();
    {
        std::lock_guard<std::mutex> held(s.lock);
        s.classes.clear();
        registerSystemClasses(s);
        s.windows.clear();
        s.order.clear();
        s.topLevel.clear();
        s.posted.clear();
        s.input.clear();
        s.timers.clear();
        s.hotKeys.clear();
        s.quitPending = false;
        s.quitCode = 0;
        s.endTick = 0;
        s.atEnd = nullptr;
        s.loopStep = nullptr;
        s.stepDue = 0;
        s.lastActivity = 0;
        // The next thread that creates a window or reads messages becomes the UI thread.
        s.hasOwner = false;
        for (SentMessage* m : s.sent) m->done = true;  // their senders answer 0
        s.sent.clear();
        ++s.changes;
    }
    // After the block above, because resetInput() takes the lock itself.
    resetInput(s);
    resetControls();
    s.wake.notify_all();
}

}  // namespace plat
