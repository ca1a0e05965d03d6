// The window tree: showing, moving, z-order, enabling, re-parenting, update regions and painting.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/WindowTable.h"

namespace plat {
namespace win {

// Walks from the window up to its top-level ancestor and stops at the first one that is hidden,
// minimised or not in the table. It takes no lock itself, so the caller holds s.lock.
bool isShown(State& s, WindowHandle window)
{
    for (WindowHandle h = window; h != 0;) {
        WindowRecord* w = findWindowRecord(s, h);
        if (!w || !(w->style & WINDOW_VISIBLE) || w->minimized)
            return false;
        h = w->parent;
    }
    // Handle 0 never enters the loop and must not count as shown.
    return window != 0;
}

namespace {

// Positions may be any int at every level, so screen coordinates are summed in 64 bits and cut at this reach,
// far off the screen; a rectangle's width and height then stay within the int range.
constexpr int64_t kScreenReach = int64_t(1) << 30;

int cutToReach(int64_t v)
{
    return (int)std::max(-kScreenReach, std::min(kScreenReach, v));
}

// Adds the window's own position and that of each ancestor; the top-level window's position is
// already in screen coordinates. The sum ends early at a handle without a record, so an unknown
// window gives 0, 0.
void sumOrigin(State& s, WindowHandle window, int64_t& x, int64_t& y)
{
    x = 0;
    y = 0;
    for (WindowHandle h = window; h != 0;) {
        WindowRecord* w = findWindowRecord(s, h);
        if (!w)
            break;
        x += w->x;
        y += w->y;
        h = w->parent;
    }
}

} // namespace

GdiPoint screenOrigin(State& s, WindowHandle window)
{
    int64_t x, y;
    sumOrigin(s, window, x, y);
    return GdiPoint{cutToReach(x), cutToReach(y)};
}

GdiRect screenRect(State& s, WindowHandle window)
{
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return GdiRect{0, 0, 0, 0};
    int64_t x, y;
    sumOrigin(s, window, x, y);
    // Each edge is summed first and cut afterwards. Because the width is an int itself, a left
    // edge cut at -2^30 leaves the right edge at 2^30 - 1 at most, and right minus left still fits
    // an int. A negative width or height counts as 0.
    return GdiRect{cutToReach(x), cutToReach(y), cutToReach(x + std::max(w->width, 0)),
                   cutToReach(y + std::max(w->height, 0))};
}

// Gives 0 when the window, or an ancestor on the way up, has no record.
WindowHandle topLevelOf(State& s, WindowHandle window)
{
    WindowHandle h = window;
    while (WindowRecord* w = findWindowRecord(s, h)) {
        if (w->parent == 0)
            return h;
        h = w->parent;
    }
    return 0;
}

namespace {

// The bounding box of both, which may take in area that belongs to neither: {10,10,20,20} and
// {30,30,40,40} give {10,10,40,40}. An empty rectangle is skipped, since its zero edges would
// otherwise stretch the box to the origin.
GdiRect unite(const GdiRect& a, const GdiRect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return GdiRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// Takes cut out of every rectangle of the region, leaving disjoint rectangles.
void subtract(std::vector<GdiRect>& region, const GdiRect& cut)
{
    if (cut.isEmpty())
        return;
    std::vector<GdiRect> out;
    for (const GdiRect& r : region) {
        GdiRect i = r.intersect(cut);
        if (i.isEmpty()) {
            out.push_back(r);
            continue;
        }
        // What remains of r is up to four strips around the overlap. The upper and lower ones take
        // the full width, the side ones just the overlap's height, so they never overlap each
        // other. Cutting {20,30,60,70} out of {0,0,100,100} leaves {0,0,100,30}, {0,70,100,100},
        // {0,30,20,70} and {60,30,100,70}. A cut that covers r leaves nothing.
        if (r.top < i.top)
            out.push_back(GdiRect{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom)
            out.push_back(GdiRect{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left)
            out.push_back(GdiRect{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right)
            out.push_back(GdiRect{i.right, i.top, r.right, i.bottom});
    }
    region.swap(out);
}

GdiRect screenBounds()
{
    Display& d = Display::get();
    return GdiRect{0, 0, d.width(), d.height()};
}

// The window's visible area in screen coordinates: inside its ancestors and the screen, less the shown windows
// above it at every level and its own shown children.
std::vector<GdiRect> visibleRegion(State& s, WindowHandle window)
{
    std::vector<GdiRect> region;
    if (!isShown(s, window))
        return region;
    GdiRect r = screenRect(s, window).intersect(screenBounds());
    // The records are used without a null check here and below: isShown has just found one for the
    // window and for every ancestor, and the caller's lock keeps them in place.
    for (WindowHandle p = findWindowRecord(s, window)->parent; p != 0; p = findWindowRecord(s, p)->parent)
        r = r.intersect(screenRect(s, p));
    if (r.isEmpty())
        return region;
    region.push_back(r);
    // Climbs from the window to its top-level ancestor. At each level the siblings above the
    // current window cover it, and so cover everything inside it as well.
    for (WindowHandle h = window;;) {
        WindowHandle parent = findWindowRecord(s, h)->parent;
        const std::vector<WindowHandle>& siblings = parent ? findWindowRecord(s, parent)->children : s.topLevel;
        auto it = std::find(siblings.begin(), siblings.end(), h);
        // Lists run bottom to top, so the entries after h are the ones above it.
        if (it != siblings.end())
            for (++it; it != siblings.end(); ++it)
                if (isShown(s, *it))
                    subtract(region, screenRect(s, *it));
        if (!parent)
            break;
        h = parent;
    }
    for (WindowHandle child : findWindowRecord(s, window)->children)
        if (isShown(s, child))
            subtract(region, screenRect(s, child));
    return region;
}

// Grows the window's single update box by the part of the rectangle that lies inside the client
// area. Called with the lock held.
void addUpdate(State& s, WindowRecord& w, const GdiRect& client)
{
    GdiRect r = client.intersect(GdiRect{0, 0, w.width, w.height});
    if (r.isEmpty())
        return;
    w.update = unite(w.update, r);
    // A get that is blocked looks at this counter, so it must change before the wake-up for the
    // new paint work to be noticed. A rectangle wholly outside the window returns earlier and
    // wakes nobody.
    ++s.changes;
    s.wake.notify_all();
}

// A window counts as inside itself, which both callers rely on: hiding a window drops its own
// capture, and a window can't become its own parent.
bool isInside(State& s, WindowHandle window, WindowHandle ancestor)
{
    for (WindowHandle h = window; h != 0;) {
        if (h == ancestor)
            return true;
        WindowRecord* w = findWindowRecord(s, h);
        h = w ? w->parent : 0;
    }
    return false;
}

// The result refers to the list inside the table, so edits change the real z-order. It follows
// w.parent as it is now: fetch it before changing the parent. The parent must be 0 or have a
// record.
std::vector<WindowHandle>& siblingsOf(State& s, WindowRecord& w)
{
    return w.parent ? findWindowRecord(s, w.parent)->children : s.topLevel;
}

// Must be called without the lock: getClientRect takes it, the mutex is not recursive, and the
// window procedure may call back into these functions. If the window has gone by now, nothing is
// sent.
void sendSize(WindowHandle window, MUWORD kind)
{
    GdiRect r;
    if (getClientRect(window, r))
        sendMessage(window, MSG_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : makeLong(r.right, r.bottom));
}

} // namespace

// Puts a top-level window at the top of its band: windows that stay on top stay above the others.
void placeOnTop(State& s, std::vector<WindowHandle>& siblings, WindowHandle window, bool topmost)
{
    // Removing first keeps a single entry per window, and does no harm when the window isn't in
    // the list yet, as when it gets a new parent. The insert position is looked up afterwards
    // because erasing invalidates iterators.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    auto at = siblings.end();
    // An ordinary top-level window goes just below the first topmost one: with {1, 2, 9} and 9
    // topmost, raising 1 gives {2, 1, 9}. Child lists have no such band, so a child goes to the
    // very end.
    if (&siblings == &s.topLevel && !topmost)
        at = std::find_if(siblings.begin(), siblings.end(),
                          [&s](WindowHandle h) { return findWindowRecord(s, h)->topmost; });
    siblings.insert(at, window);
}

void invalidateScreenArea(State& s, const GdiRect& area)
{
    if (area.isEmpty())
        return;
    // Coverage is not considered: a shown window hidden behind others gets the update too, and the
    // clipping is left to visibleRegion when it paints.
    for (WindowHandle h : s.order) {
        if (!isShown(s, h))
            continue;
        GdiRect sr = screenRect(s, h);
        // The overlap is moved into the window's client coordinates: area {50,50,90,90} over a
        // large window at 40, 30 becomes {10,20,50,60}.
        GdiRect overlap = area.intersect(sr);
        if (!overlap.isEmpty())
            addUpdate(s, *findWindowRecord(s, h), overlap.offset(-sr.left, -sr.top));
    }
}

} // namespace win

using namespace win;

// Changes the record under the lock and only notes which messages are due; they go out after the
// lock is released, as the window procedure may call back in. The result tells whether the window
// exists, not whether it was visible before.
bool showWindow(WindowHandle window, int command)
{
    State& s = state();
    bool activate = false;
    // -1 means that no size message is due.
    int size = -1;
    {
        std::lock_guard<std::mutex> held(s.lock);
        WindowRecord* w = findWindowRecord(s, window);
        if (!w)
            return false;
        // Both must be read before the switch, which changes the flags and the position they are
        // computed from.
        bool wasShown = isShown(s, window);
        GdiRect before = screenRect(s, window);
        switch (command) {
        case SHOW_HIDE:
            w->style &= ~WINDOW_VISIBLE;
            // A window that can't be seen must not keep the pointer, and neither may any of its
            // descendants.
            if (s.capture && isInside(s, s.capture, window))
                s.capture = 0;
            break;
        case SHOW_MINIMIZED:
            w->style |= WINDOW_VISIBLE;
            // Minimising leaves position and size alone, so restoring needs no saved copy. A
            // window that is minimised already gets no second message.
            if (!w->minimized)
                size = SIZE_MINIMIZED;
            w->minimized = true;
            break;
        case SHOW_MAXIMIZED: {
            w->style |= WINDOW_VISIBLE;
            // Saved only on the first maximise. A repeated one would otherwise store the screen's
            // size as the place to go back to.
            if (!w->maximized) {
                w->restoredX = w->x;
                w->restoredY = w->y;
                w->restoredWidth = w->width;
                w->restoredHeight = w->height;
            }
            GdiRect screen = screenBounds();
            w->minimized = false;
            w->maximized = true;
            w->x = w->y = 0;
            w->width = screen.right;
            w->height = screen.bottom;
            size = SIZE_MAXIMIZED;
            activate = true;
            break;
        }
        case SHOW_RESTORE:
            w->style |= WINDOW_VISIBLE;
            // Restoring undoes one step at a time: a window maximised and then minimised first
            // comes back maximised, and a second restore returns it to its saved position and
            // size.
            if (w->minimized) {
                w->minimized = false;
                size = w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
            } else if (w->maximized) {
                w->maximized = false;
                w->x = w->restoredX;
                w->y = w->restoredY;
                w->width = w->restoredWidth;
                w->height = w->restoredHeight;
                size = SIZE_RESTORED;
            }
            activate = true;
            break;
        default:
            w->style |= WINDOW_VISIBLE;
            activate = true;
            break;
        }
        // The old area is repainted for the windows now uncovered, the new one for this window and
        // its children. After hiding, only the first applies.
        if (wasShown)
            invalidateScreenArea(s, before);
        if (isShown(s, window))
            invalidateScreenArea(s, screenRect(s, window));
        // Only a top-level window that is neither topmost nor active already is activated. This is
        // decided here because s.active and the record may only be read under the lock.
        activate = activate && w->parent == 0 && !w->topmost && s.active != window;
    }
    // The size message goes before the activation, so the window knows its new size when it
    // becomes active.
    if (size >= 0)
        sendSize(window, (MUWORD)size);
    if (activate)
        setActiveWindow(window);
    return true;
}

// Tells whether the window is effectively shown: a window with its own visible bit set still gives
// false under a hidden or minimised ancestor.
bool isWindowVisible(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return isShown(s, window);
}

// Looks at the window's own flag only; a child of a minimised window is not iconic itself.
bool isIconic(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    return w && w->minimized;
}

// Sets position and size in the parent's coordinates. Negative sizes become 0, and the size
// message is sent only when the size really changes, so a plain move sends none.
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint)
{
    State& s = state();
    bool resized;
    {
        std::lock_guard<std::mutex> held(s.lock);
        WindowRecord* w = findWindowRecord(s, window);
        if (!w)
            return false;
        width = std::max(width, 0);
        height = std::max(height, 0);
        // Taken before the record changes, as the old area has to be repainted as well.
        bool shown = isShown(s, window);
        GdiRect before = screenRect(s, window);
        resized = width != w->width || height != w->height;
        w->x = x;
        w->y = y;
        w->width = width;
        w->height = height;
        // The given place replaces the maximised one, so a later restore no longer jumps back to
        // the saved position.
        w->maximized = false;
        // Waiting paint outside the new size is dropped, which keeps the update inside the client
        // area.
        w->update = w->update.intersect(GdiRect{0, 0, width, height});
        if (shown) {
            invalidateScreenArea(s, before);
            // Without repaint the new area is not added, but the old one was: this window still
            // gets an update where it overlaps its former place.
            if (repaint)
                invalidateScreenArea(s, screenRect(s, window));
        }
    }
    if (resized)
        sendSize(window, SIZE_RESTORED);
    return true;
}

bool getWindowRect(WindowHandle window, GdiRect& screen)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (!findWindowRecord(s, window))
        return false;
    screen = screenRect(s, window);
    return true;
}

// Windows have no frame here: the client area is the whole window, with its corner at 0, 0.
bool getClientRect(WindowHandle window, GdiRect& client)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return false;
    client = GdiRect{0, 0, w->width, w->height};
    return true;
}

bool clientToScreen(WindowHandle window, GdiPoint& point)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (!findWindowRecord(s, window))
        return false;
    GdiPoint o = screenOrigin(s, window);
    // Added in 64 bits, because a point near the int limit plus the origin could overflow an int.
    point.x = saturateToInt((int64_t)point.x + o.x);
    point.y = saturateToInt((int64_t)point.y + o.y);
    return true;
}

bool screenToClient(WindowHandle window, GdiPoint& point)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (!findWindowRecord(s, window))
        return false;
    GdiPoint o = screenOrigin(s, window);
    point.x = saturateToInt((int64_t)point.x - o.x);
    point.y = saturateToInt((int64_t)point.y - o.y);
    return true;
}

