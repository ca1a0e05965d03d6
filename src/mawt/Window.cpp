// A top-level container with its own focus cycle; shown on request, closed by dispose.
#include "mawt/Window.h"

#include "mawt/ComponentPeer.h"
#include "mawt/Event.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Toolkit.h"

// Puts a container on screen as a native popup, which is created when show finds no peer and given
// up when dispose hides the window and runs removeNotify. The peer pointer tells which state the
// window is in. Without one, raising, lowering and removal do nothing, while show builds one
// first.
Window::Window(Container* owner)
{
    // Must start false: show takes a visible window as already open and would only raise it,
    // posting no opened event.
    visible = false;
    makeFocusCycleRoot();
    parent = owner;
    background = Color::fromPlatformColor(plat::getSysColor(plat::SYSCOLOR_WINDOW));
    foreground = Color::fromPlatformColor(plat::getSysColor(plat::SYSCOLOR_WINDOWTEXT));
}

bool Window::instanceof(int id) const { return id == OID_WINDOW || Container::instanceof(id); }

void Window::toFront()
{
    if (peer)
        plat::bringWindowToTop(peer->window);
}

void Window::toBack()
{
    if (peer)
        plat::sendWindowToBack(peer->window);
}

void Window::dispose()
{
    hide();
    removeNotify();
}

void Window::setCursorType(int) {}

int Window::getCursorType() { return 0; }

void Window::show()
{
    if (!peer)
        addNotify();
    if (visible) {
        toFront();
        return;
    }
    Component::show();
    Event opened(this, Event::WINDOW_OPENED, nullptr);
    postEvent(opened);
}

void Window::removeNotify()
{
    // A second dispose stops here, so one native window yields one closed event.
    if (!peer)
        return;
    Container::removeNotify();
    Event closed(this, Event::WINDOW_CLOSED, nullptr);
    postEvent(closed);
}

void Window::createPeer()
{
    if (peer)
        return;
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    plat::WindowHandle window = plat::createWindow(toolkit->windowClass.c_str(), u"mawtwindow",
                                                   plat::WINDOW_POPUP | plat::WINDOW_CLIPSIBLINGS, 0, 0, 0, 0,
                                                   getParentWindowHandle(), 0);
    attachPeer(window, true);
}
