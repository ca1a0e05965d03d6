// The window tree: visible areas, update regions and paint contexts, moving, z-order, re-parenting, enabling;
// input routing with hit-tests, capture, double clicks, focus, activation, keys, soft and hot keys; the presenter's
// input path, the soft input panel and the pump on the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/Presenter.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SoftInputPanel.h"
#include "platform/ui/WindowSystem.h"

using namespace plat;

namespace {

struct Seen {
    WindowHandle window;
    uint32_t message;
    MUWORD wParam;
    MWORD lParam;
};

// What the procedures below heard, in order. The fixture clears it after making the top window,
// and tests clear it again between steps.
std::vector<Seen> seen;
// Set-cursor, size and timer messages are left out unless a test asks for them.
bool keepAll = false;

// Each message goes on to default processing whether it was recorded or not, so the filter changes
// what a test sees and not how the window behaves. Without keepAll, set-cursor, paint, size and
// create messages are left out; timer messages are recorded.
MWORD recordingProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    if (keepAll || (m != MSG_SETCURSOR && m != MSG_PAINT && m != MSG_SIZE && m != MSG_CREATE))
        seen.push_back({w, m, wp, lp});
    return defaultWindowProc(w, m, wp, lp);
}

// Takes the capture on a press, as the toolkit's peers do.
MWORD capturingProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    if (m == MSG_LBUTTONDOWN)
        setCapture(w);
    if (m == MSG_LBUTTONUP)
        releaseCapture();
    // The capture has already been taken or released here, so default processing runs with the new
    // state.
    return recordingProc(w, m, wp, lp);
}

// Adds up the rectangles one by one, so the sum is a true area as long as they do not overlap.
int area(const std::vector<GdiRect>& rects)
{
    int sum = 0;
    for (const GdiRect& r : rects)
        sum += r.width() * r.height();
    return sum;
}

std::vector<GdiRect> visible(WindowHandle w)
{
    GdiRect rects[64];
    int n = getVisibleRects(w, rects, 64);
    // The count is cut to the size of the array, so a larger answer cannot lead to a read past its
    // end.
    return std::vector<GdiRect>(rects, rects + std::min(n, 64));
}

// Answers copies in the order they were heard, so the result stays usable after the list is
// cleared.
std::vector<Seen> messagesOf(uint32_t message)
{
    std::vector<Seen> out;
    for (const Seen& s : seen)
        if (s.message == message)
            out.push_back(s);
    return out;
}

// A key and the character that pressing it should type.
struct TypedKey {
    const char* what;
    int key;
    int modifiers;
    MUWORD typed;  // 0: no character message
};

// Presses and releases each key in turn where the focus is, and checks the character messages that follow.
template <size_t N>
void expectTypedCharacters(const TypedKey (&rows)[N])
{
    // Both the press and the release go in before the pump, and one character at most is accepted,
    // so a release that typed something would fail the row. A failed assertion leaves this helper
    // and skips the remaining rows, but the calling test goes on.
    for (const TypedKey& row : rows) {
        seen.clear();
        injectKey(row.key, true, row.modifiers);
        injectKey(row.key, false, row.modifiers);
        pumpUntilIdle();
        std::vector<Seen> chars = messagesOf(MSG_CHAR);
        if (!row.typed) {
            EXPECT_TRUE(chars.empty()) << row.what;
            continue;
        }
        ASSERT_EQ(1u, chars.size()) << row.what;
        EXPECT_EQ(row.typed, chars[0].wParam) << row.what;
    }
}

class WindowTreeTest : public ::testing::Test {
protected:
    // The display has to have its size before the top window is made to fill it at 480 x 640. The
    // pump then uses up the messages from creation, including the first paint, so a test starts
    // with nothing pending and an empty list. The clock stands at a set time until a test advances
    // it.
    void SetUp() override
    {
        resetWindowSystem();
        TestClock::set(1700000000000LL, 500000);
        Display::reset(DisplayConfig{480, 640, 24, 192});
        seen.clear();
        keepAll = false;
        WindowClass cls;
        cls.name = u"Plain";
        cls.proc = recordingProc;
        ASSERT_TRUE(registerWindowClass(cls));
        // The class for capture and double-click tests: its windows hold the stylus from press to
        // release, and its style asks for double-click messages.
        WindowClass twice;
        twice.name = u"Twice";
        twice.proc = capturingProc;
        twice.styles = CLASS_DBLCLKS;
        ASSERT_TRUE(registerWindowClass(twice));
        top = createWindow(u"Plain", u"top", WINDOW_VISIBLE, 0, 0, 480, 640, 0, 0);
        pumpUntilIdle();
        seen.clear();
    }
    void TearDown() override
    {
        resetWindowSystem();
        TestClock::clear();
    }
    // Makes a visible child at a position relative to its parent; a parent of 0 stands for the top
    // window. A new child lies above its earlier siblings.
    WindowHandle child(const MCHAR* cls, int x, int y, int w, int h, WindowHandle parent = 0)
    {
        return createWindow(cls, u"", WINDOW_CHILD | WINDOW_VISIBLE, x, y, w, h, parent ? parent : top, 0);
    }

    WindowHandle top = 0;
};

