// The system's controls as window classes: the edit control's text, selection, caret, scrolling, password and
// read-only styles; the button's click; the list box's model and notifications; the static text's alignment; the
// colours they ask of their parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SoftInputPanel.h"
#include "platform/ui/WindowSystem.h"

using namespace plat;

namespace {

struct Command {
    int id;
    uint32_t code;
    WindowHandle control;
};

std::vector<Command> commands;
// The brush the parent answers to control-colour messages (null: none).
Brush* parentBrush = nullptr;
int colourAsks = 0;

// While set, the parent takes away a control that asks it for its colours.
bool takeAwayAsking = false;

MWORD parentProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    if (takeAwayAsking && (m == MSG_CTLCOLOREDIT || m == MSG_CTLCOLORSTATIC || m == MSG_CTLCOLORLISTBOX ||
                           m == MSG_CTLCOLORBTN)) {
        destroyWindow((WindowHandle)lp);
        return 0;
    }
    if (m == MSG_COMMAND)
        commands.push_back({(int)loWord((MWORD)wp), hiWord((MWORD)wp), (WindowHandle)lp});
    if ((m == MSG_CTLCOLOREDIT || m == MSG_CTLCOLORSTATIC || m == MSG_CTLCOLORLISTBOX) && parentBrush) {
        colourAsks++;
        ((DeviceContext*)wp)->setTextColor(makeColorRef(255, 255, 0));
        return (MWORD)parentBrush;
    }
    return defaultWindowProc(w, m, wp, lp);
}

// The kinds of control a test takes away from under itself; the static text takes no focus from a tap.
struct ControlKind {
    const char* name;
    const MCHAR* cls;
    uint32_t style;
    bool takesFocus;
};
const ControlKind CONTROL_KINDS[] = {
    {"edit", u"EDIT", 0, true},
    {"button", u"BUTTON", BUTTON_PUSH, true},
    {"list box", u"LISTBOX", LIST_NOTIFY, true},
    {"static", u"Static", 0, false},
};

ColorRef pixel(int x, int y)
{
    Bitmap& fb = Display::get().framebuffer();
    return fb.toColorRef(fb.rawPixel(x, y));
}

class SystemControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowSystem();
        TestClock::set(1700000000000LL, 500000);
        Display::reset(DisplayConfig{480, 640, 24, 192});
        commands.clear();
        parentBrush = nullptr;
        colourAsks = 0;
        takeAwayAsking = false;
        WindowClass cls;
        cls.name = u"Parent";
        cls.proc = parentProc;
        ASSERT_TRUE(registerWindowClass(cls));
        parent = createWindow(u"Parent", u"", WINDOW_VISIBLE, 0, 0, 480, 640, 0, 0);
    }
    void TearDown() override
    {
        resetWindowSystem();
        TestClock::clear();
    }
    WindowHandle control(const MCHAR* cls, const MCHAR* text, uint32_t style, int x, int y, int w, int h)
    {
        WindowHandle c = createWindow(cls, text, WINDOW_CHILD | WINDOW_VISIBLE | style, x, y, w, h, parent, 0);
        setWindowId(c, 7);
        return c;
    }
    static std::u16string text(WindowHandle w)
    {
        MCHAR buffer[128];
        getWindowText(w, buffer, 128);
        return buffer;
    }
    static void type(const char* keys)
    {
        for (const char* k = keys; *k; k++) {
            injectKey(*k, true);
            injectKey(*k, false);
        }
        pumpUntilIdle();
    }
    static std::pair<int, int> selection(WindowHandle w)
    {
        MWORD sel = sendMessage(w, EDIT_GETSEL, 0, 0);
        return {(int)loWord(sel), (int)hiWord(sel)};
    }

    WindowHandle parent = 0;
};