// Moves the window to the top of the new parent's children, or among the top-level windows when
// parent is 0. Its x and y keep their values and are read against the new parent: a child at 10,
// 10 in a parent at 100, 50 goes from 110, 60 on the screen to 10, 10 when it becomes top-level.
bool setParent(WindowHandle window, WindowHandle parent)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    WindowRecord* p = parent ? findWindowRecord(s, parent) : nullptr;
    // Putting a window inside itself or one of its descendants would close a loop, and the walks
    // up the parent chain would never end.
    if (!w || (parent && !p) || (parent && isInside(s, parent, window)))
        return false;
    // Done while the old parent is still set, since the screen position and the visibility both
    // depend on it.
    if (isShown(s, window))
        invalidateScreenArea(s, screenRect(s, window));
    std::vector<WindowHandle>& old = siblingsOf(s, *w);
    old.erase(std::remove(old.begin(), old.end(), window), old.end());
    w->parent = parent;
    if (p)
        p->children.push_back(window);
    else
        placeOnTop(s, s.topLevel, window, w->topmost);
    if (isShown(s, window))
        invalidateScreenArea(s, screenRect(s, window));
    return true;
}

// Copies handles bottom to top, at most capacity of them, but returns the full count. A caller can
// ask with capacity 0 first and then make room. Window 0 lists the top-level windows; an unknown
// window gives 0.
int getChildren(WindowHandle window, WindowHandle* out, int capacity)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    const std::vector<WindowHandle>* list = &s.topLevel;
    if (window) {
        WindowRecord* w = findWindowRecord(s, window);
        if (!w)
            return 0;
        list = &w->children;
    }
    int n = std::min((int)list->size(), std::max(capacity, 0));
    std::copy(list->begin(), list->begin() + n, out);
    return (int)list->size();
}