TEST_F(WindowTreeTest, TheVisibleAreaLeavesOutSiblingsAboveAndChildren)
{
    WindowHandle a = child(u"Plain", 10, 10, 50, 50);
    WindowHandle b = child(u"Plain", 30, 30, 50, 50);
    // a loses the 30 x 30 square that b covers; the parent loses both children.
    EXPECT_EQ(50 * 50 - 30 * 30, area(visible(a)));
    // b was made later and lies above a, so it shows whole. The overlap runs from (30, 30) to (60,
    // 60).
    EXPECT_EQ(50 * 50, area(visible(b)));
    // The two children cover 2500 + 2500 - 900 = 4100 pixels, and the overlap must not be taken
    // off twice. That leaves 307200 - 4100 = 303100 for the parent.
    EXPECT_EQ(480 * 640 - (50 * 50 + 50 * 50 - 30 * 30), area(visible(top)));
    ASSERT_TRUE(bringWindowToTop(a));
    EXPECT_EQ(50 * 50, area(visible(a)));
    EXPECT_EQ(50 * 50 - 30 * 30, area(visible(b)));
    showWindow(b, SHOW_HIDE);
    EXPECT_EQ(0, area(visible(b)));
    EXPECT_EQ(480 * 640 - 50 * 50, area(visible(top)));
    // A child reaching out of its parent is cut at the parent's edge.
    WindowHandle edge = child(u"Plain", 20, 20, 100, 100, a);
    // Placed at (20, 20) in a parent 50 wide and high, the window has 30 x 30 pixels left of its
    // 100 x 100.
    EXPECT_EQ(30 * 30, area(visible(edge)));
}

TEST_F(WindowTreeTest, PaintCarriesTheUnionAndTheContextIsClippedToIt)
{
    WindowHandle w = child(u"Plain", 100, 100, 100, 100);
    // Takes care of the paint the new window is due, so the update region below holds the two
    // rectangles and nothing more.
    pumpUntilIdle();
    GdiRect r1 = {10, 10, 20, 20}, r2 = {30, 40, 40, 50};
    invalidateRect(w, &r1);
    invalidateRect(w, &r2);
    GdiRect update;
    ASSERT_TRUE(getUpdateRect(w, update));
    EXPECT_EQ((GdiRect{10, 10, 40, 50}), update);
    GdiRect paint;
    DeviceContext* dc = beginPaint(w, paint);
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(update, paint);
    // The update region is used up by beginPaint, not by endPaint. Without that, the window would
    // be asked to paint again.
    EXPECT_FALSE(getUpdateRect(w, update));
    Brush red(makeColorRef(255, 0, 0));
    // The fill asks for the whole window on purpose: what ends up red shows the clip of the paint
    // context.
    dc->fillRect(GdiRect{0, 0, 100, 100}, &red);
    endPaint(w, dc);
    Bitmap& fb = Display::get().framebuffer();
    // The union (10, 10, 40, 50) lies at 110 to 139 across and 110 to 149 down on the screen.
    // Right and bottom edges are exclusive, so (139, 149) is the last red pixel and (140, 150) is
    // outside.
    EXPECT_EQ(makeColorRef(255, 0, 0), fb.toColorRef(fb.rawPixel(110, 110)));
    EXPECT_EQ(makeColorRef(255, 0, 0), fb.toColorRef(fb.rawPixel(139, 149)));
    EXPECT_NE(makeColorRef(255, 0, 0), fb.toColorRef(fb.rawPixel(140, 150)));
    EXPECT_NE(makeColorRef(255, 0, 0), fb.toColorRef(fb.rawPixel(105, 105)));
    Message m;
    EXPECT_EQ(0, peekMessage(m, 0, PEEK_REMOVE));
}

TEST_F(WindowTreeTest, HiddenWindowsGetNoPaintAndShowingPaintsThemWhole)
{
    WindowHandle w = createWindow(u"Plain", u"", WINDOW_CHILD, 0, 0, 40, 30, top, 0);
    // A null rectangle means the whole window. As the window is hidden, the request leaves no
    // update region behind; showing it then marks all of it.
    invalidateRect(w, nullptr);
    GdiRect update;
    EXPECT_FALSE(getUpdateRect(w, update));
    showWindow(w, SHOW_SHOW);
    ASSERT_TRUE(getUpdateRect(w, update));
    EXPECT_EQ((GdiRect{0, 0, 40, 30}), update);
}

TEST_F(WindowTreeTest, MovingUncoversTheParentAndReportsTheNewSize)
{
    WindowHandle w = child(u"Plain", 10, 10, 40, 30);
    pumpUntilIdle();
    keepAll = true;
    seen.clear();
    ASSERT_TRUE(moveWindow(w, 100, 200, 60, 30, true));
    std::vector<Seen> sizes = messagesOf(MSG_SIZE);
    ASSERT_EQ(1u, sizes.size());
    // The size message packs the width into the low word of lParam and the height into the high
    // word.
    EXPECT_EQ(60, signedLoWord(sizes[0].lParam));
    EXPECT_EQ(30, signedHiWord(sizes[0].lParam));
    GdiRect update;
    ASSERT_TRUE(getUpdateRect(top, update));
    // The old place ran from (10, 10) to (50, 40) and must now be repainted by the parent. The
    // bounds are tested as at least that much, because the region may also hold more.
    EXPECT_LE(update.left, 10);
    EXPECT_LE(update.top, 10);
    EXPECT_GE(update.right, 50);
    ASSERT_TRUE(getUpdateRect(w, update));
    EXPECT_EQ((GdiRect{0, 0, 60, 30}), update);
    GdiRect rect;
    getWindowRect(w, rect);
    EXPECT_EQ((GdiRect{100, 200, 160, 230}), rect);
    // Position and size are the same as before, so the count of size messages has to stay at 1.
    moveWindow(w, 100, 200, 60, 30, true);
    EXPECT_EQ(1u, messagesOf(MSG_SIZE).size());  // the same size is not reported again
}