TEST_F(SystemControlsTest, TheEditControlTypesAtTheCaretAndReplacesTheSelection)
{
    WindowHandle edit = control(u"EDIT", u"12", WINDOW_BORDER | EDIT_AUTOHSCROLL, 10, 10, 200, 24);
    setFocus(edit);
    sendMessage(edit, EDIT_SETSEL, 1, 1);
    type("345");
    EXPECT_EQ(u"13452", text(edit));
    EXPECT_EQ(std::make_pair(4, 4), selection(edit));
    sendMessage(edit, EDIT_SETSEL, 0, -1);  // everything
    EXPECT_EQ(std::make_pair(0, 5), selection(edit));
    sendMessage(edit, EDIT_REPLACESEL, 0, (MWORD)u"ab");
    EXPECT_EQ(u"ab", text(edit));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(EDIT_CHANGE, commands.back().code);
    EXPECT_EQ(7, commands.back().id);
    EXPECT_EQ(edit, commands.back().control);
    setWindowText(edit, u"fresh");
    EXPECT_EQ(std::make_pair(0, 0), selection(edit));  // new text, caret at the start
    injectKey(KEY_END, true);
    injectKey(KEY_LEFT, true, InputEvent::SHIFT);
    injectKey(KEY_LEFT, true, InputEvent::SHIFT);
    pumpUntilIdle();
    EXPECT_EQ(std::make_pair(3, 5), selection(edit));
    type("\x08");
    EXPECT_EQ(u"fre", text(edit));
}

TEST_F(SystemControlsTest, AReadOnlyEditMovesItsCaretButKeepsItsText)
{
    WindowHandle edit = control(u"EDIT", u"fixed", EDIT_READONLY, 10, 10, 200, 24);
    setFocus(edit);
    type("X\x08");
    injectKey(KEY_DELETE, true);
    injectKey(KEY_END, true);
    pumpUntilIdle();
    EXPECT_EQ(u"fixed", text(edit));
    EXPECT_EQ(std::make_pair(5, 5), selection(edit));
    sendMessage(edit, EDIT_SETREADONLY, 0, 0);
    type("S");
    EXPECT_EQ(u"fixeds", text(edit));
}

TEST_F(SystemControlsTest, APasswordEditShowsItsCharacterButKeepsTheText)
{
    WindowHandle plain = control(u"EDIT", u"iiii", 0, 10, 10, 200, 24);
    WindowHandle hidden = control(u"EDIT", u"iiii", EDIT_PASSWORD, 10, 50, 200, 24);
    pumpUntilIdle();
    EXPECT_EQ(u'*', sendMessage(hidden, EDIT_GETPASSWORDCHAR, 0, 0));
    EXPECT_EQ(u"iiii", text(hidden));
    // Stars are wider than the letter i: the drawn text reaches further right.
    auto rightmostInk = [](int top) {
        int last = -1;
        for (int y = top; y < top + 18; y++)
            for (int x = 12; x < 200; x++)
                if (pixel(x, y) == makeColorRef(0, 0, 0))
                    last = std::max(last, x);
        return last;
    };
    EXPECT_GT(rightmostInk(52), rightmostInk(12) + 4);
    (void)plain;
}

TEST_F(SystemControlsTest, TheEditScrollsToKeepTheCaretInView)
{
    WindowHandle edit = control(u"EDIT", u"", EDIT_AUTOHSCROLL, 10, 10, 60, 24);
    setFocus(edit);
    for (int i = 0; i < 20; i++)
        type("W");
    // The caret at the end is drawn inside the control: a column of text colour near its right edge.
    pumpUntilIdle();
    bool caretInside = false;
    for (int x = 40; x < 70 && !caretInside; x++) {
        int dark = 0;
        for (int y = 12; y < 32; y++)
            dark += pixel(x, y) == makeColorRef(0, 0, 0);
        caretInside = dark >= 10;
    }
    EXPECT_TRUE(caretInside);
    // A tap at the left edge now lands far into the text, not at its start.
    injectStylus(InputEvent::STYLUS_DOWN, 12, 20);
    injectStylus(InputEvent::STYLUS_UP, 12, 20);
    pumpUntilIdle();
    EXPECT_GT(selection(edit).first, 10);
}

