// A list backed by the system's list box, with single or multiple selection; nothing in the program creates one.
#include "mawt/NativeList.h"

#include <algorithm>

#include "mawt/ComponentPeer.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Toolkit.h"
#include "platform/ui/Messages.h"

namespace {

// Keeps the rows and the selection in fields beside the list box, so both can be filled before a
// window exists and createPeer can replay them. Changes go to the fields and, through send or
// insertRow, to the control. On the UI thread getSelectedIndexes reads the control's answer back
// into the selection array; other threads work from that remembered copy. Only the first
// selectionCount entries of the array are meaningful.
bool onUIThread()
{
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    return toolkit && toolkit->isUIThread();
}

} // namespace

NativeList::NativeList(int rows, bool multipleMode) : items(10), rows(rows), multipleMode(multipleMode) {}

NativeList::~NativeList() { items.removeAllElements(true); }

bool NativeList::instanceof(int id) const { return id == OID_NATIVELIST || Component::instanceof(id); }

MWORD NativeList::send(uint32_t message, MUWORD wParam, MWORD lParam)
{
    plat::WindowHandle window = getWindowHandle();
    // Without a window the message is dropped, so callers can change the fields and send without
    // checking first.
    if (!window)
        return plat::LIST_ERR;
    if (onUIThread())
        return plat::sendMessage(window, message, wParam, lParam);
    // Other threads never wait for the UI thread: changes are posted and answer 0.
    plat::postMessage(window, message, wParam, lParam);
    return 0;
}

bool NativeList::asksWindow() const { return getWindowHandle() && onUIThread(); }

void NativeList::insertRow(const String& text, int index)
{
    plat::WindowHandle window = getWindowHandle();
    // The case without a window goes this way too: send drops the message, and no copy of the text
    // is left with the toolkit.
    if (!window || onUIThread()) {
        send(plat::LIST_INSERTSTRING, (MUWORD)(MWORD)index, (MWORD)text.c_str());
        return;
    }
    // The row's text travels as a copy kept by the toolkit, never as an address of the items.
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    MUWORD key = toolkit->keepText(window, new String(text));
    // A message that was not posted will never claim its text, so the copy is taken back and
    // deleted here.
    if (!plat::postMessage(window, MSG_INSERT_ITEM, key, index))
        delete toolkit->takeText(key);
}

void NativeList::createPeer()
{
    if (peer)
        return;
    uint32_t style = plat::WINDOW_CHILD | plat::WINDOW_TABSTOP | plat::WINDOW_VSCROLL | plat::WINDOW_HSCROLL |
                     plat::LIST_NOTIFY;
    if (multipleMode)
        style |= plat::LIST_MULTIPLESEL;
    // The system's list box class is "LISTBOX".
    attachPeer(createChildWindow(u"LISTBOX", u"mawtlist", style), false);
    peer->nativeControl = true;
    // Rows go in before the selection, which refers to them by index; -1 appends each one, keeping
    // the order of the items.
    for (int i = 0; i < items.size(); i++)
        insertRow(*static_cast<String*>(items.elementAt(i)), -1);
    // Bounded by selectionCount, not the array's size, because an empty selection still holds one
    // -1 as a placeholder.
    for (int i = 0; i < selectionCount; i++) {
        if (multipleMode)
            send(plat::LIST_SETSEL, 1, selection[(size_t)i]);
        else
            send(plat::LIST_SETCURSEL, (MUWORD)selection[(size_t)i], 0);
    }
}

void NativeList::add(const String& item) { addItem(item, -1); }

void NativeList::addItem(const String& item, int index)
{
    // With 3 items, index 3 becomes -1 and appends, while index 2 inserts before the last item.
    if (index < -1 || index >= items.size())
        index = -1;
    String* copy = new String(item);
    if (index == -1)
        items.addElement(copy);
    else
        items.insertElementAt(copy, index);
    insertRow(*copy, index);
}

const String* NativeList::getItem(int i) const { return static_cast<String*>(items.elementAt(i)); }

void NativeList::delItem(int i)
{
    items.removeElementAt(i, true);
    send(plat::LIST_DELETESTRING, (MUWORD)i, 0);
}

