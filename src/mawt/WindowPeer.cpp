// The peer of windows and frames: window-level messages first, every other one as a component's peer.
#include "mawt/WindowPeer.h"

#include "mawt/Event.h"
#include "mawt/Toolkit.h"
#include "mawt/Window.h"
#include "mbase/System.h"
#include "platform/ui/Messages.h"

// Turns native window messages into events for the component and keeps its size, its iconified
// flag and the toolkit's active window in step with them. Messages without a case here, and
// components that are not windows, go to ComponentPeer. Minimizing and restoring both arrive as
// size messages, where the iconified flag tells a restore from a plain resize.
MWORD WindowPeer::handleMessage(Component* c, uint32_t message, MUWORD wParam, MWORD lParam)
{
    using namespace plat;
    Window* windowComponent = dynamic_cast<Window*>(c);
    if (!windowComponent)
        return ComponentPeer::handleMessage(c, message, wParam, lParam);
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    WindowHandle w = window;
    switch (message) {
    case MSG_CLOSE:
        // A zero answer from post lets the close go on with dispose; a non-zero one leaves the
        // window open.
        if (!post(c, 0, Event::WINDOW_CLOSING, 0, 0, 0, 0, 0, 0))
            windowComponent->dispose();
        return 0;
    case MSG_ACTIVATE: {
        uint32_t state = loWord((MWORD)wParam);
        uint32_t minimized = hiWord((MWORD)wParam);
        // With wParam 0x00010001 the state is 1 but the window is minimized: it gets neither focus
        // nor the active slot, yet the activated event still goes out.
        if ((state == 1 || state == 2) && !minimized) {
            toolkit->activeWindow = c;
            setFocus(w);
        } else if (state == 0) {
            toolkit->activeWindow = nullptr;
        }
        windowComponent->iconified = minimized != 0;
        post(c, 0, state == 0 ? Event::WINDOW_DEACTIVATED : Event::WINDOW_ACTIVATED, 0, 0, 0, 0, 0, 0);
        return 0;
    }
    case MSG_SIZE:
        // Returns before the size is stored, so width and height keep their values from before
        // minimizing.
        if (wParam == SIZE_MINIMIZED) {
            post(c, 0, Event::WINDOW_ICONIFIED, 0, 0, 0, 0, 0, 0);
            windowComponent->iconified = true;
            return 0;
        }
        if (wParam == SIZE_RESTORED && windowComponent->iconified) {
            post(c, 0, Event::WINDOW_DEICONIFIED, 0, 0, 0, 0, 0, 0);
            windowComponent->iconified = false;
        }
        // An lParam of 0x00F000A0 gives width 160 and height 240.
        c->width = (int)loWord(lParam);
        c->height = (int)hiWord(lParam);
        invalidateRect(w, nullptr);
        post(c, 0, Event::WINDOW_RESIZED, c->width, c->height, 0, 0, 0, 0);
        return 0;
    case MSG_SETTINGCHANGE:
        if (wParam == 0x3002)
            post(c, System::currentTimeMillis(), Event::DISPLAY_RESET, 0, 0, 0, 0, 0, 0);
        return handleMessage(c, MSG_SETCURSOR, wParam, lParam);
    case MSG_SETCURSOR: {
        int hit = (int)loWord(lParam);
        int type = windowComponent->getCursorType();
        // Type 2 is handled over the whole window, other non-zero types over the client area only;
        // type 0 is left to ComponentPeer.
        if (type == 2 || (type != 0 && hit == HIT_CLIENT)) {
            toolkit->trackMouseHover((WindowHandle)wParam, hit);
            return 1;
        }
        return ComponentPeer::handleMessage(c, message, wParam, lParam);
    }
    case MSG_APPLICATION:
        post(c, 0, Event::APPLICATION_MESSAGE, (int)wParam, (int)lParam, 0, 0, 0, 0);
        return 0;
    case MSG_MOVE_TO_BOUNDS:
        post(c, 0, Event::WINDOW_NOTIFICATION, 0, 0, 0, 0, 0, 0);
        return 0;
    default:
        return ComponentPeer::handleMessage(c, message, wParam, lParam);
    }
}