TEST_F(SystemControlsTest, ThePushButtonTellsItsParentOfAClick)
{
    WindowHandle button = control(u"BUTTON", u"OK", BUTTON_PUSH, 100, 100, 80, 30);
    injectStylus(InputEvent::STYLUS_DOWN, 110, 110);
    injectStylus(InputEvent::STYLUS_UP, 110, 110);
    pumpUntilIdle();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(BUTTON_CLICKED, commands[0].code);
    EXPECT_EQ(button, commands[0].control);
    EXPECT_EQ(button, getFocus());
    injectKey(KEY_SPACE, true);
    injectKey(KEY_SPACE, false);
    pumpUntilIdle();
    EXPECT_EQ(2u, commands.size());
}

TEST_F(SystemControlsTest, TheListBoxKeepsItsModel)
{
    WindowHandle list = control(u"LISTBOX", u"", LIST_NOTIFY, 10, 10, 100, 100);
    EXPECT_EQ(0, sendMessage(list, LIST_ADDSTRING, 0, (MWORD)u"b"));
    EXPECT_EQ(0, sendMessage(list, LIST_INSERTSTRING, 0, (MWORD)u"a"));
    EXPECT_EQ(2, sendMessage(list, LIST_INSERTSTRING, (MUWORD)(MWORD)-1, (MWORD)u"c"));
    EXPECT_EQ(3, sendMessage(list, LIST_GETCOUNT, 0, 0));
    MCHAR item[8];
    EXPECT_EQ(1, sendMessage(list, LIST_GETTEXT, 1, (MWORD)item));
    EXPECT_EQ(std::u16string(u"b"), std::u16string(item));
    EXPECT_EQ(LIST_ERR, sendMessage(list, LIST_GETTEXT, 3, (MWORD)item));
    EXPECT_EQ(2, sendMessage(list, LIST_SETCURSEL, 2, 0));
    EXPECT_EQ(2, sendMessage(list, LIST_GETCURSEL, 0, 0));
    EXPECT_EQ(2, sendMessage(list, LIST_DELETESTRING, 0, 0));
    EXPECT_EQ(1, sendMessage(list, LIST_GETCURSEL, 0, 0));  // follows its entry
    EXPECT_EQ(LIST_ERR, sendMessage(list, LIST_SETSEL, 1, 0));  // single selection only
    EXPECT_EQ(LIST_ERR, sendMessage(list, LIST_SETTOPINDEX, 5, 0));
    EXPECT_EQ(0, sendMessage(list, LIST_SETTOPINDEX, 1, 0));
    EXPECT_EQ(1, sendMessage(list, LIST_GETTOPINDEX, 0, 0));
    setFocus(list);
    injectKey(KEY_UP, true);
    pumpUntilIdle();
    EXPECT_EQ(0, sendMessage(list, LIST_GETCURSEL, 0, 0));
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(LIST_SELCHANGE, commands[0].code);
    sendMessage(list, LIST_RESETCONTENT, 0, 0);
    EXPECT_EQ(0, sendMessage(list, LIST_GETCOUNT, 0, 0));
    EXPECT_EQ(-1, sendMessage(list, LIST_GETCURSEL, 0, 0));
}

// A tap moves the focus to the control first; the window that loses it may take the control away meanwhile (a form
// that is laid out again when a field is left). The control then does nothing more with what was its state.
WindowHandle doomedControl = 0;

MWORD focusHolderProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    if (m == MSG_KILLFOCUS && doomedControl)
        destroyWindow(doomedControl);
    return defaultWindowProc(w, m, wp, lp);
}

TEST_F(SystemControlsTest, AControlTakenAwayWhileATapMovesTheFocusToItIsLeftAlone)
{
    WindowClass holderClass;
    holderClass.name = u"FocusHolder";
    holderClass.proc = focusHolderProc;
    ASSERT_TRUE(registerWindowClass(holderClass));
    for (const ControlKind& c : CONTROL_KINDS) {
        if (!c.takesFocus)
            continue;
        SCOPED_TRACE(c.name);
        WindowHandle holder = control(u"FocusHolder", u"", 0, 300, 300, 50, 50);
        WindowHandle doomed = control(c.cls, u"text", c.style, 100, 100, 80, 30);
        sendMessage(doomed, LIST_ADDSTRING, 0, (MWORD)u"entry");
        setFocus(holder);
        doomedControl = doomed;
        injectStylus(InputEvent::STYLUS_DOWN, 110, 105);
        injectStylus(InputEvent::STYLUS_UP, 110, 105);
        pumpUntilIdle();
        doomedControl = 0;
        EXPECT_FALSE(isWindow(doomed));
        EXPECT_EQ(0u, getCapture());
        commands.clear();
        destroyWindow(holder);
    }
}