void NativeList::delItems(int from, int to)
{
    // Runs from the highest index down because each deletion shifts the later rows: deleting 2 to
    // 4 upwards would remove the original rows 2, 4 and 6.
    for (int i = to; i >= from; i--)
        delItem(i);
}

void NativeList::replaceItem(const String& item, int i)
{
    // Replacing the last row works through the append case: with 3 items and i = 2, two remain
    // after the deletion, so addItem turns 2 into -1 and the new item lands in the same place.
    delItem(i);
    addItem(item, i);
}

void NativeList::clear()
{
    items.removeAllElements(true);
    send(plat::LIST_RESETCONTENT, 0, 0);
    selection.assign(1, -1);
    selectionCount = 0;
}

int NativeList::getSelectedIndex()
{
    if (!getWindowHandle())
        return -1;
    if (!asksWindow())
        return selectionCount > 0 ? selection[0] : -1;
    return (int)send(plat::LIST_GETCURSEL, 0, 0);
}

const String* NativeList::getSelectedItem()
{
    int i = getSelectedIndex();
    return i >= 0 && i < items.size() ? getItem(i) : nullptr;
}

// The returned array belongs to the list and may move or change with the next call that touches
// the selection, so callers must not keep the pointer.
const int* NativeList::getSelectedIndexes(int& count)
{
    if (getWindowHandle() && !asksWindow()) {
        count = selectionCount;
        return selection.data();
    }
    int n = getWindowHandle() && multipleMode ? (int)send(plat::LIST_GETSELCOUNT, 0, 0) : -1;
    if (!multipleMode && getWindowHandle()) {
        int i = getSelectedIndex();
        n = i >= 0 ? 1 : 0;
        selection.assign(1, i);
    } else if (n >= 0) {
        // At least one slot, so the array keeps its placeholder when nothing is selected.
        selection.assign((size_t)std::max(n, 1), -1);
        n = (int)send(plat::LIST_GETSELITEMS, (MUWORD)n, (MWORD)selection.data());
    }
    if (n < 0) {
        selection.assign(1, -1);
        n = 0;
    }
    selectionCount = n;
    count = n;
    return selection.data();
}

void NativeList::getSelectedItems(Vector& out)
{
    int n = 0;
    const int* selected = getSelectedIndexes(n);
    // Off the UI thread the selection last known may name rows deleted since.
    for (int i = 0; i < n; i++)
        if (selected[i] >= 0 && selected[i] < items.size())
            out.addElement(items.elementAt(selected[i]));
}

bool NativeList::isSelected(int i)
{
    int n = 0;
    const int* selected = getSelectedIndexes(n);
    return std::find(selected, selected + n, i) != selected + n;
}

void NativeList::select(int i)
{
    if (!multipleMode) {
        send(plat::LIST_SETCURSEL, (MUWORD)i, 0);
        selection.assign(1, i);
        selectionCount = 1;
        return;
    }
    send(plat::LIST_SETSEL, 1, i);
    // Searches only the entries in use, so a row already selected is not recorded twice.
    if (std::find(selection.begin(), selection.begin() + selectionCount, i) != selection.begin() + selectionCount)
        return;
    // From {-1} with count 0, the first selection overwrites the placeholder; the second finds
    // size 1 and count 1 and grows the array to 2.
    if ((int)selection.size() <= selectionCount)
        selection.resize((size_t)selectionCount + 1);
    selection[(size_t)selectionCount++] = i;
}

void NativeList::deselect(int i)
{
    if (!multipleMode) {
        // Index -1 clears the single selection, whichever row i names.
        send(plat::LIST_SETCURSEL, (MUWORD)(MWORD)-1, 0);
        selection.assign(1, -1);
        selectionCount = 0;
        return;
    }
    send(plat::LIST_SETSEL, 0, i);
    auto end = selection.begin() + selectionCount;
    auto it = std::find(selection.begin(), end, i);
    if (it == end)
        return;
    selection.erase(it);
    selectionCount--;
    if (selection.empty())
        selection.assign(1, -1);
}

void NativeList::makeVisible(int i)
{
    if (!getWindowHandle())
        return;
    if (send(plat::LIST_SETTOPINDEX, (MUWORD)i, 0) != plat::LIST_ERR)
        visibleIndex = i;
}