TEST_F(WindowTreeTest, WindowsPlacedNearTheIntLimitsStayOffTheScreenAndCutTheirSizeAtIt)
{
    // Positions and sizes come from skins: any int may arrive, also in windows nested in moved parents.
    WindowHandle a = child(u"Plain", 100, 100, 200, 200);
    // In screen coordinates the left edge would be 100 + INT_MAX - 10, which does not fit an int.
    // Plain addition would wrap to a negative position, which the test for more than 480 below
    // would catch.
    WindowHandle far = child(u"Plain", INT_MAX - 10, INT_MIN + 10, 50, 50, a);
    WindowHandle farther = child(u"Plain", INT_MAX, INT_MAX, INT_MAX, INT_MAX, far);
    WindowHandle wide = child(u"Plain", 50, 50, INT_MAX, INT_MAX, a);
    pumpUntilIdle();
    EXPECT_EQ(0, area(visible(far)));
    EXPECT_EQ(0, area(visible(farther)));
    // Cut at the parent's edge: 150 x 150 of the wide window show.
    EXPECT_EQ(150 * 150, area(visible(wide)));
    GdiRect r;
    ASSERT_TRUE(getWindowRect(far, r));
    EXPECT_GT(r.left, 480);
    EXPECT_LT(r.top, 0);
    // The edges must stay in order even when position plus size goes past the limit; a wrapped
    // right edge would lie left of the left one.
    EXPECT_LE(r.left, r.right);
    ASSERT_TRUE(getWindowRect(farther, r));
    EXPECT_GT(r.left, 480);
    EXPECT_LE(r.left, r.right);
    ASSERT_TRUE(getWindowRect(wide, r));
    EXPECT_EQ(150, r.left);
    EXPECT_GT(r.right, 480);
    // The corners of the int range are converted both ways through a window that itself lies far
    // outside. The top of that window is far above the screen, so a point far below must keep a
    // positive y and not wrap.
    GdiPoint p = {INT_MAX, INT_MIN};
    ASSERT_TRUE(clientToScreen(far, p));
    p = GdiPoint{INT_MIN, INT_MAX};
    ASSERT_TRUE(screenToClient(far, p));
    EXPECT_GT(p.y, 0);
    ASSERT_TRUE(moveWindow(far, INT_MIN, INT_MAX, INT_MAX, 1, true));
    ASSERT_TRUE(invalidateRect(wide, nullptr));
    pumpUntilIdle();
    seen.clear();
    // Hit-testing has to work with the extreme windows still in the tree. The wide window starts
    // at 100 + 50 = 150 on the screen, so a press at 200 arrives at client position 50.
    injectStylus(InputEvent::STYLUS_DOWN, 200, 200);
    injectStylus(InputEvent::STYLUS_UP, 200, 200);
    pumpUntilIdle();
    std::vector<Seen> downs = messagesOf(MSG_LBUTTONDOWN);
    ASSERT_EQ(1u, downs.size());
    EXPECT_EQ(wide, downs[0].window);
    EXPECT_EQ(50, signedLoWord(downs[0].lParam));
}

TEST_F(WindowTreeTest, AWindowNearTheIntLimitsIsMaximisedAndRestoredToItsOwnPlaceAndSize)
{
    WindowHandle w = createWindow(u"Plain", u"far", WINDOW_VISIBLE, INT_MAX - 10, INT_MIN + 5, 50, 60, 0, 0);
    ASSERT_NE(0u, w);
    ASSERT_TRUE(showWindow(w, SHOW_MAXIMIZED));
    GdiRect r;
    ASSERT_TRUE(getWindowRect(w, r));
    EXPECT_EQ((GdiRect{0, 0, 480, 640}), r);
    ASSERT_TRUE(showWindow(w, SHOW_RESTORE));
    // The client rectangle shows that the saved 50 x 60 came back. The position is compared by
    // side alone, as the exact place is beyond what an int can express safely on all edges.
    ASSERT_TRUE(getClientRect(w, r));
    EXPECT_EQ((GdiRect{0, 0, 50, 60}), r);
    ASSERT_TRUE(getWindowRect(w, r));
    EXPECT_GT(r.left, 480);
    EXPECT_LT(r.top, 0);
    // The same round trip from an ordinary place, where the restored rectangle can be compared
    // exactly.
    ASSERT_TRUE(moveWindow(w, 0, 0, 50, 60, false));
    ASSERT_TRUE(showWindow(w, SHOW_MAXIMIZED));
    ASSERT_TRUE(showWindow(w, SHOW_RESTORE));
    ASSERT_TRUE(getWindowRect(w, r));
    EXPECT_EQ((GdiRect{0, 0, 50, 60}), r);
}

