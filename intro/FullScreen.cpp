// Full-screen mode of a program's main window: the shell's task bar and input-panel button hidden, the window over
// the whole screen.
#include "intro/FullScreen.h"

#include "platform/display/Display.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SoftInputPanel.h"

bool FullScreen::setFlags(plat::WindowHandle window)
{
    auto fullScreen = (plat::FullScreenProc)plat::findShellEntry("aygshell.dll", "SHFullScreen");
    return fullScreen && fullScreen(window, plat::FULLSCREEN_HIDETASKBAR | plat::FULLSCREEN_HIDESIPBUTTON);
}

void FullScreen::sizeMainWindow(plat::WindowHandle window)
{
    plat::Display& screen = plat::Display::get();
    plat::moveWindow(window, 0, 0, screen.width(), screen.height(), true);
}
