// The shell's soft input panel: a window of the layer along the bottom of the screen that stays on top.
#include "platform/ui/SoftInputPanel.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/display/Display.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SystemControls.h"
#include "platform/ui/WindowTable.h"

namespace plat {

namespace {

// The keyboard: a grid of keys, each with its legend and the virtual key a tap on it sends.
constexpr int kRows = 4;
// Painting and hit testing both scale by kRows and kColumns, so the keys fill the panel at
// whatever size it has.
constexpr int kColumns = 10;

struct SipKey {
    const MCHAR* legend;
    int key;
};

// A key's place in the table is its place on the panel, top row first. Letters show in lower case
// but send the upper-case code, which is the virtual key of a letter.
const SipKey kKeys[kRows][kColumns] = {
    {{u"1", '1'}, {u"2", '2'}, {u"3", '3'}, {u"4", '4'}, {u"5", '5'},
     {u"6", '6'}, {u"7", '7'}, {u"8", '8'}, {u"9", '9'}, {u"0", '0'}},
    {{u"q", 'Q'}, {u"w", 'W'}, {u"e", 'E'}, {u"r", 'R'}, {u"t", 'T'},
     {u"y", 'Y'}, {u"u", 'U'}, {u"i", 'I'}, {u"o", 'O'}, {u"p", 'P'}},
    {{u"a", 'A'}, {u"s", 'S'}, {u"d", 'D'}, {u"f", 'F'}, {u"g", 'G'},
     {u"h", 'H'}, {u"j", 'J'}, {u"k", 'K'}, {u"l", 'L'}, {u"\u2190", 0x08}},
    {{u"z", 'Z'}, {u"x", 'X'}, {u"c", 'C'}, {u"v", 'V'}, {u"b", 'B'},
     {u"n", 'N'}, {u"m", 'M'}, {u".", 0xBE}, {u"\u2423", 0x20}, {u"\u21B5", 0x0D}},
};

// The one panel window, 0 until setSipVisible first has to show it. preferenceLock does not cover
// it.
WindowHandle panel = 0;

// The preference last asked per window.
std::mutex preferenceLock;
std::unordered_map<WindowHandle, int> preferences;

// Notes the window's wish, then applies it to the one shared panel: SIP_UP shows it and any other
// accepted state hides it. The last caller therefore decides, whichever window it names. Code
// elsewhere reaches this function through findShellEntry.
bool sipPreference(WindowHandle window, int state)
{
    if (state < SIP_UP || state > SIP_FORCEDOWN)
        return false;
    {
        // Held only for the map, in a block of its own, so that no window is created or shown
        // while the lock is taken.
        std::lock_guard<std::mutex> held(preferenceLock);
        preferences[window] = state;
    }
    return setSipVisible(state == SIP_UP);
}

} // namespace

namespace win {

// Forgets the panel without destroying its window; the next request to show it makes a new one.
void resetSoftInputPanel()
{
    panel = 0;
    std::lock_guard<std::mutex> held(preferenceLock);
    preferences.clear();
}

MWORD sipProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    if (message == MSG_LBUTTONDOWN) {
        // The key goes where typing goes: the panel itself never takes the focus.
        GdiRect client = {0, 0, 0, 0};
        getClientRect(window, client);
        const int x = signedLoWord(lParam), y = signedHiWord(lParam);
        // Besides dropping taps outside, this keeps the indexes below within the table and rules
        // out a division by zero, since an empty client area turns every point away.
        if (x < 0 || y < 0 || x >= client.right || y >= client.bottom)
            return 0;
        // On a panel 480 wide and 160 high, a tap at 300, 50 gives row 50 * 4 / 160 = 1 and column
        // 300 * 10 / 480 = 6, the key U.
        const int key = kKeys[y * kRows / client.bottom][x * kColumns / client.right].key;
        // A tap is a whole key press: down and up are both sent on the button's press, so holding
        // the stylus does not hold the key.
        injectKey(key, true);
        injectKey(key, false);
        return 0;
    }
    if (message != MSG_PAINT)
        return defaultWindowProc(window, message, wParam, lParam);
    ControlPaint p(window, 0, SYSCOLOR_BTNFACE, SYSCOLOR_BTNTEXT);
    if (!p.dc())
        return 0;
    p.fillBackground();
    ColorRef line = getSysColor(SYSCOLOR_BTNSHADOW);
    for (int r = 0; r <= kRows; r++) {
        // The closing line would fall just outside, at 160 on a panel 160 high, so it is pulled
        // back to 159. The right-hand line below is treated the same way.
        int y = std::min(r * p.height() / kRows, p.height() - 1);
        p.fill(GdiRect{0, y, p.width(), y + 1}, line);
    }
    for (int r = 0; r < kRows; r++)
        for (int c = 0; c <= kColumns; c++) {
            int x = std::min(c * p.width() / kColumns, p.width() - 1);
            p.fill(GdiRect{x, r * p.height() / kRows, x + 1, (r + 1) * p.height() / kRows}, line);
        }
    const int textHeight = p.textHeight();
    for (int r = 0; r < kRows; r++)
        for (int c = 0; c < kColumns; c++) {
            const std::u16string legend = kKeys[r][c].legend;
            // The edges use the same proportions as the tap's hit test, and any pixels left over
            // by the division are spread among the keys.
            const int left = c * p.width() / kColumns, right = (c + 1) * p.width() / kColumns;
            const int top = r * p.height() / kRows, bottom = (r + 1) * p.height() / kRows;
            p.dc()->textOut((left + right - p.textWidth(legend, (int)legend.size())) / 2,
                            (top + bottom - textHeight) / 2, legend.c_str(), (int)legend.size());
        }
    return 0;
}

} // namespace win

