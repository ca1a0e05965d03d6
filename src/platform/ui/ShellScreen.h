// The shell's screen furniture: the task bar and the input-panel button that full-screen mode hides, the menu bar
// of a window, the done button of a window's title bar, the work area, and the set-up of the shell's extra
// controls; all kept as state that tests read. Full screen hides nothing here and the menu bar is drawn by no one:
// the screen is the program's, whole.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"
#include "platform/gdi/GdiTypes.h"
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

// Flags of a menu bar's description: a bar without menu, made hidden.
enum : uint32_t {
    MENUBAR_EMPTY = 0x1,
    MENUBAR_HIDDEN = 0x2,
};

// What the menu bar's creation takes: its own size (sizeof), the window the bar belongs to and the flags; the
// created bar comes back in menuBar. The fields between stay 0 for an empty bar.
struct MenuBarDescription {
    uint32_t size = 0;
    WindowHandle parent = 0;
    uint32_t flags = 0;
    uint32_t menuId = 0;
    MUWORD instance = 0;
    uint32_t bitmapId = 0;
    uint32_t bitmapButtons = 0;
    WindowHandle menuBar = 0;
    uint32_t backgroundColor = 0;
};

// The shell's entry points as findShellEntry hands them out: "SHFullScreen", "SHCreateMenuBar", "SHDoneButton" and
// "SHInitExtraControls" of "aygshell.dll".
typedef bool (*FullScreenProc)(WindowHandle window, uint32_t flags);
typedef bool (*CreateMenuBarProc)(MenuBarDescription* description);
typedef bool (*DoneButtonProc)(WindowHandle window, int state);
typedef bool (*InitExtraControlsProc)();

// Shows or hides the task bar and the input-panel button as the flags say (a hide flag wins over its show flag);
// false, nothing changed, for a handle that names no window.
bool shellFullScreen(WindowHandle window, uint32_t flags);
bool isTaskBarShown();
bool isSipButtonShown();
// Makes the menu bar of the description's parent (a window of the layer, destroyed with its parent) and hands it
// back in description->menuBar; shown unless MENUBAR_HIDDEN. False, nothing made, for a description of another size
// or a parent that names no window.
bool shellCreateMenuBar(MenuBarDescription* description);
// Shows or hides a menu bar; false for a handle that names no menu bar.
bool shellShowMenuBar(WindowHandle menuBar, bool show);
bool isMenuBarShown(WindowHandle menuBar);
// The menu bar made last for parent, or 0.
WindowHandle menuBarOf(WindowHandle parent);
// The screen less the task bar along its top while it shows and a menu bar's strip along its bottom while one
// shows; each strip is 26 pixels high at 96 dots per inch, in proportion otherwise.
GdiRect getWorkArea();
// The display's settings were reset (as after a rotation, the display's new size set first): every top-level window
// is told by a setting-change message with 0x3002.
void announceDisplayReset();
// Sets the done button of the window's title bar; false for a handle that names no window or an unknown state.
bool shellDoneButton(WindowHandle window, int state);
// The state last set for the window, 0 when none was.
int doneButtonState(WindowHandle window);
// Makes the shell's extra controls ready for the program; always succeeds.
bool shellInitExtraControls();
bool shellExtraControlsReady();

} // namespace plat