TEST_F(WindowTreeTest, ReparentingMovesTheWindowAndRefusesCycles)
{
    WindowHandle a = child(u"Plain", 10, 10, 100, 100);
    WindowHandle b = child(u"Plain", 200, 200, 100, 100);
    WindowHandle c = child(u"Plain", 5, 5, 10, 10, a);
    ASSERT_TRUE(setParent(c, b));
    EXPECT_EQ(b, getParent(c));
    GdiRect r;
    getWindowRect(c, r);
    // The window keeps its offset of (5, 5), now counted from b at (200, 200), so its left and top
    // become 205.
    EXPECT_EQ((GdiRect{205, 205, 215, 215}), r);
    // c already lies under b. Putting b under c would close a loop that any walk up or down the
    // tree would never leave.
    EXPECT_FALSE(setParent(b, c));
    // A parent that does not exist is refused too, and the lists checked below show that c stayed
    // under b.
    EXPECT_FALSE(setParent(c, 0x7777777));
    WindowHandle kids[4];
    EXPECT_EQ(0, getChildren(a, kids, 4));
    ASSERT_EQ(1, getChildren(b, kids, 4));
    EXPECT_EQ(c, kids[0]);
}

TEST_F(WindowTreeTest, TheStylusGoesToTheDeepestShownEnabledWindowUnderIt)
{
    WindowHandle a = child(u"Plain", 10, 10, 100, 100);
    WindowHandle inner = child(u"Plain", 10, 10, 20, 20, a);
    WindowHandle over = child(u"Plain", 50, 50, 100, 100);
    // inner covers 20 to 40 on the screen, so 25 lies at client position 5. Its parent a is under
    // the same point, but the deeper window wins.
    injectStylus(InputEvent::STYLUS_DOWN, 25, 25);  // inner
    injectStylus(InputEvent::STYLUS_UP, 70, 70);    // over covers a here
    pumpUntilIdle();
    std::vector<Seen> downs = messagesOf(MSG_LBUTTONDOWN), ups = messagesOf(MSG_LBUTTONUP);
    ASSERT_EQ(1u, downs.size());
    EXPECT_EQ(inner, downs[0].window);
    EXPECT_EQ(5, signedLoWord(downs[0].lParam));
    EXPECT_EQ(MOUSE_LEFT, downs[0].wParam);
    ASSERT_EQ(1u, ups.size());
    EXPECT_EQ(over, ups[0].window);
    // The flags in wParam tell what is held after the event: the left button on its press, nothing
    // on its release.
    EXPECT_EQ(0u, ups[0].wParam);
    seen.clear();
    // The answer tells whether the window was disabled before the call, which it was not.
    EXPECT_FALSE(enableWindow(inner, false));
    EXPECT_FALSE(isWindowEnabled(inner));
    showWindow(over, SHOW_HIDE);
    injectStylus(InputEvent::STYLUS_DOWN, 25, 25);
    injectStylus(InputEvent::STYLUS_UP, 70, 70);
    pumpUntilIdle();
    downs = messagesOf(MSG_LBUTTONDOWN);
    ASSERT_EQ(1u, downs.size());
    EXPECT_EQ(a, downs[0].window);  // the disabled child lets it through
    EXPECT_EQ(a, messagesOf(MSG_LBUTTONUP)[0].window);
}

TEST_F(WindowTreeTest, ASetCursorMessagePrecedesEachStylusMessage)
{
    WindowHandle a = child(u"Plain", 10, 10, 100, 100);
    // Activated beforehand so that the press does not bring activation messages, which would stand
    // ahead of the two messages checked here.
    setActiveWindow(top);
    keepAll = true;
    seen.clear();
    injectStylus(InputEvent::STYLUS_DOWN, 25, 25);
    pumpUntilIdle();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(MSG_SETCURSOR, seen[0].message);
    // The set-cursor message carries the window under the stylus in wParam; lParam holds the hit
    // result in its low word and the message about to follow in its high word.
    EXPECT_EQ(a, seen[0].wParam);
    EXPECT_EQ((uint32_t)HIT_CLIENT, loWord(seen[0].lParam));
    EXPECT_EQ(MSG_LBUTTONDOWN, hiWord(seen[0].lParam));
    EXPECT_EQ(MSG_LBUTTONDOWN, seen[1].message);
}

TEST_F(WindowTreeTest, ACapturedStylusGetsClientCoordinatesThatMayBeNegative)
{
    WindowHandle w = child(u"Twice", 100, 100, 50, 50);
    injectStylus(InputEvent::STYLUS_DOWN, 110, 110);
    // This point and the release lie outside the window, so it is the capture taken by the press
    // handler that brings them here. Counted from (100, 100) the move is at (-50, -60) and the
    // release at (-80, -70), which is why the coordinate words must be read as signed.
    injectStylus(InputEvent::STYLUS_MOVE, 50, 40);
    injectStylus(InputEvent::STYLUS_UP, 20, 30);
    pumpUntilIdle();
    std::vector<Seen> moves = messagesOf(MSG_MOUSEMOVE), ups = messagesOf(MSG_LBUTTONUP);
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(w, moves[0].window);
    EXPECT_EQ(-50, signedLoWord(moves[0].lParam));
    EXPECT_EQ(-60, signedHiWord(moves[0].lParam));
    EXPECT_EQ(MOUSE_LEFT, moves[0].wParam);
    ASSERT_EQ(1u, ups.size());
    EXPECT_EQ(-80, signedLoWord(ups[0].lParam));
    EXPECT_EQ(-70, signedHiWord(ups[0].lParam));
    // Released by the window's own handler when the button came up.
    EXPECT_EQ(0u, getCapture());
}

