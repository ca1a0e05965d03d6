// The shell's screen furniture: the task bar and the input-panel button that full-screen mode hides, the menu bars,
// the done button of a window's title bar, the work area, and the set-up of the shell's extra controls.
#include "platform/ui/ShellScreen.h"

#include <mutex>
#include <unordered_map>

#include "platform/display/Display.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"

namespace plat {

namespace {

// The shell's state for the whole program, shared by the functions below, which each take lock
// before touching it. The calls that hide, show or create things only record it here, and the
// queries and getWorkArea work from that record. Menu bar entries stay in the maps after their
// windows are gone, so readers of them check isWindow as well.
struct ShellState {
    std::mutex lock;
    bool taskBarShown = true;
    bool sipButtonShown = true;
    bool extraControlsReady = false;
    std::unordered_map<WindowHandle, int> doneButtons;
    // Menu bar to whether it shows; the bar made last for each parent.
    std::unordered_map<WindowHandle, bool> menuBars;
    // A second bar for the same parent replaces the first here, while both stay in menuBars and
    // count for the work area.
    std::unordered_map<WindowHandle, WindowHandle> menuBarOfParent;
};

ShellState& shell()
{
    // Created on first use and not deleted, so it can still be used while other statics are being
    // destroyed at exit.
    static auto* state = new ShellState;
    return *state;
}

} // namespace

namespace win {

// Returns everything to its starting values. The fields are reset one by one under the lock
// because a struct holding a mutex cannot be assigned over.
void resetShellScreen()
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    s.taskBarShown = true;
    s.sipButtonShown = true;
    s.extraControlsReady = false;
    s.doneButtons.clear();
    s.menuBars.clear();
    s.menuBarOfParent.clear();
}

} // namespace win

bool shellFullScreen(WindowHandle window, uint32_t flags)
{
    if (!isWindow(window))
        return false;
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    // Hide is tested first, so it wins when both flags are given; with neither, the state stays as
    // it was. Flags 0x2 | 0x4 hide the task bar and show the input-panel button.
    if (flags & FULLSCREEN_HIDETASKBAR)
        s.taskBarShown = false;
    else if (flags & FULLSCREEN_SHOWTASKBAR)
        s.taskBarShown = true;
    if (flags & FULLSCREEN_HIDESIPBUTTON)
        s.sipButtonShown = false;
    else if (flags & FULLSCREEN_SHOWSIPBUTTON)
        s.sipButtonShown = true;
    return true;
}

bool isTaskBarShown()
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    return s.taskBarShown;
}

bool isSipButtonShown()
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    return s.sipButtonShown;
}

bool shellCreateMenuBar(MenuBarDescription* description)
{
    // The size must match exactly, which keeps a caller built with another layout of the struct
    // from having the wrong fields read or menuBar written in the wrong place.
    if (!description || description->size != sizeof(MenuBarDescription) || !isWindow(description->parent))
        return false;
    // Called before the lock is taken below: getWorkArea locks the same mutex, and a std::mutex
    // must not be locked twice by one thread.
    const GdiRect area = getWorkArea();
    // A window of the layer, so that it goes with its parent; it is never shown in the window tree.
    const WindowHandle bar = createWindow(u"menu_worker", u"", 0, 0, area.bottom, area.width(),
                                          Display::get().height() - area.bottom, description->parent, 0);
    if (!bar)
        return false;
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    s.menuBars[bar] = (description->flags & MENUBAR_HIDDEN) == 0;
    s.menuBarOfParent[description->parent] = bar;
    description->menuBar = bar;
    return true;
}

bool shellShowMenuBar(WindowHandle menuBar, bool show)
{
    if (!isWindow(menuBar))
        return false;
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    // A window that is not a menu bar has no entry here and is refused; find is used because
    // operator[] would add one.
    auto it = s.menuBars.find(menuBar);
    if (it == s.menuBars.end())
        return false;
    it->second = show;
    return true;
}

bool isMenuBarShown(WindowHandle menuBar)
{
    if (!isWindow(menuBar))
        return false;
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    auto it = s.menuBars.find(menuBar);
    return it != s.menuBars.end() && it->second;
}

WindowHandle menuBarOf(WindowHandle parent)
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    auto it = s.menuBarOfParent.find(parent);
    // A bar whose window has been destroyed is answered as 0, the same as a parent that had none.
    return it == s.menuBarOfParent.end() || !isWindow(it->second) ? 0 : it->second;
}

GdiRect getWorkArea()
{
    Display& d = Display::get();
    // Multiplied before dividing so that only the final result is cut to whole pixels: 192 dpi
    // gives 52, 131 dpi gives 35.
    const int strip = 26 * d.dpi() / 96;
    GdiRect area{0, 0, d.width(), d.height()};
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    if (s.taskBarShown)
        area.top = strip;
    // However many bars show, the bottom loses one strip, so the search ends at the first live
    // one. On a 480 by 800 display at 192 dpi with the task bar and a bar showing, the area runs
    // from 52 to 748.
    for (const auto& bar : s.menuBars)
        if (bar.second && isWindow(bar.first)) {
            area.bottom = d.height() - strip;
            break;
        }
    return area;
}

void announceDisplayReset()
{
    constexpr MUWORD DISPLAY_RESET = 0x3002;
    WindowHandle windows[1024];
    // Parent 0 stands for the top level, so child windows are not in the list.
    const int n = getChildren(0, windows, 1024);
    for (int i = 0; i < n; ++i)
        postMessage(windows[i], MSG_SETTINGCHANGE, DISPLAY_RESET, 0);
}

bool shellDoneButton(WindowHandle window, int state)
{
    // The range test relies on the three states being consecutive, 1 to 3. That leaves 0 free for
    // doneButtonState to mean that none was set.
    if (!isWindow(window) || state < DONE_BUTTON_SHOW || state > DONE_BUTTON_SHOWCANCEL)
        return false;
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    s.doneButtons[window] = state;
    return true;
}

int doneButtonState(WindowHandle window)
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    auto it = s.doneButtons.find(window);
    return it == s.doneButtons.end() ? 0 : it->second;
}

// Only records that the call was made, for shellExtraControlsReady to answer; calling it again
// changes nothing.
bool shellInitExtraControls()
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    s.extraControlsReady = true;
    return true;
}

bool shellExtraControlsReady()
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    return s.extraControlsReady;
}

} // namespace plat