// Changes the z-order only; focus and activation stay as they are.
bool bringWindowToTop(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return false;
    placeOnTop(s, siblingsOf(s, *w), window, w->topmost);
    if (isShown(s, window))
        invalidateScreenArea(s, screenRect(s, window));
    return true;
}

bool sendWindowToBack(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return false;
    std::vector<WindowHandle>& siblings = siblingsOf(s, *w);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    // The front of the list is the bottom of the z-order.
    siblings.insert(siblings.begin(), window);
    // Adds to every shown window in this area, so those that were behind this one repaint what is
    // now uncovered.
    if (isShown(s, window))
        invalidateScreenArea(s, screenRect(s, window));
    return true;
}

// The result is the former state, true when the window was disabled, and not a sign of success: an
// unknown window gives false as well.
bool enableWindow(WindowHandle window, bool enable)
{
    State& s = state();
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> held(s.lock);
        WindowRecord* w = findWindowRecord(s, window);
        if (!w)
            return false;
        wasDisabled = (w->style & WINDOW_DISABLED) != 0;
        // The two flags have opposite senses, so unequal means nothing changes: an enabled window
        // (wasDisabled false) asked to enable (true) returns here without a message or repaint.
        if (wasDisabled != enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WINDOW_DISABLED;
        else
            w->style |= WINDOW_DISABLED;
    }
    // Sent after the lock is released, because sendMessage may run a procedure that calls back in,
    // and invalidateRect takes the lock itself.
    sendMessage(window, MSG_ENABLE, enable ? 1 : 0, 0);
    invalidateRect(window, nullptr);
    return wasDisabled;
}

