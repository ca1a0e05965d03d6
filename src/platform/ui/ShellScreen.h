// The shell's screen furniture: the task bar and the input-panel button that full-screen mode hides, the done button
// of a window's title bar, and the set-up of the shell's extra controls; all kept as state that tests read.
#pragma once

#include <cstdint>

#include "platform/ui/WindowSystem.h"

namespace plat {

// Flags of the full-screen call.
enum : uint32_t {
    FULLSCREEN_SHOWTASKBAR = 0x1,
    FULLSCREEN_HIDETASKBAR = 0x2,
    FULLSCREEN_SHOWSIPBUTTON = 0x4,
    FULLSCREEN_HIDESIPBUTTON = 0x8,
};

// States of a title bar's done button.
enum : int {
    DONE_BUTTON_SHOW = 1,
    DONE_BUTTON_HIDE = 2,
    DONE_BUTTON_SHOWCANCEL = 3,
};

// The shell's entry points as findShellEntry hands them out: "SHFullScreen", "SHDoneButton" and
// "SHInitExtraControls" of "aygshell.dll".
typedef bool (*FullScreenProc)(WindowHandle window, uint32_t flags);
typedef bool (*DoneButtonProc)(WindowHandle window, int state);
typedef bool (*InitExtraControlsProc)();

// Shows or hides the task bar and the input-panel button as the flags say (a hide flag wins over its show flag);
// false, nothing changed, for a handle that names no window.
bool shellFullScreen(WindowHandle window, uint32_t flags);
bool isTaskBarShown();
bool isSipButtonShown();
// Sets the done button of the window's title bar; false for a handle that names no window or an unknown state.
bool shellDoneButton(WindowHandle window, int state);
// The state last set for the window, 0 when none was.
int doneButtonState(WindowHandle window);
// Makes the shell's extra controls ready for the program; always succeeds.
bool shellInitExtraControls();
bool shellExtraControlsReady();

} // namespace plat
