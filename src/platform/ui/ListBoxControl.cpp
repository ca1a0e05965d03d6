// The system's list box ("LISTBOX"): a list of texts with single or multiple selection, painted simply; selection
// changes and double clicks are told to the parent when the control asks for notifications.
#include <algorithm>
#include <vector>

#include "platform/gdi/GdiFont.h"
#include "platform/ui/ControlStates.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"

namespace plat {
namespace win {

namespace {

// What one list box holds between messages. listBoxProc looks this record up by window handle for
// each message, changes it and asks for a repaint, and paint then draws from it alone. Both the
// painting and the hit test count rows from top, so a click lands on the row that was drawn there.
struct ListState {
    std::vector<std::u16string> items;
    // Runs parallel to items, one flag per entry, so each insert and erase must be done on both.
    // The flags are kept in single mode too, but are read only in multiple mode.
    std::vector<bool> selected;
    // The selection in single mode, the entry with the caret in multiple mode; -1 for none.
    int current = -1;
    // Index of the entry drawn in the first row.
    int top = 0;
};

ControlStates<ListState>& lists()
{
    // Allocated once and not deleted, so no destructor runs at program exit while a window might
    // still look up its state.
    static auto* table = new ControlStates<ListState>;
    return *table;
}

bool isMultiple(WindowHandle window) { return (getWindowStyle(window) & LIST_MULTIPLESEL) != 0; }

// The height of a row: the font's height plus one pixel above and one below the text. A window
// without a font is measured with the stock system font. The result is at least 1 because itemAt
// divides by it and paint steps by it.
int itemHeight(WindowHandle window)
{
    GdiFont* f = (GdiFont*)getWindowFont(window);
    if (!f)
        f = (GdiFont*)GdiObject::stock(GdiObject::SYSTEM_FONT);
    return std::max(1, f->metrics().height + 2);
}

// Tells the parent only if the list has LIST_NOTIFY. Callers change the state first, so a parent
// that asks for the selection while handling the code gets the new one.
void notify(WindowHandle window, uint32_t code)
{
    if (getWindowStyle(window) & LIST_NOTIFY)
        notifyParent(window, code);
}

// The room inside the frame that the border style draws around the rows.
GdiRect rowArea(WindowHandle window)
{
    GdiRect client = {0, 0, 0, 0};
    getClientRect(window, client);
    const int edge = (getWindowStyle(window) & WINDOW_BORDER) ? 1 : 0;
    return GdiRect{client.left + edge, client.top + edge, client.right - edge, client.bottom - edge};
}

// The row shown at x, y; -1 on the frame or below the last row.
int itemAt(WindowHandle window, const ListState& l, int x, int y)
{
    const GdiRect area = rowArea(window);
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
        return -1;
    // With a frame of 1, rows 15 high and top at 4, a click at y = 31 gives 4 + 30 / 15 = entry 6.
    int i = l.top + (y - area.top) / itemHeight(window);
    return i < (int)l.items.size() ? i : -1;
}

// Puts a text in at index and answers where it went. An index below 0 or past the end appends,
// which is how LIST_ADDSTRING uses it with -1; a null text becomes an empty entry.
MWORD insert(WindowHandle window, ListState& l, int index, MWORD text)
{
    if (index < 0 || index > (int)l.items.size())
        index = (int)l.items.size();
    l.items.insert(l.items.begin() + index, text ? std::u16string((const MCHAR*)text) : std::u16string());
    l.selected.insert(l.selected.begin() + index, false);
    // An entry at or after the insertion point moves down one, so current follows it. With no
    // selection, current is -1 and stays below any index.
    if (l.current >= index)
        l.current++;
    invalidateRect(window, nullptr);
    return index;
}

void paint(WindowHandle window, const ListState& l)
{
    ControlPaint p(window, MSG_CTLCOLORLISTBOX, SYSCOLOR_WINDOW, SYSCOLOR_WINDOWTEXT);
    if (!p.dc())
        return;
    p.fillBackground();
    p.frameBorder();
    // The rows stay inside the frame: a selected row's band and a last row cut by the bottom leave it whole.
    const GdiRect area = rowArea(window);
    GdiRect paintBox = {0, 0, 0, 0};
    p.dc()->getClipBox(paintBox);
    // Intersecting with the clip box already set keeps the new clip from reaching beyond the area
    // being painted.
    const GdiRect clip = paintBox.intersect(area);
    p.dc()->selectClipRect(&clip);
    int h = itemHeight(window);
    // Read before the loop, since the loop sets the text colour for each row and unselected rows
    // need the original one back.
    ColorRef text = p.dc()->textColor();
    bool multiple = isMultiple(window);
    for (int i = l.top, y = area.top; i < (int)l.items.size() && y < area.bottom; i++, y += h) {
        bool on = multiple ? l.selected[(size_t)i] : i == l.current;
        if (on)
            p.fill(GdiRect{area.left, y, area.right, y + h}, getSysColor(SYSCOLOR_HIGHLIGHT));
        p.dc()->setTextColor(on ? getSysColor(SYSCOLOR_HIGHLIGHTTEXT) : text);
        const std::u16string& item = l.items[(size_t)i];
        p.dc()->textOut(2, y + 1, item.c_str(), (int)item.size());
    }
}

} // namespace

void resetListBoxes() { lists().clear(); }

MWORD listBoxProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    ListState& l = lists().of(window);
    int count = (int)l.items.size();
    // The double cast brings a -1 passed in the unsigned wParam back as -1, so the range checks
    // below can refuse it.
    int index = (int)(MWORD)wParam;
    switch (message) {
    case MSG_DESTROY:
        // This ends the record that l refers to, so l must not be used after it.
        lists().erase(window);
        return 0;
    case LIST_ADDSTRING:
        return insert(window, l, -1, lParam);
    case LIST_INSERTSTRING:
        return insert(window, l, index, lParam);
    case LIST_DELETESTRING:
        if (index < 0 || index >= count)
            return LIST_ERR;
        l.items.erase(l.items.begin() + index);
        l.selected.erase(l.selected.begin() + index);
        if (l.current == index)
            l.current = -1;
        else if (l.current > index)
            l.current--;
        // count is still the number before the removal, so count - 2 is the new last index.
        // Deleting from 5 entries with top at 4 gives top 3; deleting the only entry gives min(0,
        // -1), raised to 0.
        l.top = std::max(0, std::min(l.top, count - 2));
        invalidateRect(window, nullptr);
        return count - 1;
    case LIST_RESETCONTENT:
        l = ListState();
        invalidateRect(window, nullptr);
        return 0;
    case LIST_GETCOUNT:
        return count;
    case LIST_GETTEXTLEN:
        return index >= 0 && index < count ? (MWORD)l.items[(size_t)index].size() : LIST_ERR;
    case LIST_GETTEXT:
        if (index < 0 || index >= count || !lParam)
            return LIST_ERR;
        // The caller's buffer needs room for the text and a closing zero, one more than
        // LIST_GETTEXTLEN answers. The length returned leaves out the zero.
        std::copy(l.items[(size_t)index].begin(), l.items[(size_t)index].end(), (MCHAR*)lParam);
        ((MCHAR*)lParam)[l.items[(size_t)index].size()] = 0;
        return (MWORD)l.items[(size_t)index].size();
    case LIST_SETCURSEL:
        if (isMultiple(window))
            return LIST_ERR;
        // An index out of range, such as -1, clears the selection; the answer is then LIST_ERR
        // although the change was made.
        l.current = index >= 0 && index < count ? index : -1;
        invalidateRect(window, nullptr);
        return l.current < 0 ? LIST_ERR : l.current;
    case LIST_GETCURSEL:
        return l.current;
    case LIST_SETSEL: {
        if (!isMultiple(window))
            return LIST_ERR;
        // Here the parameters are swapped against the other requests: wParam is the new on or off
        // state and lParam the entry, with -1 for all entries.
        int which = (int)lParam;
        if (which < -1 || which >= count)
            return LIST_ERR;
        for (int i = 0; i < count; i++)
            if (which == -1 || i == which)
                l.selected[(size_t)i] = wParam != 0;
        invalidateRect(window, nullptr);
        return 0;
    }
    case LIST_GETSEL:
        if (index < 0 || index >= count)
            return LIST_ERR;
        return isMultiple(window) ? (l.selected[(size_t)index] ? 1 : 0) : (index == l.current ? 1 : 0);
    case LIST_GETSELCOUNT:
        if (!isMultiple(window))
            return LIST_ERR;
        return std::count(l.selected.begin(), l.selected.end(), true);
    case LIST_GETSELITEMS: {
        if (!isMultiple(window) || !lParam)
            return LIST_ERR;
        int n = 0;
        // index carries the capacity of the caller's int array, so the loop stops once that many
        // selected entries are written. They come out in ascending order.
        for (int i = 0; i < count && n < index; i++)
            if (l.selected[(size_t)i])
                ((int*)lParam)[n++] = i;
        return n;
    }
    case LIST_SETTOPINDEX:
        // The max lets 0 through on an empty list, where it is the only index accepted.
        if (index < 0 || index >= std::max(count, 1))
            return LIST_ERR;
        l.top = index;
        invalidateRect(window, nullptr);
        return 0;
    case LIST_GETTOPINDEX:
        return l.top;
    case MSG_LBUTTONDOWN: {
        if (!takeFocus(window))
            return 0;
        int i = itemAt(window, l, signedLoWord(lParam), signedHiWord(lParam));
        if (i < 0)
            return 0;
        if (isMultiple(window))
            l.selected[(size_t)i] = !l.selected[(size_t)i];
        // Set in both modes: it is the selection in single mode and the caret in multiple mode,
        // where the flag toggled above holds the selection.
        l.current = i;
        invalidateRect(window, nullptr);
        notify(window, LIST_SELCHANGE);
        return 0;
    }
    case MSG_LBUTTONDBLCLK:
        if (itemAt(window, l, signedLoWord(lParam), signedHiWord(lParam)) >= 0)
            notify(window, LIST_DBLCLK);
        return 0;
    case MSG_KEYDOWN: {
        if (isMultiple(window) || count == 0 || (wParam != KEY_UP && wParam != KEY_DOWN))
            return 0;
        // With nothing selected, current is -1 and either key picks entry 0: up gives -2, raised
        // to 0, and down gives 0. At either end the clamp yields the same entry, and the parent is
        // not told.
        int next = std::max(0, std::min(count - 1, l.current + (wParam == KEY_UP ? -1 : 1)));
        if (next == l.current)
            return 0;
        l.current = next;
        invalidateRect(window, nullptr);
        notify(window, LIST_SELCHANGE);
        return 0;
    }
    case MSG_PAINT:
        paint(window, l);
        return 0;
    case MSG_ERASEBKGND:
        // Answers that the background is dealt with, since paint fills it itself.
        return 1;
    default:
        return defaultWindowProc(window, message, wParam, lParam);
    }
}

} // namespace win
} // namespace plat