TEST_F(WindowTreeTest, EachButtonHasItsOwnMessagesAndItsFlagWhileHeld)
{
    // What one button is expected to send, and the flag it adds to wParam while it is held.
    struct Row {
        const char* name;
        InputEvent::Button button;
        uint32_t down, up, twice;
        MUWORD flag;
    };
    const Row rows[] = {
        {"left", InputEvent::LEFT, MSG_LBUTTONDOWN, MSG_LBUTTONUP, MSG_LBUTTONDBLCLK, MOUSE_LEFT},
        {"right", InputEvent::RIGHT, MSG_RBUTTONDOWN, MSG_RBUTTONUP, MSG_RBUTTONDBLCLK, MOUSE_RIGHT},
        {"middle", InputEvent::MIDDLE, MSG_MBUTTONDOWN, MSG_MBUTTONUP, MSG_MBUTTONDBLCLK, MOUSE_MIDDLE},
    };
    WindowHandle w = child(u"Twice", 100, 100, 50, 50);
    setActiveWindow(top);
    for (const Row& row : rows) {
        seen.clear();
        injectStylus(InputEvent::STYLUS_DOWN, 110, 110, row.button);
        injectStylus(InputEvent::STYLUS_MOVE, 112, 111);
        injectStylus(InputEvent::STYLUS_UP, 112, 111, row.button);
        // No time has passed since the first press and the stylus moved by (2, 1), so this press
        // counts as the second half of a double click. It makes the sequence down, move, up,
        // double click, up, which are the five messages expected.
        injectStylus(InputEvent::STYLUS_DOWN, 112, 111, row.button);
        injectStylus(InputEvent::STYLUS_UP, 112, 111, row.button);
        pumpUntilIdle();
        ASSERT_EQ(5u, seen.size()) << row.name;
        EXPECT_EQ(w, seen[0].window) << row.name;
        EXPECT_EQ(row.down, seen[0].message) << row.name;
        EXPECT_EQ(row.flag, seen[0].wParam) << row.name;
        EXPECT_EQ(10, signedLoWord(seen[0].lParam)) << row.name;
        EXPECT_EQ(MSG_MOUSEMOVE, seen[1].message) << row.name;
        EXPECT_EQ(row.flag, seen[1].wParam) << row.name;
        EXPECT_EQ(row.up, seen[2].message) << row.name;
        EXPECT_EQ(0u, seen[2].wParam) << row.name;
        EXPECT_EQ(row.twice, seen[3].message) << row.name;
        EXPECT_EQ(row.up, seen[4].message) << row.name;
        // Moves the clock well past the double-click time, so the presses of one row cannot pair
        // with those of the next.
        TestClock::advance(1000);
    }
    // A press of another button is no double click; two held buttons both show while moving.
    seen.clear();
    injectStylus(InputEvent::STYLUS_DOWN, 110, 110, InputEvent::LEFT);
    injectStylus(InputEvent::STYLUS_DOWN, 110, 110, InputEvent::RIGHT);
    injectStylus(InputEvent::STYLUS_MOVE, 111, 110);
    pumpUntilIdle();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(MSG_RBUTTONDOWN, seen[1].message);
    // The flags are joined, so the move shows both the left and the right button, neither of which
    // has been released.
    EXPECT_EQ(MOUSE_LEFT | MOUSE_RIGHT, seen[2].wParam);
}

TEST_F(WindowTreeTest, TheHandsetsKeysTypeTheirCharacters)
{
    // The last two keys change state or move but type nothing, while enter does give a character,
    // 0x0D.
    const TypedKey rows[] = {
        {"letter", 'H', 0, u'h'},
        {"shifted letter", 'H', InputEvent::SHIFT, u'H'},
        {"digit", '4', 0, u'4'},
        {"plus", 43, 0, u'+'},
        {"minus", 0xBD, 0, u'-'},
        {"period", 0xBE, 0, u'.'},
        {"comma", 0xBC, 0, u','},
        {"equals", 0xBB, 0, u'='},
        {"slash", 0xBF, 0, u'/'},
        {"star", 0x77, 0, u'*'},
        {"hash", 0x78, 0, u'#'},
        {"space", 0x20, 0, u' '},
        {"enter", 0x0D, 0, 0x0D},
        {"up arrow: none", 0x26, 0, 0},
        {"shift: none", 0x10, InputEvent::SHIFT, 0},
    };
    WindowHandle a = child(u"Plain", 0, 0, 10, 10);
    setFocus(a);
    expectTypedCharacters(rows);
}

// Two taps: the second follows after gapMs and lies dx pixels to the right. doubled tells whether
// it should count as a double click.
struct ClickCase {
    const char* name;
    const MCHAR* cls;
    int64_t gapMs;
    int dx;
    bool doubled;
};

class DoubleClickTest : public WindowTreeTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(DoubleClickTest, OnlyForClassesThatAskWithinTimeAndDistance)
{
    const ClickCase& c = GetParam();
    WindowHandle w = child(c.cls, 100, 100, 50, 50);
    injectStylus(InputEvent::STYLUS_DOWN, 110, 110);
    injectStylus(InputEvent::STYLUS_UP, 110, 110);
    pumpUntilIdle();
    TestClock::advance(c.gapMs);
    injectStylus(InputEvent::STYLUS_DOWN, 110 + c.dx, 110);
    injectStylus(InputEvent::STYLUS_UP, 110 + c.dx, 110);
    pumpUntilIdle();
    // The double-click message replaces the second press instead of following it: a pair gives one
    // press and one double click, two separate taps give two presses.
    EXPECT_EQ(c.doubled ? 1u : 0u, messagesOf(MSG_LBUTTONDBLCLK).size());
    EXPECT_EQ(c.doubled ? 1u : 2u, messagesOf(MSG_LBUTTONDOWN).size());
    EXPECT_EQ(w, seen.back().window);
}

