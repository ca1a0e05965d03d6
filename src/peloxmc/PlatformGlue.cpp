// The shell glue of the main window.
#include "peloxmc/PlatformGlue.h"

#include "mawt/Component.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "platform/display/Display.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SoftInputPanel.h"

namespace {

constexpr int LOG_ERROR = 4;

// The two process-wide values of the glue (UI thread only).
plat::WindowHandle menuBarWindow = 0;
bool fullScreenSetUp = false;

bool fullScreenCall(plat::WindowHandle window, uint32_t flags)
{
    // The entry is looked up on each call; when it is not found the answer is false and nothing
    // changes.
    auto call = reinterpret_cast<plat::FullScreenProc>(plat::findShellEntry("aygshell.dll", "SHFullScreen"));
    return call && call(window, flags);
}

plat::WindowHandle windowOf(Component* component) { return component ? component->getWindowHandle() : 0; }

} // namespace

plat::WindowHandle NewEmptyMenuBar(plat::WindowHandle window)
{
    auto create = reinterpret_cast<plat::CreateMenuBarProc>(plat::findShellEntry("aygshell.dll", "SHCreateMenuBar"));
    plat::MenuBarDescription description;
    description.size = sizeof description;
    description.parent = window;
    description.flags = plat::MENUBAR_EMPTY | plat::MENUBAR_HIDDEN;
    // Answers 0 both when the shell lacks the entry and when the creation fails.
    return create && create(&description) ? description.menuBar : 0;
}

bool CreateEmptyMenuBar(plat::WindowHandle window)
{
    menuBarWindow = NewEmptyMenuBar(window);
    // Runs even when no menu bar was made; only the return value tells the caller about that.
    SetFullScreenFlags(window, true);
    SizeMainWindow(window, true);
    return menuBarWindow != 0;
}

int SetFullScreenFlags(plat::WindowHandle window, bool full)
{
    const uint32_t flags = full ? plat::FULLSCREEN_HIDETASKBAR | plat::FULLSCREEN_HIDESIPBUTTON
                                : plat::FULLSCREEN_SHOWTASKBAR | plat::FULLSCREEN_SHOWSIPBUTTON;
    return fullScreenCall(window, flags) ? 1 : 0;
}

void SizeMainWindow(plat::WindowHandle window, bool full)
{
    plat::Display& screen = plat::Display::get();
    // Full means the whole display from its origin; otherwise the window gets the work area.
    const plat::GdiRect area = full ? plat::GdiRect{0, 0, screen.width(), screen.height()} : plat::getWorkArea();
    plat::moveWindow(window, area.left, area.top, area.width(), area.height(), true);
}

bool SetFullScreenMode(Component* component, bool show, bool hideTaskBar)
{
    const plat::WindowHandle window = windowOf(component);
    // The first call that hides the task bar only sets flags and size, then returns. With show and
    // hideTaskBar both true, the first call hides the input panel button and a second one shows
    // it. CreateEmptyMenuBar does not set fullScreenSetUp, so this step still runs after it.
    if (hideTaskBar && !fullScreenSetUp) {
        SetFullScreenFlags(window, true);
        SizeMainWindow(window, true);
        fullScreenSetUp = true;
        return show;
    }
    fullScreenCall(window, show ? plat::FULLSCREEN_SHOWSIPBUTTON : plat::FULLSCREEN_HIDESIPBUTTON);
    // The handle is 0 until CreateEmptyMenuBar succeeds, and the window may have gone since, so it
    // is tested on each call.
    if (plat::isWindow(menuBarWindow))
        plat::shellShowMenuBar(menuBarWindow, show);
    else
        Log::getLog()->log(String(u"No Menu bar created with CreateEmptyMenuBar()"), LOG_ERROR);
    fullScreenCall(window, hideTaskBar ? plat::FULLSCREEN_HIDETASKBAR : plat::FULLSCREEN_SHOWTASKBAR);
    // The result merely repeats show; it does not tell whether the shell calls worked.
    return show;
}

void SetInputPanelState(Component* component, bool flag)
{
    auto preference =
        reinterpret_cast<plat::SipPreferenceProc>(plat::findShellEntry("aygshell.dll", "SHSipPreference"));
    // Both values of flag ask for a lowered panel, true for the forced form; without the shell
    // entry nothing happens.
    if (preference)
        preference(windowOf(component), flag ? plat::SIP_FORCEDOWN : plat::SIP_DOWN);
}

void ShowErrorMessage(const String&, const String&) {}

void ResetPlatformGlue()
{
    // Only forgets the handle, without destroying the menu bar. Clearing the flag makes the next
    // call that hides the task bar do the full set-up again.
    menuBarWindow = 0;
    fullScreenSetUp = false;
}
