// The shell's soft input panel: a window of the layer along the bottom of the screen that stays on top.
#include "platform/ui/SoftInputPanel.h"

#include <cstring>
#include <mutex>

#include "platform/display/Display.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"
#include "platform/ui/WindowTable.h"

namespace plat {

namespace {

// The keyboard's grid, drawn only: the panel stands for the space a keyboard takes.
constexpr int kRows = 4;
constexpr int kColumns = 10;

WindowHandle panel = 0;

bool sipPreference(WindowHandle, int state) { return setSipVisible(state == SIP_UP); }

} // namespace

namespace win {

void resetSoftInputPanel() { panel = 0; }

MWORD sipProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    if (message != MSG_PAINT)
        return defaultWindowProc(window, message, wParam, lParam);
    ControlPaint p(window, 0, SYSCOLOR_BTNFACE, SYSCOLOR_BTNTEXT);
    if (!p.dc())
        return 0;
    p.fillBackground();
    ColorRef line = getSysColor(SYSCOLOR_BTNSHADOW);
    for (int r = 0; r <= kRows; r++) {
        int y = std::min(r * p.height() / kRows, p.height() - 1);
        p.fill(GdiRect{0, y, p.width(), y + 1}, line);
    }
    for (int r = 0; r < kRows; r++)
        for (int c = 0; c <= kColumns; c++) {
            int x = std::min(c * p.width() / kColumns, p.width() - 1);
            p.fill(GdiRect{x, r * p.height() / kRows, x + 1, (r + 1) * p.height() / kRows}, line);
        }
    return 0;
}

} // namespace win

ShellEntry findShellEntry(const char* library, const char* name)
{
    if (!library || !name || strcmp(library, "aygshell.dll") != 0 || strcmp(name, "SHSipPreference") != 0)
        return nullptr;
    return (ShellEntry)&sipPreference;
}

GdiRect getSipRect()
{
    Display& d = Display::get();
    int height = d.height() / 4;
    return GdiRect{0, d.height() - height, d.width(), d.height()};
}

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
        win::findWindowRecord(s, panel)->topmost = true;
        win::placeOnTop(s, s.topLevel, panel, true);
    }
    return showWindow(panel, visible ? SHOW_SHOW : SHOW_HIDE);
}

bool isSipVisible() { return panel && isWindowVisible(panel); }

WindowHandle getSipWindow() { return panel; }

} // namespace plat
