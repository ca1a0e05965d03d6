// The shell's soft input panel: a window of the layer along the bottom of the screen that stays on top.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

// States asked of the panel through the shell's preference entry point.
enum : int {
    SIP_UP = 0,
    SIP_DOWN = 1,
    SIP_FORCEDOWN = 2,
};

typedef void (*ShellEntry)();
// The shell's preference call: raises (SIP_UP) or lowers (SIP_DOWN, SIP_FORCEDOWN) the panel for a window; the
// preference is kept per window.
typedef bool (*SipPreferenceProc)(WindowHandle window, int state);

// An entry point of the shell library by library and name; the layer has "SHSipPreference" of "aygshell.dll"
// (a SipPreferenceProc) and the entry points of ShellScreen.h. Null for any other.
ShellEntry findShellEntry(const char* library, const char* name);

// The preference last asked for the window, -1 when none was.
int sipPreferenceOf(WindowHandle window);

bool setSipVisible(bool visible);
bool isSipVisible();
// The panel's rectangle on the screen, also while it is down.
GdiRect getSipRect();
// The panel's window; 0 until it was first raised.
WindowHandle getSipWindow();

} // namespace plat
