// The shell glue of the main window: its empty menu bar, full screen with the task bar, input-panel button and menu
// bar shown or hidden, the input-panel preference, and the error message the application suppresses.
#pragma once

#include "platform/ui/WindowSystem.h"

class Component;
class String;

// A new empty, hidden shell menu bar for the window; 0 when the shell makes none.
plat::WindowHandle NewEmptyMenuBar(plat::WindowHandle window);
// Creates the window's shell menu bar (empty, hidden) and keeps it as the menu bar that SetFullScreenMode shows and
// hides; then switches the window to full screen and sizes it to the whole screen. False when the shell makes none.
bool CreateEmptyMenuBar(plat::WindowHandle window);
// Hides (full) or shows the task bar and the input-panel button for the window; the shell call's result.
int SetFullScreenFlags(plat::WindowHandle window, bool full);
// Moves the window over the whole screen (full) or over the shell's work area.
void SizeMainWindow(plat::WindowHandle window, bool full);
// The first call that asks to hide the task bar only sets full screen up on the component's window. Every other
// call shows or hides the input-panel button and the menu bar (logging "No Menu bar created with
// CreateEmptyMenuBar()" without one) as show says, then hides the task bar or shows it. Answers show.
bool SetFullScreenMode(Component* component, bool show, bool hideTaskBar);
// The shell's input-panel preference for the component's window: forced down when flag, down otherwise.
void SetInputPanelState(Component* component, bool flag);
// Nothing: the application shows no error window.
void ShowErrorMessage(const String& title, const String& text);
// A new start of the program: no menu bar kept and full screen not yet set up.
void ResetPlatformGlue();