// Another thread takes an edit away while the UI thread hands it typed keys: its procedure runs on for a window that
// is gone, whose text reads empty, and keeps going without failing.
TEST_F(SystemControlsTest, KeysReachingAnEditWhoseWindowWentAreHandledWithoutItsText)
{
    WindowHandle edit = control(u"EDIT", u"abc", 0, 10, 10, 200, 24);
    setFocus(edit);
    sendMessage(edit, EDIT_SETSEL, 3, 3);
    const WindowProc proc = getWindowProc(edit);
    ASSERT_NE(nullptr, proc);
    ASSERT_TRUE(destroyWindow(edit));
    const MUWORD typed[] = {u'x', u'y', KEY_BACK, u'z'};
    for (MUWORD ch : typed)
        EXPECT_NO_THROW(callWindowProc(proc, edit, MSG_CHAR, ch, 0));
    EXPECT_NO_THROW(callWindowProc(proc, edit, MSG_KEYDOWN, KEY_DELETE, 0));
    EXPECT_FALSE(isWindow(edit));
}

// The window goes on another thread while the edit still handles a message for it: its state, with the caret at the
// end of a long text, is still there, but the text reads empty. Every step measures only the text it read.
WindowProc editOfGoneWindow = nullptr;

MWORD keepStateProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    return m == MSG_DESTROY ? 0 : callWindowProc(editOfGoneWindow, w, m, wp, lp);
}

TEST_F(SystemControlsTest, AnEditWhoseWindowWentMidMessageMeasuresOnlyTheTextItRead)
{
    const uint32_t messages[][2] = {{MSG_CHAR, u'x'},  {MSG_CHAR, KEY_BACK},          {MSG_KEYDOWN, KEY_LEFT},
                                    {MSG_SETFONT, 0},  {EDIT_SETPASSWORDCHAR, u'*'}, {MSG_LBUTTONDBLCLK, 0},
                                    {MSG_PAINT, 0},    {EDIT_GETSEL, 0}};
    for (const auto& m : messages) {
        SCOPED_TRACE(m[0]);
        WindowHandle edit = control(u"EDIT", u"a text longer than any kept inline", 0, 10, 10, 200, 24);
        setFocus(edit);
        sendMessage(edit, EDIT_SETSEL, 30, 34);
        editOfGoneWindow = setWindowProc(edit, keepStateProc);
        ASSERT_TRUE(destroyWindow(edit));
        callWindowProc(editOfGoneWindow, edit, m[0], m[1], 0);
        EXPECT_EQ(0, callWindowProc(editOfGoneWindow, edit, EDIT_GETSEL, 0, 0));
        callWindowProc(editOfGoneWindow, edit, MSG_DESTROY, 0, 0);
    }
}

TEST_F(SystemControlsTest, AControlTakenAwayWhileItAsksForItsColoursStopsPainting)
{
    for (const ControlKind& c : CONTROL_KINDS) {
        SCOPED_TRACE(c.name);
        WindowHandle doomed = control(c.cls, u"some text", c.style, 100, 100, 80, 30);
        sendMessage(doomed, LIST_ADDSTRING, 0, (MWORD)u"entry");
        setFocus(doomed);
        sendMessage(doomed, EDIT_SETSEL, 1, 4);
        pumpUntilIdle();
        takeAwayAsking = true;
        invalidateRect(doomed, nullptr);
        pumpUntilIdle();
        takeAwayAsking = false;
        EXPECT_FALSE(isWindow(doomed));
        commands.clear();
    }
}