// Looks up a shell function by library and name, both matched exactly, including case; null or
// unknown names give nullptr. The functions have different signatures, so the caller must cast the
// result back to the right type before calling it.
ShellEntry findShellEntry(const char* library, const char* name)
{
    if (!library || !name || strcmp(library, "aygshell.dll") != 0)
        return nullptr;
    if (strcmp(name, "SHSipPreference") == 0)
        return (ShellEntry)&sipPreference;
    if (strcmp(name, "SHFullScreen") == 0)
        return (ShellEntry)&shellFullScreen;
    if (strcmp(name, "SHCreateMenuBar") == 0)
        return (ShellEntry)&shellCreateMenuBar;
    if (strcmp(name, "SHDoneButton") == 0)
        return (ShellEntry)&shellDoneButton;
    if (strcmp(name, "SHInitExtraControls") == 0)
        return (ShellEntry)&shellInitExtraControls;
    return nullptr;
}

GdiRect getSipRect()
{
    Display& d = Display::get();
    // A quarter of the screen, rounded down: on a display 333 high the panel is 83 high and starts
    // at 250.
    int height = d.height() / 4;
    return GdiRect{0, d.height() - height, d.width(), d.height()};
}

// Shows or hides the panel, making its window on the first request to show it or when the old
// handle no longer names a window. Hiding a panel that does not exist succeeds without creating
// one.
bool setSipVisible(bool visible)
{
    if (!panel || !isWindow(panel)) {
        if (!visible)
            return true;
        GdiRect r = getSipRect();
        panel = createWindow(u"SipWndClass", u"", 0, r.left, r.top, r.width(), r.height(), 0, 0);
        if (!panel)
            return false;
        win::State& s = win::state();
        std::lock_guard<std::mutex> held(s.lock);
        // The record and the top-level order belong to the window system, so both are changed
        // under its lock. The lock ends with this block, before showWindow is called.
        win::findWindowRecord(s, panel)->topmost = true;
        win::placeOnTop(s, s.topLevel, panel, true);
    }
    return showWindow(panel, visible ? SHOW_SHOW : SHOW_HIDE);
}

// Answers the state last asked for this window, or -1 when none was. It may differ from what the
// panel shows, since another window may have asked later.
int sipPreferenceOf(WindowHandle window)
{
    std::lock_guard<std::mutex> held(preferenceLock);
    auto it = preferences.find(window);
    return it == preferences.end() ? -1 : it->second;
}

// The handle is tested first, so nothing is looked up before a panel has been made.
bool isSipVisible() { return panel && isWindowVisible(panel); }

WindowHandle getSipWindow() { return panel; }

} // namespace plat
