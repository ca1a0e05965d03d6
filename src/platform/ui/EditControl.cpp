// The system's single-line edit control ("EDIT"): caret, selection by keys and stylus, horizontal scrolling,
// password and read-only styles, text and selection messages, colours asked from the parent.
#include <algorithm>

#include "platform/gdi/GdiFont.h"
#include "platform/ui/ControlStates.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"

namespace plat {
namespace win {

namespace {

// Room between the border and the text.
constexpr int kMargin = 2;

// What one control keeps between messages. Caret and anchor are character positions from 0 to the
// text's length; the selection lies between them, whichever is larger, and equal values mean no
// selection. The text stays with the window and is read anew at each use, so both positions must
// be clamped again after every read.
struct EditState {
    int caret = 0;
    int anchor = 0;
    // Pixels of the text scrolled out on the left.
    int scroll = 0;
    // 0 shows the text itself; any other value is drawn in place of each character.
    MCHAR password = 0;
    bool focused = false;
    // Set between the stylus press and its lift or the loss of focus; only then do moves extend
    // the selection.
    bool selecting = false;
};

// The table is allocated once and never freed, so no destructor runs for it at exit.
ControlStates<EditState>& edits()
{
    static auto* table = new ControlStates<EditState>;
    return *table;
}

GdiFont* fontOf(WindowHandle window)
{
    GdiFont* f = (GdiFont*)getWindowFont(window);
    return f ? f : (GdiFont*)GdiObject::stock(GdiObject::SYSTEM_FONT);
}

bool isReadOnly(WindowHandle window) { return (getWindowStyle(window) & EDIT_READONLY) != 0; }

// Holds caret and anchor within a text of length characters. Another thread may take the window away while its
// input is handled here: its text then reads empty, shorter than the caret that was kept for it, so every step that
// reads the text holds the state to what it read before measuring.
void clampTo(EditState& e, int length)
{
    // The upper bound is applied first and 0 last, so a negative position becomes 0. In a text of
    // 4 characters a caret of 7 becomes 4.
    e.caret = std::max(0, std::min(e.caret, length));
    e.anchor = std::max(0, std::min(e.anchor, length));
}

// What the control shows: the text, or the password character in place of each character; caret and anchor are held
// within it.
std::u16string shownText(WindowHandle window, EditState& e)
{
    std::u16string text = windowText(window);
    clampTo(e, (int)text.size());
    // The masked text keeps its length, so caret and anchor fit both strings, and widths are
    // measured on what is drawn.
    if (e.password)
        text.assign(text.size(), e.password);
    return text;
}

// The pixels taken by the first n characters. n must not exceed the length of shown, which is why
// callers clamp first.
int prefixWidth(WindowHandle window, const std::u16string& shown, int n)
{
    return n > 0 ? fontOf(window)->textExtent(shown.c_str(), n) : 0;
}

int innerWidth(WindowHandle window)
{
    GdiRect r = {0, 0, 0, 0};
    getClientRect(window, r);
    // At least 1, so the scroll arithmetic still holds in a control narrower than its margins.
    return std::max(1, r.right - 2 * kMargin);
}

// Scrolls so that the caret is inside the control.
void showCaret(WindowHandle window, EditState& e)
{
    std::u16string shown = shownText(window, e);
    int x = prefixWidth(window, shown, e.caret);
    int width = innerWidth(window);
    // Scrolls no further than needed. With a width of 100, a scroll of 0 and the caret at 130, the
    // scroll becomes 31 and the caret lands on 99, the last column.
    if (x < e.scroll)
        e.scroll = x;
    else if (x - e.scroll >= width)
        e.scroll = x - width + 1;
    int total = prefixWidth(window, shown, (int)shown.size());
    // Pulls the text back when it has become shorter, so no needless gap stays on the right. The
    // extra pixel leaves room for the caret behind the last character.
    e.scroll = std::max(0, std::min(e.scroll, std::max(0, total - width + 1)));
}

// The caret position nearest to a client x.
int indexAt(WindowHandle window, EditState& e, int x)
{
    std::u16string shown = shownText(window, e);
    // Undoes the offset paint draws with, turning a client x into a distance from the start of the
    // text.
    int target = x - kMargin + e.scroll;
    int best = 0, bestDistance = -1;
    // The position behind the last character is tried too, and a tie goes to the left one. With
    // character edges at 0, 8 and 16, a target of 11 gives distances 11, 3 and 5, so position 1.
    for (int i = 0; i <= (int)shown.size(); i++) {
        int d = std::abs(prefixWidth(window, shown, i) - target);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void changed(WindowHandle window, EditState& e)
{
    showCaret(window, e);
    invalidateRect(window, nullptr);
}

// Typing, deleting and EDIT_REPLACESEL all change the text here. It edits the real text, not the
// shown one, so password characters are never stored.
void replaceSelection(WindowHandle window, EditState& e, const std::u16string& with)
{
    std::u16string text = windowText(window);
    // Without this a stale position past the end would make replace throw.
    clampTo(e, (int)text.size());
    int from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
    text.replace((size_t)from, (size_t)(to - from), with);
    // The new text must be stored before changed, which reads it again and clamps the caret to it.
    // Replacing 1 to 3 of "abcd" with "X" gives "aXd" and the caret at 2.
    storeWindowText(window, text);
    e.caret = e.anchor = from + (int)with.size();
    changed(window, e);
    // The parent is told last, when text and caret agree; e is not used here afterwards.
    notifyParent(window, EDIT_CHANGE);
}

void moveCaret(WindowHandle window, EditState& e, int to, bool extend)
{
    int length = (int)windowText(window).size();
    // Callers may pass a position one step outside the text, such as -1 from the left key at the
    // start.
    e.caret = std::max(0, std::min(to, length));
    if (!extend)
        e.anchor = e.caret;
    changed(window, e);
}

void keyDown(WindowHandle window, EditState& e, int key)
{
    bool extend = isKeyDown(KEY_SHIFT);
    int length = (int)windowText(window).size();
    clampTo(e, length);
    switch (key) {
    case KEY_LEFT:
        // Without Shift, a selection collapses to its left end instead of moving by one: caret 5
        // and anchor 2 give 2. The right key goes to 5.
        moveCaret(window, e, e.caret != e.anchor && !extend ? std::min(e.caret, e.anchor) : e.caret - 1, extend);
        break;
    case KEY_RIGHT:
        moveCaret(window, e, e.caret != e.anchor && !extend ? std::max(e.caret, e.anchor) : e.caret + 1, extend);
        break;
    case KEY_HOME:
        moveCaret(window, e, 0, extend);
        break;
    case KEY_END:
        moveCaret(window, e, length, extend);
        break;
    case KEY_DELETE:
        if (isReadOnly(window))
            break;
        // With nothing selected, the next character is selected and then removed like a selection.
        // At the end of the text nothing happens and the parent is not told.
        if (e.caret == e.anchor && e.caret < length)
            e.anchor = e.caret + 1;
        if (e.caret != e.anchor)
            replaceSelection(window, e, u"");
        break;
    default:
        break;
    }
}

void character(WindowHandle window, EditState& e, MCHAR ch)
{
    if (isReadOnly(window))
        return;
    if (ch == KEY_BACK) {
        if (e.caret == e.anchor && e.caret > 0)
            e.anchor = e.caret - 1;
        if (e.caret != e.anchor)
            replaceSelection(window, e, u"");
        return;
    }
    // Drops the other control characters, such as Enter and Tab.
    if (ch < 0x20)
        return;
    replaceSelection(window, e, std::u16string(1, ch));
}

void selectWordAt(WindowHandle window, EditState& e, int index)
{
    std::u16string text = windowText(window);
    int from = std::max(0, std::min(index, (int)text.size())), to = from;
    // Only a space ends a word. In "one two" index 5 selects 4 to 7, and index 3, the space
    // itself, selects the word before it.
    while (from > 0 && text[(size_t)from - 1] != u' ')
        from--;
    while (to < (int)text.size() && text[(size_t)to] != u' ')
        to++;
    e.anchor = from;
    e.caret = to;
    changed(window, e);
}

void paint(WindowHandle window, EditState& e)
{
    bool readOnly = isReadOnly(window);
    ControlPaint p(window, readOnly ? MSG_CTLCOLORSTATIC : MSG_CTLCOLOREDIT,
                   readOnly ? SYSCOLOR_BTNFACE : SYSCOLOR_WINDOW, SYSCOLOR_WINDOWTEXT);
    if (!p.dc())
        return;
    p.fillBackground();
    p.frameBorder();
    DeviceContext* dc = p.dc();
    GdiRect inside = {1, 1, p.width() - 1, p.height() - 1};
    // Scrolled text starts left of the control, so drawing is clipped inside the border to keep
    // the frame whole.
    dc->selectClipRect(&inside);
    std::u16string shown = shownText(window, e);
    int top = (p.height() - p.textHeight()) / 2;
    int left = kMargin - e.scroll;
    if (!isWindowEnabled(window))
        dc->setTextColor(getSysColor(SYSCOLOR_GRAYTEXT));
    dc->textOut(left, top, shown.c_str(), (int)shown.size());
    int from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
    // The selected part is drawn again over the plain text, and only while the control has the
    // focus.
    if (e.focused && from < to) {
        int x0 = left + prefixWidth(window, shown, from), x1 = left + prefixWidth(window, shown, to);
        p.fill(GdiRect{x0, top, x1, top + p.textHeight()}, getSysColor(SYSCOLOR_HIGHLIGHT));
        dc->setTextColor(getSysColor(SYSCOLOR_HIGHLIGHTTEXT));
        dc->textOut(x0, top, shown.c_str() + from, to - from);
    }
    if (e.focused) {
        int x = left + prefixWidth(window, shown, e.caret);
        p.fill(GdiRect{x, top, x + 1, top + p.textHeight()}, getSysColor(SYSCOLOR_WINDOWTEXT));
    }
}

} // namespace

void resetEdits() { edits().clear(); }

MWORD editProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    EditState& e = edits().of(window);
    switch (message) {
    case MSG_CREATE:
        e = EditState();
        if (getWindowStyle(window) & EDIT_PASSWORD)
            e.password = u'*';
        return 0;
    case MSG_DESTROY:
        edits().erase(window);
        return 0;
    case MSG_SETTEXT:
        defaultWindowProc(window, message, wParam, lParam);
        e.caret = e.anchor = e.scroll = 0;
        invalidateRect(window, nullptr);
        return 1;
    case MSG_SETFONT:
        defaultWindowProc(window, message, wParam, lParam);
        showCaret(window, e);
        return 0;
    case EDIT_GETSEL:
        clampTo(e, (int)windowText(window).size());
        return makeLong(std::min(e.caret, e.anchor), std::max(e.caret, e.anchor));
    case EDIT_SETSEL: {
        int length = (int)windowText(window).size();
        // Read as signed, so -1 can mean no selection as start and the text's end as end: 0 and -1
        // select everything.
        int start = (int)(MWORD)wParam, end = (int)lParam;
        if (start < 0) {
            e.anchor = e.caret;  // no selection: the caret stays
        } else {
            if (end < 0 || end > length)
                end = length;
            e.anchor = std::min(start, length);
            e.caret = end;
        }
        changed(window, e);
        return 0;
    }
    case EDIT_REPLACESEL:
        // A null text deletes the selection. The read-only style is not checked here; it stops the
        // keys only.
        replaceSelection(window, e, lParam ? std::u16string((const MCHAR*)lParam) : std::u16string());
        return 0;
    case EDIT_SETREADONLY: {
        uint32_t style = getWindowStyle(window);
        setWindowStyle(window, wParam ? style | EDIT_READONLY : style & ~EDIT_READONLY);
        invalidateRect(window, nullptr);
        return 1;
    }
    case EDIT_SETPASSWORDCHAR:
        e.password = (MCHAR)wParam;
        changed(window, e);
        return 0;
    case EDIT_GETPASSWORDCHAR:
        return e.password;
    case MSG_SETFOCUS:
        e.focused = true;
        invalidateRect(window, nullptr);
        return 0;
    case MSG_KILLFOCUS:
        e.focused = false;
        e.selecting = false;
        invalidateRect(window, nullptr);
        return 0;
    case MSG_KEYDOWN:
        keyDown(window, e, (int)wParam);
        return 0;
    case MSG_CHAR:
        character(window, e, (MCHAR)wParam);
        return 0;
    case MSG_LBUTTONDOWN:
        if (!takeFocus(window))
            return 0;
        moveCaret(window, e, indexAt(window, e, signedLoWord(lParam)), (wParam & MOUSE_SHIFT) != 0);
        e.selecting = true;
        // Capture keeps the moves coming when the stylus leaves the control; x may then be
        // negative, hence the signed low word.
        setCapture(window);
        return 0;
    case MSG_LBUTTONDBLCLK:
        selectWordAt(window, e, indexAt(window, e, signedLoWord(lParam)));
        return 0;
    case MSG_MOUSEMOVE:
        if (e.selecting && (wParam & MOUSE_LEFT))
            moveCaret(window, e, indexAt(window, e, signedLoWord(lParam)), true);
        return 0;
    case MSG_LBUTTONUP:
        if (e.selecting) {
            e.selecting = false;
            if (getCapture() == window)
                releaseCapture();
        }
        return 0;
    case MSG_PAINT:
        paint(window, e);
        return 0;
    case MSG_ERASEBKGND:
        return 1;
    default:
        return defaultWindowProc(window, message, wParam, lParam);
    }
}

} // namespace win
} // namespace plat
