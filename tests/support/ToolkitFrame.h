// A frame window for tests whose procedure runs the toolkit's posted call-backs, as a frame's peer does.
#pragma once

#include "mawt/Toolkit.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

struct ToolkitFrame {
    // Runs the call-back of an invokeLater message; false for any other message.
    static bool runPosted(uint32_t m, MUWORD wParam)
    {
        if (m != MSG_INVOKE_LATER)
            return false;
        Toolkit::getDefaultToolkit()->runPosted(wParam);
        return true;
    }
    static MWORD proc(plat::WindowHandle w, uint32_t m, MUWORD wParam, MWORD lParam)
    {
        if (runPosted(m, wParam))
            return 0;
        return plat::defaultWindowProc(w, m, wParam, lParam);
    }
    // A full-screen frame of the toolkit's window class with procedure proc.
    static plat::WindowHandle create(const MCHAR* title, plat::WindowProc proc = ToolkitFrame::proc)
    {
        plat::WindowHandle frame = plat::createWindow(u"MAWTFrame", title, 0, 0, 0, 480, 640, 0, 0);
        plat::setWindowProc(frame, proc);
        return frame;
    }
};