bool isWindowEnabled(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    return w && !(w->style & WINDOW_DISABLED);
}

uint32_t getWindowStyle(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    return w ? w->style : 0;
}

bool setWindowStyle(WindowHandle window, uint32_t style)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return false;
    // Visibility and enabling change through their own calls.
    const uint32_t kept = WINDOW_VISIBLE | WINDOW_DISABLED;
    // The two kept bits come from the record whatever the caller passes, so a new style can't show
    // or enable a window without the messages and repaints that go with it.
    w->style = (style & ~kept) | (w->style & kept);
    return true;
}

bool setWindowId(WindowHandle window, int id)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return false;
    w->id = id;
    return true;
}

// 0 stands both for an unknown window and for an id that was never set.
int getWindowId(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    return w ? w->id : 0;
}

MUWORD getWindowFont(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    return w ? w->font : 0;
}

const MCHAR* getWindowClassName(WindowHandle window, MCHAR* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return buffer;
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    // One place is kept for the terminator, so longer names are cut: "BUTTON" with capacity 5
    // gives "BUTT". An unknown window gives an empty string.
    size_t n = w ? std::min(w->className.size(), (size_t)capacity - 1) : 0;
    if (w)
        std::copy(w->className.begin(), w->className.begin() + n, buffer);
    buffer[n] = 0;
    return buffer;
}

