// Full-screen mode of a program's main window: the shell's task bar and input-panel button hidden, the window over
// the whole screen.
#pragma once

#include "platform/ui/WindowSystem.h"

class FullScreen {
public:
    // Hides the task bar and the input-panel button through the shell's full-screen call; false when the shell
    // refuses.
    static bool setFlags(plat::WindowHandle window);
    // Places the window at (0, 0) with the size of the screen.
    static void sizeMainWindow(plat::WindowHandle window);
};