// Both limits are inclusive: 500 ms and 4 pixels still make a double click, 501 ms or 5 pixels do
// not. The last case is quick and exact, but its class did not ask for double clicks. The names
// become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Cases, DoubleClickTest,
                         ::testing::Values(ClickCase{"quick", u"Twice", 400, 0, true},
                                           ClickCase{"atTheLimits", u"Twice", 500, 4, true},
                                           ClickCase{"late", u"Twice", 501, 0, false},
                                           ClickCase{"far", u"Twice", 100, 5, false},
                                           ClickCase{"classWithout", u"Plain", 100, 0, false}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST_F(WindowTreeTest, FocusChangesSendKillThenSetBeforeReturning)
{
    WindowHandle a = child(u"Plain", 0, 0, 10, 10);
    WindowHandle b = child(u"Plain", 20, 0, 10, 10);
    // The answer is the window that had the focus before; 0 means that none had it.
    EXPECT_EQ(0u, setFocus(a));
    seen.clear();
    EXPECT_EQ(a, setFocus(b));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(a, seen[0].window);
    EXPECT_EQ(MSG_KILLFOCUS, seen[0].message);
    // Each message names the other side: the window losing the focus is told who gets it, and the
    // one gaining it is told who had it. Nothing is pumped, so both were sent directly inside
    // setFocus.
    EXPECT_EQ(b, seen[0].wParam);
    EXPECT_EQ(b, seen[1].window);
    EXPECT_EQ(MSG_SETFOCUS, seen[1].message);
    EXPECT_EQ(a, seen[1].wParam);
    EXPECT_EQ(b, getFocus());
}

TEST_F(WindowTreeTest, KeysGoToTheFocusWindowElseTheActiveOne)
{
    WindowHandle a = child(u"Plain", 0, 0, 10, 10);
    setActiveWindow(top);
    seen.clear();
    injectKey('K', true);
    pumpUntilIdle();
    ASSERT_FALSE(messagesOf(MSG_KEYDOWN).empty());
    // No child has been given the focus, so the key goes to the active window.
    EXPECT_EQ(top, messagesOf(MSG_KEYDOWN)[0].window);
    setFocus(a);
    seen.clear();
    injectKey('K', true, InputEvent::SHIFT);
    pumpUntilIdle();
    // No press of shift itself was injected. Its state is taken from the modifiers of the key
    // event, and the release further down, which carries none, clears it again.
    EXPECT_TRUE(isKeyDown(KEY_SHIFT));
    EXPECT_TRUE(isKeyDown('K'));
    std::vector<Seen> chars = messagesOf(MSG_CHAR);
    ASSERT_EQ(1u, chars.size());
    EXPECT_EQ(a, chars[0].window);
    EXPECT_EQ((MUWORD)'K', chars[0].wParam);  // shifted
    injectKey('K', false);
    pumpUntilIdle();
    EXPECT_FALSE(isKeyDown('K'));
    EXPECT_FALSE(isKeyDown(KEY_SHIFT));
    EXPECT_EQ(MSG_KEYUP, seen.back().message);
}

TEST_F(WindowTreeTest, KeysTypeTheCharactersOfTheLayoutAndControlLettersTheirControlCharacters)
{
    WindowHandle a = child(u"Plain", 0, 0, 10, 10);
    setActiveWindow(top);
    setFocus(a);
    // Control turns a letter into its place in the alphabet: S is the nineteenth, which is 0x13.
    // Control with a digit types nothing, nor does alt with a letter, whereas shift picks the
    // second character of the key.
    const TypedKey rows[] = {
        {"a letter", 'H', 0, 'h'},
        {"a shifted letter", 'H', InputEvent::SHIFT, 'H'},
        {"control and a letter", 'S', InputEvent::CONTROL, 0x13},
        {"alt and a letter", 'S', InputEvent::ALT, 0},
        {"a digit", '7', 0, '7'},
        {"a shifted digit", '1', InputEvent::SHIFT, '!'},
        {"the full stop", 0xBE, 0, '.'},
        {"the shifted comma", 0xBC, InputEvent::SHIFT, '<'},
        {"the minus key", 0xBD, 0, '-'},
        {"the plus key, shifted", 0xBB, InputEvent::SHIFT, '+'},
        {"keypad 5", 0x65, 0, '5'},
        {"keypad plus", 0x6B, 0, '+'},
        {"space", ' ', 0, ' '},
        {"backspace", KEY_BACK, 0, KEY_BACK},
        {"an arrow", KEY_LEFT, 0, 0},
        {"delete", KEY_DELETE, 0, 0},
        {"a function key", 0x70, 0, 0},
        {"control and a digit", '7', InputEvent::CONTROL, 0},
    };
    expectTypedCharacters(rows);
}

TEST_F(WindowTreeTest, SoftKeysAndClosingGoToTheActiveWindowAndHotKeysToTheirOwner)
{
    WindowHandle other = createWindow(u"Plain", u"other", WINDOW_VISIBLE, 0, 0, 10, 10, 0, 0);
    setActiveWindow(top);
    ASSERT_TRUE(registerHotKey(other, 9, InputEvent::CONTROL, 'H'));
    // The combination is already taken, so it is refused even though the window and the id are
    // different.
    EXPECT_FALSE(registerHotKey(top, 3, InputEvent::CONTROL, 'H'));
    seen.clear();
    injectSoftKey(1);
    injectSoftKey(2);
    injectKey('H', true, InputEvent::CONTROL);
    // Injected last, because closing destroys the active window that the soft keys are sent to.
    injectInput(InputEvent{InputEvent::CLOSE});
    pumpUntilIdle();
    std::vector<Seen> commands = messagesOf(MSG_COMMAND);
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ(top, commands[0].window);
    // Soft keys 1 and 2 arrive as commands with the ids 101 and 102 in the low word of wParam.
    EXPECT_EQ(101u, loWord((MWORD)commands[0].wParam));
    EXPECT_EQ(102u, loWord((MWORD)commands[1].wParam));
    std::vector<Seen> hot = messagesOf(MSG_HOTKEY);
    ASSERT_EQ(1u, hot.size());
    EXPECT_EQ(other, hot[0].window);
    EXPECT_EQ(9u, hot[0].wParam);
    // The key is in the high word and the modifiers are in the low word; the id chosen at
    // registration comes in wParam.
    EXPECT_EQ((uint32_t)'H', hiWord(hot[0].lParam));
    EXPECT_EQ(2u, loWord(hot[0].lParam));  // control
    // A key taken as a hot key does not also reach the active window as an ordinary key press.
    EXPECT_TRUE(messagesOf(MSG_KEYDOWN).empty());
    EXPECT_FALSE(isWindow(top));  // closed by default processing
}

TEST_F(WindowTreeTest, AClickActivatesItsTopLevelWindowAndBringsItToTheFront)
{
    WindowHandle back = createWindow(u"Plain", u"back", WINDOW_VISIBLE, 100, 100, 100, 100, 0, 0);
    WindowHandle front = createWindow(u"Plain", u"front", WINDOW_VISIBLE, 150, 150, 100, 100, 0, 0);
    setActiveWindow(front);
    keepAll = true;
    seen.clear();
    // The point lies in back alone, since front starts at 150. A press in the overlap would have
    // hit front instead.
    injectStylus(InputEvent::STYLUS_DOWN, 110, 110);
    pumpUntilIdle();
    std::vector<Seen> activations = messagesOf(MSG_ACTIVATE);
    ASSERT_EQ(2u, activations.size());
    // The window that loses activation is told first, with 0 in the low word, and then the one
    // that gains it.
    EXPECT_EQ(front, activations[0].window);
    EXPECT_EQ(0u, loWord((MWORD)activations[0].wParam));
    EXPECT_EQ(back, activations[1].window);
    EXPECT_EQ(2u, loWord((MWORD)activations[1].wParam));  // activated by a click
    EXPECT_EQ(back, getActiveWindow());
    // Before the click, front covered 50 x 50 pixels of this window. Showing all 10000 proves that
    // it was brought to the front as well as activated.
    EXPECT_EQ(100 * 100, area(visible(back)));
}

TEST_F(WindowTreeTest, TheSoftInputPanelStaysOnTopAndNeverBecomesActive)
{
    // An entry is found when both the library and the function name match. The two lookups below
    // each get one of them wrong and must answer null.
    ShellEntry entry = findShellEntry("aygshell.dll", "SHSipPreference");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(nullptr, findShellEntry("aygshell.dll", "Other"));
    EXPECT_EQ(nullptr, findShellEntry("coredll.dll", "SHSipPreference"));
    SipPreferenceProc preference = (SipPreferenceProc)entry;
    EXPECT_FALSE(isSipVisible());
    preference(top, SIP_UP);
    ASSERT_TRUE(isSipVisible());
    GdiRect r;
    getWindowRect(getSipWindow(), r);
    // The panel takes the full width and the lowest 160 rows of the 640, which leaves 480 x 480 to
    // the top window.
    EXPECT_EQ((GdiRect{0, 480, 480, 640}), r);
    // Raising an ordinary window must not cover the panel, so the areas below stay split between
    // the two.
    bringWindowToTop(top);
    EXPECT_EQ(480 * 160, area(visible(getSipWindow())));
    EXPECT_EQ(480 * 480, area(visible(top)));
    setActiveWindow(top);
    // A press inside the panel. For an ordinary top-level window it would cause activation, but
    // here the active window has to stay the same so that it keeps receiving the keys.
    injectStylus(InputEvent::STYLUS_DOWN, 10, 600);
    pumpUntilIdle();
    EXPECT_EQ(top, getActiveWindow());
    preference(top, SIP_DOWN);
    EXPECT_FALSE(isSipVisible());
    EXPECT_EQ(480 * 640, area(visible(top)));
}

// A presenter that only keeps the input handler, as the window presenter hands host events to it.
class FakePresenter : public Presenter {
public:
    const char* name() const override { return "fake"; }
    void present(const Bitmap&, const GdiRect&) override {}
    void setInputHandler(const InputHandler& h) override { handler = h; }
    // Kept public so that the test can call it as a host window would when an event comes in.
    InputHandler handler;
};

TEST_F(WindowTreeTest, ThePresentersInputTakesTheInjectionPath)
{
    FakePresenter* fake = new FakePresenter;
    Display::reset(DisplayConfig{480, 640, 24, 192}, fake);
    // Must follow the display reset, because the handler is given to the presenter the display has
    // at this moment.
    connectPresenterInput();
    ASSERT_TRUE(fake->handler);
    InputEvent down{InputEvent::STYLUS_DOWN};
    down.x = 5;
    down.y = 6;
    // Only the presenter's handler is called here, yet the press reaches the top window with its
    // coordinates as an injected one would.
    fake->handler(down);
    pumpUntilIdle();
    std::vector<Seen> downs = messagesOf(MSG_LBUTTONDOWN);
    ASSERT_EQ(1u, downs.size());
    EXPECT_EQ(top, downs[0].window);
    EXPECT_EQ(5, signedLoWord(downs[0].lParam));
}

void countingTimer(WindowHandle, uint32_t, MUWORD, uint32_t);
// A plain int is enough, since the timers in these tests run from the pump on the test's own
// thread.
int timerCalls = 0;
void countingTimer(WindowHandle, uint32_t, MUWORD, uint32_t) { ++timerCalls; }

TEST_F(WindowTreeTest, ThePumpRunsDueTimersOnTheTestClockAndStopsAtQuit)
{
    timerCalls = 0;
    MUWORD id = setTimer(top, 4, 50, countingTimer);
    // The timer is set but not yet due, so the pump finds nothing and returns instead of waiting
    // for it.
    EXPECT_EQ(0, pumpUntilIdle());
    TestClock::advance(50);
    EXPECT_EQ(1, pumpUntilIdle());
    EXPECT_EQ(1, timerCalls);
    // Killed so that a further tick cannot add to the count of dispatched messages below.
    killTimer(top, id);
    postMessage(top, MSG_APP + 1, 0, 0);
    postQuitMessage(0);
    postMessage(top, MSG_APP + 2, 0, 0);
    // Messages posted before and after the quit are both dispatched, which makes 2. The quit
    // itself is neither counted nor removed.
    EXPECT_EQ(2, pumpUntilIdle());
    Message m;
    EXPECT_EQ(0, getMessage(m, 0));  // the quit is left for the loop
}

TEST_F(WindowTreeTest, ATimerMessageCarryingAnAddressCallsNothing)
{
    timerCalls = 0;
    // No timer with this id is set on the window. The address in lParam looks like a callback, but
    // dispatch must not call an address just because a message carries it.
    postMessage(top, MSG_TIMER, 4, (MWORD)&countingTimer);
    pumpUntilIdle();
    EXPECT_EQ(0, timerCalls);
    ASSERT_EQ(1u, messagesOf(MSG_TIMER).size());  // the window procedure got it
}

} // namespace

