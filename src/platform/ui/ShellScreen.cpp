// The shell's screen furniture: the task bar and the input-panel button that full-screen mode hides, the done button
// of a window's title bar, and the set-up of the shell's extra controls; all kept as state that tests read.
#include "platform/ui/ShellScreen.h"

#include <mutex>
#include <unordered_map>

#include "platform/ui/SystemControls.h"

namespace plat {

namespace {

struct ShellState {
    std::mutex lock;
    bool taskBarShown = true;
    bool sipButtonShown = true;
    bool extraControlsReady = false;
    std::unordered_map<WindowHandle, int> doneButtons;
};

ShellState& shell()
{
    static auto* state = new ShellState;
    return *state;
}

} // namespace

namespace win {

void resetShellScreen()
{
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
    s.taskBarShown = true;
    s.sipButtonShown = true;
    s.extraControlsReady = false;
    s.doneButtons.clear();
}

} // namespace win

bool shellFullScreen(WindowHandle window, uint32_t flags)
{
    if (!isWindow(window))
        return false;
    ShellState& s = shell();
    std::lock_guard<std::mutex> held(s.lock);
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

bool shellDoneButton(WindowHandle window, int state)
{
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