TEST_F(SystemControlsTest, AMultipleSelectionListCountsItsSelectedEntries)
{
    WindowHandle list = control(u"LISTBOX", u"", LIST_MULTIPLESEL, 10, 10, 100, 100);
    for (const MCHAR* s : {u"a", u"b", u"c", u"d"})
        sendMessage(list, LIST_ADDSTRING, 0, (MWORD)s);
    EXPECT_EQ(LIST_ERR, sendMessage(list, LIST_SETCURSEL, 1, 0));
    sendMessage(list, LIST_SETSEL, 1, 3);
    sendMessage(list, LIST_SETSEL, 1, 0);
    EXPECT_EQ(2, sendMessage(list, LIST_GETSELCOUNT, 0, 0));
    int picked[4] = {};
    EXPECT_EQ(2, sendMessage(list, LIST_GETSELITEMS, 4, (MWORD)picked));
    EXPECT_EQ(0, picked[0]);
    EXPECT_EQ(3, picked[1]);
    sendMessage(list, LIST_SETSEL, 0, -1);
    EXPECT_EQ(0, sendMessage(list, LIST_GETSELCOUNT, 0, 0));
}

TEST_F(SystemControlsTest, StaticTextIsAlignedAndControlsUseTheirParentsBrush)
{
    Brush green(makeColorRef(0, 128, 0));
    parentBrush = &green;
    control(u"Static", u"WWW", STATIC_LEFT, 0, 100, 300, 20);
    control(u"Static", u"WWW", STATIC_RIGHT, 0, 130, 300, 20);
    control(u"Static", u"WWW", STATIC_CENTER, 0, 160, 300, 20);
    pumpUntilIdle();
    EXPECT_EQ(3, colourAsks);
    auto inkSpan = [](int top) {
        int first = -1, last = -1;
        for (int y = top; y < top + 20; y++)
            for (int x = 0; x < 300; x++)
                if (pixel(x, y) == makeColorRef(255, 255, 0)) {
                    if (first < 0 || x < first)
                        first = x;
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    EXPECT_EQ(makeColorRef(0, 128, 0), pixel(299, 101));
    std::pair<int, int> left = inkSpan(100), right = inkSpan(130), centre = inkSpan(160);
    ASSERT_GE(left.first, 0);
    EXPECT_LT(left.first, 5);
    EXPECT_GT(right.second, 290);
    int middle = (centre.first + centre.second) / 2;
    EXPECT_NEAR(150, middle, 4);
}

// A list box with the border style: the frame stays around the rows (the selected row's band included), the first row
// begins right under the top edge, and a tap lands on the row painted where it falls; a tap on the frame chooses none.
TEST_F(SystemControlsTest, ABorderedListBoxFramesItsRowsAndATapLandsOnTheRowShownThere)
{
    const int left = 10, top = 10, width = 100, height = 100;
    WindowHandle list = control(u"LISTBOX", u"", WINDOW_BORDER | LIST_NOTIFY, left, top, width, height);
    for (const MCHAR* item : {u"a", u"b", u"c", u"d"})
        sendMessage(list, LIST_ADDSTRING, 0, (MWORD)item);
    sendMessage(list, LIST_SETCURSEL, 0, 0);
    pumpUntilIdle();
    const ColorRef band = getSysColor(SYSCOLOR_HIGHLIGHT), frame = getSysColor(SYSCOLOR_BTNSHADOW);
    // The selected row's band, found down the middle of the box: where the first row lies and how high a row is.
    const int middle = left + width / 2;
    int first = -1, rowHeight = 0;
    for (int y = top; y < top + height; y++) {
        if (pixel(middle, y) != band)
            continue;
        if (first < 0)
            first = y;
        rowHeight++;
    }
    ASSERT_GT(rowHeight, 2);
    EXPECT_EQ(top + 1, first) << "the first row begins under the top edge";
    struct Place {
        const char* name;
        int x;
        int y;
        ColorRef colour;
    };
    const Place places[] = {
        {"top edge above the band", middle, top, frame},
        {"left edge beside the band", left, first + rowHeight / 2, frame},
        {"right edge beside the band", left + width - 1, first + rowHeight / 2, frame},
        {"band's first line", middle, first, band},
        {"band's last line", middle, first + rowHeight - 1, band},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.colour, pixel(p.x, p.y)) << p.name;

    struct Tap {
        const char* name;
        int x;
        int y;
        // The row chosen afterwards; on the frame, the one chosen before stays.
        int row;
        bool onFrame;
    };
    const Tap taps[] = {
        {"row 2's first line", middle, first + 2 * rowHeight, 2, false},
        {"row 1's last line", middle, first + 2 * rowHeight - 1, 1, false},
        {"row 3's last line", middle, first + 4 * rowHeight - 1, 3, false},
        {"row 0's first line", middle, first, 0, false},
        {"top edge", middle, top, 0, true},
        {"left edge beside row 2", left, first + 2 * rowHeight + rowHeight / 2, 0, true},
    };
    for (const Tap& t : taps) {
        // Far apart in time: each tap is a tap of its own, never the second half of a double click.
        TestClock::advance(1000);
        injectStylus(InputEvent::STYLUS_DOWN, t.x, t.y);
        injectStylus(InputEvent::STYLUS_UP, t.x, t.y);
        pumpUntilIdle();
        EXPECT_EQ(t.row, sendMessage(list, LIST_GETCURSEL, 0, 0)) << t.name;
        // The row now chosen is drawn where the tap fell, the frame stays.
        EXPECT_EQ(t.onFrame ? frame : band, pixel(t.x, t.y)) << t.name;
    }
}

} // namespace

// The soft input panel's keys: four rows of ten along the bottom quarter of the screen.
struct SipKey {
    const char* name;
    int row;
    int column;
};

TEST_F(SystemControlsTest, TheSoftInputPanelShowsItsKeysAndTypesIntoTheFocusedField)
{
    WindowHandle edit = control(u"EDIT", u"", WINDOW_BORDER, 10, 10, 200, 24);
    setFocus(edit);
    ASSERT_TRUE(setSipVisible(true));
    pumpUntilIdle();
    const GdiRect r = getSipRect();
    const int keyWidth = r.width() / 10, keyHeight = r.height() / 4;
    const ColorRef legend = getSysColor(SYSCOLOR_BTNTEXT);
    // Each key shows its legend: text-coloured pixels inside the cell, off its grid lines.
    const SipKey keys[] = {{"1", 0, 0}, {"0", 0, 9}, {"q", 1, 0}, {"p", 1, 9}, {"a", 2, 0},
                           {"backspace", 2, 9}, {"z", 3, 0}, {"period", 3, 7}, {"space", 3, 8}, {"enter", 3, 9}};
    for (const SipKey& k : keys) {
        int inked = 0;
        for (int y = r.top + k.row * keyHeight + 2; y < r.top + (k.row + 1) * keyHeight - 2; y++)
            for (int x = r.left + k.column * keyWidth + 2; x < r.left + (k.column + 1) * keyWidth - 2; x++)
                inked += pixel(x, y) == legend;
        EXPECT_GT(inked, 0) << k.name;
    }
    // A tap on a key types it into the field that has the focus; the panel takes no focus.
    auto tapKey = [&](int row, int column) {
        const int x = r.left + column * keyWidth + keyWidth / 2, y = r.top + row * keyHeight + keyHeight / 2;
        injectStylus(InputEvent::STYLUS_DOWN, x, y);
        injectStylus(InputEvent::STYLUS_UP, x, y);
        pumpUntilIdle();
    };
    tapKey(1, 0);  // q
    tapKey(0, 1);  // 2
    tapKey(3, 8);  // space
    tapKey(3, 7);  // .
    tapKey(2, 0);  // a
    tapKey(2, 9);  // backspace
    EXPECT_EQ(u"q2 .", text(edit));
    EXPECT_EQ(edit, getFocus());
}

// An automatic check box ticks and unticks itself on each click (stylus or space key) before it tells its parent, and
// shows the tick inside its box; a plain check box only tells, and both answer the state set from outside.
TEST_F(SystemControlsTest, ACheckBoxTurnsItsTickOverAndShowsIt)
{
    WindowHandle box = control(u"BUTTON", u"Again", BUTTON_AUTOCHECKBOX, 100, 100, 200, 30);
    WindowHandle plain = control(u"BUTTON", u"Plain", BUTTON_CHECKBOX, 100, 200, 200, 30);
    pumpUntilIdle();
    // Black ink inside the box's frame (the box is as high as the text, centred in the control).
    auto inkInBox = [](int top) {
        int ink = 0;
        for (int y = top + 10; y < top + 20; y++)
            for (int x = 104; x < 110; x++)
                ink += pixel(x, y) == makeColorRef(0, 0, 0);
        return ink;
    };
    EXPECT_EQ(0, sendMessage(box, BUTTON_GETCHECK, 0, 0));
    EXPECT_EQ(0, inkInBox(100));
    injectStylus(InputEvent::STYLUS_DOWN, 150, 115);
    injectStylus(InputEvent::STYLUS_UP, 150, 115);
    pumpUntilIdle();
    EXPECT_EQ(1, sendMessage(box, BUTTON_GETCHECK, 0, 0));
    EXPECT_GT(inkInBox(100), 0);
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(box, commands[0].control);
    injectKey(KEY_SPACE, true);
    injectKey(KEY_SPACE, false);
    pumpUntilIdle();
    EXPECT_EQ(0, sendMessage(box, BUTTON_GETCHECK, 0, 0));
    EXPECT_EQ(0, inkInBox(100));
    EXPECT_EQ(2u, commands.size());

    injectStylus(InputEvent::STYLUS_DOWN, 150, 215);
    injectStylus(InputEvent::STYLUS_UP, 150, 215);
    pumpUntilIdle();
    EXPECT_EQ(0, sendMessage(plain, BUTTON_GETCHECK, 0, 0));
    EXPECT_EQ(3u, commands.size());
    sendMessage(plain, BUTTON_SETCHECK, 1, 0);
    pumpUntilIdle();
    EXPECT_EQ(1, sendMessage(plain, BUTTON_GETCHECK, 0, 0));
    EXPECT_GT(inkInBox(200), 0);
}

// A picture control takes the size of the bitmap it is given, keeping its corner, and shows it; a text static
// refuses a picture.
TEST_F(SystemControlsTest, APictureControlTakesTheSizeOfItsBitmapAndShowsIt)
{
    WindowHandle picture = control(u"Static", u"", STATIC_BITMAP, 20, 30, 100, 100);
    WindowHandle text = control(u"Static", u"T", STATIC_LEFT, 20, 300, 100, 20);
    Bitmap* image = Bitmap::createForDepth(40, 10, 24);
    ASSERT_NE(nullptr, image);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 40; x++)
            image->setRawPixel(x, y, image->toPixel(x < 20 ? makeColorRef(255, 0, 0) : makeColorRef(0, 0, 255)));
    EXPECT_EQ(0, sendMessage(picture, STATIC_SETIMAGE, IMAGE_BITMAP, (MWORD)image));
    EXPECT_EQ(0, sendMessage(text, STATIC_SETIMAGE, IMAGE_BITMAP, (MWORD)image));
    pumpUntilIdle();
    GdiRect r = {0, 0, 0, 0};
    getWindowRect(picture, r);
    EXPECT_EQ(20, r.left);
    EXPECT_EQ(30, r.top);
    EXPECT_EQ(40, r.width());
    EXPECT_EQ(10, r.height());
    EXPECT_EQ(makeColorRef(255, 0, 0), pixel(25, 35));
    EXPECT_EQ(makeColorRef(0, 0, 255), pixel(55, 35));
    EXPECT_EQ((MWORD)image, sendMessage(picture, STATIC_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ((MWORD)image, sendMessage(picture, STATIC_SETIMAGE, IMAGE_BITMAP, 0));
    destroyWindow(picture);
    delete image;
}
