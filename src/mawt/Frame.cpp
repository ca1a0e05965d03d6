// The application's top-level window with a title; closing it ends the message loop.
#include "mawt/Frame.h"

#include <algorithm>

#include "mawt/ComponentPeer.h"
#include "mawt/Event.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"

// Keeps a top-level window's title and bounds as fields until createPeer makes the native window
// from them. Before that, the methods that reach the window do nothing, return false or report an
// empty area. Once it exists, title and show-state changes go straight to it, and its closed event
// posts the quit that ends the message loop.
Frame::Frame(const String& title, int styleFlags, const Rectangle* bounds)
    : Window(nullptr), title(title), styleFlags(styleFlags)
{
    if (bounds) {
        x = bounds->x;
        y = bounds->y;
        width = bounds->width;
        height = bounds->height;
    } else {
        width = 100;
        height = 100;
    }
    background = Color::white();
}

bool Frame::instanceof(int id) const { return id == OID_FRAME || Window::instanceof(id); }

bool Frame::handleEvent(Event& event)
{
    // The closed event stops here and never reaches dispatchById; every other id does.
    if (event.id == Event::WINDOW_CLOSED) {
        Toolkit::getDefaultToolkit()->postQuit(0);
        return true;
    }
    return dispatchById(event);
}

void Frame::createPeer()
{
    // A second call keeps the existing window instead of creating another.
    if (peer)
        return;
    // Raises the stored size to at least 1 x 1 before the window is created from it: a width of 0
    // or -5 becomes 1.
    width = std::max(1, width.load());
    height = std::max(1, height.load());
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    plat::WindowHandle window = plat::createWindow(toolkit->frameClass.c_str(), title.c_str(), plat::WINDOW_VISIBLE,
                                                   x, y, width, height, 0, 0);
    attachPeer(window, true);
}

int Frame::getCursorType() { return cursorType; }

// Without a peer the && stops before the window is touched, and the result is false.
bool Frame::maximize() { return peer && plat::showWindow(peer->window, plat::SHOW_MAXIMIZED); }

bool Frame::minimize() { return peer && plat::showWindow(peer->window, plat::SHOW_MINIMIZED); }

bool Frame::restore() { return peer && plat::showWindow(peer->window, plat::SHOW_RESTORE); }

void Frame::getClientBounds(Rectangle& out)
{
    // Starts at zero so that a frame without a window reports an empty area.
    plat::GdiRect r = {0, 0, 0, 0};
    if (peer)
        plat::getClientRect(peer->window, r);
    out.setBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void Frame::setTitle(const String& newTitle)
{
    // Stored even without a window, since createPeer passes this title on later.
    title = newTitle;
    if (peer)
        plat::setWindowText(peer->window, title.c_str());
}