// Adds to this window's update only, not to its children's; a null rectangle means the whole
// client area. A hidden window still gives true, though nothing is recorded.
bool invalidateRect(WindowHandle window, const GdiRect* rect)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return false;
    // A hidden window is painted whole when it is shown.
    if (isShown(s, window))
        addUpdate(s, *w, rect ? *rect : GdiRect{0, 0, w->width, w->height});
    return true;
}

bool validateRect(WindowHandle window, const GdiRect* rect)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return false;
    // The update is one box: it goes when the rectangle covers it.
    if (!rect || w->update.intersect(*rect) == w->update)
        w->update = GdiRect{0, 0, 0, 0};
    return true;
}

// Only reads: the update stays until validateRect or beginPaint clears it. When nothing waits, the
// caller's rectangle is left untouched.
bool getUpdateRect(WindowHandle window, GdiRect& update)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w || w->update.isEmpty())
        return false;
    update = w->update;
    return true;
}

// Takes over the waiting update and returns a context clipped to the part of it that is visible.
// The caller hands the context to endPaint, which deletes it.
DeviceContext* beginPaint(WindowHandle window, GdiRect& paint)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    WindowRecord* w = findWindowRecord(s, window);
    if (!w)
        return nullptr;
    paint = w->update;
    // Cleared before any drawing, so whatever is invalidated during the painting collects into a
    // new update and leads to another paint.
    w->update = GdiRect{0, 0, 0, 0};
    GdiPoint origin = screenOrigin(s, window);
    std::vector<GdiRect> visible = visibleRegion(s, window);
    // The update is in client coordinates and the visible region in screen coordinates, so it is
    // shifted by the origin before the two are intersected.
    GdiRect area = paint.offset(origin.x, origin.y);
    for (GdiRect& r : visible)
        r = r.intersect(area);
    visible.erase(std::remove_if(visible.begin(), visible.end(), [](const GdiRect& r) { return r.isEmpty(); }),
                  visible.end());
    return new DeviceContext(DeviceContext::PAINT, &Display::get().framebuffer(), origin, visible);
}