namespace {

TEST_F(WindowTreeTest, AReleaseWhoseWindowAnEarlierHandlerDestroyedStillLiftsTheButton)
{
    // Takes the capture on a press and goes when told where a release lands on it, before the release comes.
    WindowClass vanishing;
    vanishing.name = u"Vanishing";
    // The high word of lParam names the message about to follow, so the window goes after the
    // release was routed to it and before it arrives. The handler that would have released the
    // capture therefore never runs.
    vanishing.proc = [](WindowHandle w, uint32_t m, MUWORD wp, MWORD lp) -> MWORD {
        if (m == MSG_SETCURSOR && hiWord(lp) == MSG_LBUTTONUP) {
            destroyWindow(w);
            return 1;
        }
        return capturingProc(w, m, wp, lp);
    };
    ASSERT_TRUE(registerWindowClass(vanishing));
    WindowHandle gone = child(u"Vanishing", 10, 10, 50, 50);
    WindowHandle beside = child(u"Plain", 100, 10, 50, 50);
    setActiveWindow(top);
    injectStylus(InputEvent::STYLUS_DOWN, 20, 20);
    injectStylus(InputEvent::STYLUS_UP, 20, 20);
    pumpUntilIdle();
    ASSERT_FALSE(isWindow(gone));
    // Destroying the window that held the capture has to give it up, or later input would be sent
    // to a handle that names nothing.
    EXPECT_EQ(0u, getCapture());
    seen.clear();
    // A move over another window shows the state that is left: it must go to the window under it,
    // and its flags must not report a held button.
    injectStylus(InputEvent::STYLUS_MOVE, 110, 20);
    pumpUntilIdle();
    std::vector<Seen> moves = messagesOf(MSG_MOUSEMOVE);
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(beside, moves[0].window);
    EXPECT_EQ(0u, moves[0].wParam);  // nothing is held
}

TEST_F(WindowTreeTest, APopUpWithAParentIsATopLevelWindowThatGoesWithItsOwner)
{
    WindowHandle owner = child(u"Plain", 10, 10, 50, 50);
    WindowHandle popup = createWindow(u"Plain", u"", WINDOW_POPUP | WINDOW_VISIBLE, 200, 300, 40, 40, owner, 0);
    ASSERT_NE(0u, popup);
    EXPECT_EQ(owner, getParent(popup));
    GdiRect r;
    getWindowRect(popup, r);
    // The owner's place at (10, 10) is not added, and the pop-up shows its full 40 x 40 although
    // it lies outside the owner.
    EXPECT_EQ((GdiRect{200, 300, 240, 340}), r);  // screen coordinates, not cut by the owner
    EXPECT_EQ(40 * 40, area(visible(popup)));
    destroyWindow(owner);
    EXPECT_FALSE(isWindow(popup));
    WindowHandle tops[8];
    // Asking for the children of 0 lists the top-level windows. Only the fixture's top window is
    // left, so the pop-up was taken out of that list too.
    EXPECT_EQ(1, getChildren(0, tops, 8));
}

} // namespace