namespace {

// Shows what a context of the window may have changed, and deletes it.
void presentAndDelete(WindowHandle window, DeviceContext* context)
{
    if (!context)
        return;
    // The painter may have left its own origin and clipping behind. Both are reset so that the
    // clip box spans all the context could have drawn on, in client coordinates.
    context->setViewportOrigin(0, 0);
    context->selectClipRect(nullptr);
    GdiRect box = {0, 0, 0, 0};
    bool some = context->getClipBox(box) != REGION_NULL;
    // Deleted before the window is looked up, so the context is freed even if the window was
    // destroyed while painting.
    delete context;
    GdiPoint origin;
    {
        State& s = state();
        std::lock_guard<std::mutex> held(s.lock);
        if (!findWindowRecord(s, window))
            return;
        origin = screenOrigin(s, window);
    }
    // Presented after the lock is released, with the box moved from client to screen coordinates.
    // A context with no visible area presents nothing.
    if (some)
        Display::get().present(box.offset(origin.x, origin.y));
}

} // namespace

void endPaint(WindowHandle window, DeviceContext* context) { presentAndDelete(window, context); }

// Unlike beginPaint, this leaves the update alone and clips to the window's whole visible region.
// The context goes back through releaseWindowContext, which presents and deletes it.
DeviceContext* getWindowContext(WindowHandle window)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (!findWindowRecord(s, window))
        return nullptr;
    return new DeviceContext(DeviceContext::WINDOW, &Display::get().framebuffer(), screenOrigin(s, window),
                             visibleRegion(s, window));
}

void releaseWindowContext(WindowHandle window, DeviceContext* context) { presentAndDelete(window, context); }

bool updateWindow(WindowHandle window)
{
    {
        State& s = state();
        std::lock_guard<std::mutex> held(s.lock);
        WindowRecord* w = findWindowRecord(s, window);
        // With nothing to paint, or with the window hidden, no message is sent, and the result
        // just tells whether the window exists.
        if (!w || w->update.isEmpty() || !isShown(s, window))
            return w != nullptr;
    }
    // Sent directly, without waiting for the message loop. The lock is already released, as a
    // handler that calls beginPaint takes it again.
    sendMessage(window, MSG_PAINT, 0, 0);
    return true;
}

// Copies at most capacity disjoint rectangles in screen coordinates and returns the full count, as
// getChildren does. A hidden or fully covered window gives 0.
int getVisibleRects(WindowHandle window, GdiRect* out, int capacity)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (!findWindowRecord(s, window))
        return 0;
    std::vector<GdiRect> region = visibleRegion(s, window);
    int n = std::min((int)region.size(), std::max(capacity, 0));
    std::copy(region.begin(), region.begin() + n, out);
    return (int)region.size();
}

// A fixed palette; an index not listed here gives black.
ColorRef getSysColor(int index)
{
    switch (index) {
    case SYSCOLOR_WINDOW:
    case SYSCOLOR_HIGHLIGHTTEXT:
    case SYSCOLOR_BTNHIGHLIGHT:
        return makeColorRef(255, 255, 255);
    case SYSCOLOR_HIGHLIGHT:
        return makeColorRef(0, 0, 128);
    case SYSCOLOR_BTNFACE:
        return makeColorRef(192, 192, 192);
    case SYSCOLOR_BTNSHADOW:
    case SYSCOLOR_GRAYTEXT:
        return makeColorRef(128, 128, 128);
    default:
        return makeColorRef(0, 0, 0);
    }
}

} // namespace plat
