// The base of everything the toolkit shows: bounds, colours, font, parent, flags and, while shown, a peer with a
// native window. Operations that touch the window work from any thread: off the UI thread they post to it.
#include "mawt/Component.h"

#include "mawt/ComponentPeer.h"
#include "mawt/Container.h"
#include "mawt/Event.h"
#include "mawt/GdiFontMetrics.h"
#include "mawt/GdiGraphics.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"
#include "mawt/Window.h"
#include "mawt/WindowPeer.h"
#include "mbase/Assert.h"
#include "platform/gdi/GdiFont.h"
#include "platform/ui/Messages.h"

namespace {

// Without a toolkit the answer is false, which sends callers down their posting branch.
bool onUIThread()
{
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    return toolkit && toolkit->isUIThread();
}

// The window takes the component's font: on the UI thread at once, elsewhere through a posted copy, so that no
// thread ever waits for the UI thread here (callers may hold locks that the UI thread's paint takes).
void giveFont(Component& c, bool repaint)
{
    plat::WindowHandle window = c.getWindowHandle();
    if (!window)
        return;
    if (onUIThread()) {
        plat::sendMessage(window, plat::MSG_SETFONT, (MUWORD)c.font.getHandle(), repaint ? 1 : 0);
        return;
    }
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    MUWORD key = toolkit->keepFont(window, new Font(c.font));
    // The message carries only the key, while the toolkit holds the copy. If the post fails no
    // message will come to claim it, so it is taken back and deleted here.
    if (!plat::postMessage(window, MSG_SET_FONT, key, repaint ? 1 : 0))
        delete toolkit->takeFont(key);
}

// The window takes the focus, or the focus goes. Focus changes send to the windows that lose and take it: other
// threads post the change.
void moveFocus(plat::WindowHandle window, bool take)
{
    if (onUIThread())
        plat::setFocus(take ? window : 0);
    else
        plat::postMessage(window, MSG_FOCUS_STATE, take ? 1 : 0, 0);
}

// Enabling a window sends to it: other threads post the change.
void giveEnabled(plat::WindowHandle window, bool on)
{
    // Without a window there is nothing to tell: the component's enabled flag is already set, and
    // createChildWindow reads it when a window is made.
    if (!window)
        return;
    if (onUIThread())
        plat::enableWindow(window, on);
    else
        plat::postMessage(window, MSG_ENABLED_STATE, on ? 1 : 0, 0);
}

} // namespace

// The "unset" marker colour, (0, 1, 0).
Component::Component() : foreground(0, 1, 0, 0), background(0, 1, 0, 0) {}

Component::~Component()
{
    delete nativeParent;
    // The toolkit must not keep a pointer to a component that is gone. It may itself be gone
    // already, hence the null check.
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (toolkit && toolkit->lastFocused == this)
        toolkit->lastFocused = nullptr;
}

bool Component::equals(const Object* other) const
{
    // The whole address: the hash keeps only its low 32 bits.
    return dynamic_cast<const Component*>(other) == this;
}

int Component::hashCode() const { return (int)(uint32_t)(uintptr_t)this; }

bool Component::instanceof(int id) const { return id == OID_COMPONENT || Object::instanceof(id); }

void Component::addNotify()
{
    // An existing peer is kept, so a repeated call only applies the bounds and visibility again.
    if (!peer) {
        createPeer();
        // A font chosen while there was no window goes to the new one.
        if (font.getSize() != 0 || font.getStyle() != 0 || font.getName().length() > 0)
            giveFont(*this, false);
    }
    // Hands the stored bounds to the window before it is shown, so that it appears in its place.
    setBounds(x, y, width, height);
    notifyFlag = false;
    if (visible)
        show();
}

void Component::removeNotify()
{
    // destroyPeer asserts that there is a peer, so a component without one is left out here.
    if (peer)
        destroyPeer();
}

void Component::setNativeParent(plat::WindowHandle window)
{
    // A null pointer means that no native parent was ever given. The handle is stored before
    // addNotify runs, because getParentWindowHandle reads it while the new window is created.
    if (!nativeParent)
        nativeParent = new plat::WindowHandle(0);
    *nativeParent = window;
    if (plat::WindowHandle own = getWindowHandle())
        plat::setParent(own, window);
    else
        addNotify();
}

void Component::clearNativeParent()
{
    if (!nativeParent)
        return;
    // The window goes before the handle it may have been created under. A peer made later finds
    // only the container's window, if there is one.
    if (peer)
        removeNotify();
    delete nativeParent;
    nativeParent = nullptr;
}

void Component::show()
{
    // Set even without a window: addNotify reads it later and shows the new window then.
    visible = true;
    plat::WindowHandle window = getWindowHandle();
    if (!window)
        return;
    // The posted message carries no state, and hide posts the very same one. What is wanted stands
    // only in visible, which is why it is set before the post.
    if (onUIThread())
        plat::showWindow(window, plat::SHOW_SHOW);
    else
        plat::postMessage(window, MSG_SHOW_STATE, 0, 0);
}

void Component::hide()
{
    visible = false;
    plat::WindowHandle window = getWindowHandle();
    if (!window)
        return;
    if (onUIThread())
        plat::showWindow(window, plat::SHOW_HIDE);
    else
        plat::postMessage(window, MSG_SHOW_STATE, 0, 0);
}

void Component::setLocation(int nx, int ny) { setBounds(nx, ny, width, height); }

void Component::setSize(int w, int h) { setBounds(x, y, w, h); }

void Component::setBounds(int nx, int ny, int w, int h)
{
    // The fields are stored first: they are what addNotify applies when there is no window yet,
    // and the message posted from another thread carries no numbers of its own.
    x = nx;
    y = ny;
    width = w;
    height = h;
    plat::WindowHandle window = getWindowHandle();
    if (!window)
        return;
    if (onUIThread())
        plat::moveWindow(window, nx, ny, w, h, true);
    else
        plat::postMessage(window, MSG_MOVE_TO_BOUNDS, 0, 0);
}

void Component::paint(Graphics&) {}

void Component::update(Graphics& g)
{
    // Paint starts with the component's own colour and font, so an override of paint need not set
    // them.
    g.setColor(*getForeground());
    g.setFont(*getFont());
    paint(g);
}

// The first argument is ignored: the area is invalidated at once.
void Component::repaint(int64_t, int rx, int ry, int w, int h) { repaint(rx, ry, w, h); }

void Component::repaint(int rx, int ry, int w, int h)
{
    plat::WindowHandle window = getWindowHandle();
    if (!window)
        return;
    // The rectangle takes edges, not sizes: x 10 with width 20 gives left 10 and right 30.
    // Invalidating only marks the area for a later paint, so it is done directly from any thread.
    plat::GdiRect r = {rx, ry, rx + w, ry + h};
    plat::invalidateRect(window, &r);
}

void Component::repaint(const Rectangle& r) { repaint(r.x, r.y, r.width, r.height); }

void Component::repaint()
{
    if (plat::WindowHandle window = getWindowHandle())
        plat::invalidateRect(window, nullptr);
}

// Offers the event to this component, then to its containers one by one until one handles it;
// false when none does.
bool Component::postEvent(Event& event)
{
    if (handleEvent(event))
        return true;
    // Read once: another thread may take this component out of its container meanwhile.
    Container* up = parent;
    if (!up)
        return false;
    // Moves the event into the container's coordinates. It is changed in place and the shifts add
    // up: from a child at (10, 20) in a container at (5, 5) that has a parent, it is shifted by
    // (15, 25) in all, and the caller's event stays moved.
    event.translate(x, y);
    return up->postEvent(event);
}

bool Component::handleEvent(Event& event) { return dispatchById(event); }

// The handler's answer decides whether postEvent goes on to the container, so an id not listed
// here passes upwards.
bool Component::dispatchById(Event& event)
{
    switch (event.id) {
    case Event::KEY_TYPED:
        return keyTyped(event);
    case Event::KEY_PRESSED:
        return keyDown(event);
    case Event::KEY_RELEASED:
        return keyUp(event);
    case Event::ACTION:
        return action(event, event.arg);
    case Event::GOT_FOCUS:
        return gotFocus(event, event.arg);
    case Event::LOST_FOCUS:
        return lostFocus(event, event.arg);
    default:
        return false;
    }
}

bool Component::keyDown(Event& event)
{
    // Key 9 moves the focus, backwards with shift. It counts as handled even without a container;
    // other keys are declined and travel up.
    if (event.key != 9)
        return false;
    if (Container* up = parent) {
        if (event.modifiers & Event::SHIFT_MASK)
            up->focusPrevious(this);
        else
            up->focusNext(this);
    }
    return true;
}

bool Component::keyUp(Event&) { return false; }

bool Component::keyTyped(Event&) { return false; }

bool Component::action(Event&, Object*) { return false; }

bool Component::gotFocus(Event& event, Object*)
{
    Container* up = parent;
    // A container also receives the focus events its children declined. Only the component that is
    // itself the target reports as focus owner, so a container does not take the place of its
    // child.
    if (event.target != this || !up)
        return false;
    up->setFocusOwner(this);
    return true;
}

bool Component::lostFocus(Event&, Object*) { return false; }

// Points at the component's own field: a change made through it shows only at the next paint,
// whereas setForeground also asks for a repaint.
Color* Component::getForeground() { return &foreground; }

Color* Component::getBackground() { return &background; }

Font* Component::getFont() { return &font; }

void Component::setForeground(const Color& color)
{
    foreground.setColor(color);
    repaint();
}

void Component::setBackground(const Color& color)
{
    background.setColor(color);
    repaint();
}

void Component::setFont(const Font& f)
{
    // Stored before giveFont, which reads the font from the component. Without a window it stays
    // here until addNotify passes it on.
    font = f;
    giveFont(*this, true);
}

// Answers a new object that the component does not keep, so the caller has to delete it; null
// while there is no window.
Graphics* Component::getGraphics()
{
    plat::WindowHandle window = getWindowHandle();
    if (!window)
        return nullptr;
    GdiGraphics* g = new GdiGraphics(0, 0, 16384, 16384);
    g->attachWindow(window);
    return g;
}

FontMetrics* Component::getFontMetrics(const Font& f) { return new GdiFontMetrics(f); }

bool Component::isFocusTraversable() { return focusable; }

void Component::createPeer()
{
    if (peer)
        return;
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    // The style lacks the visible flag: the window starts hidden, and addNotify shows it once its
    // bounds are set.
    attachPeer(createChildWindow(toolkit->componentClass.c_str(), u"mawtcomponent",
                                 plat::WINDOW_CHILD | plat::WINDOW_CLIPSIBLINGS),
               false);
}

void Component::destroyPeer()
{
    ComponentPeer* gone = peer;
    if (!gone)
        assertionFailed(__FILE__, __LINE__, "pd", String());
    plat::WindowHandle window = gone->window;
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    // The toolkit's references go first, so that it no longer leads to this component while the
    // window is being taken down.
    toolkit->unregisterWindow(window);
    if (toolkit->focused == this)
        toolkit->focused = nullptr;
    if (toolkit->activeWindow == this)
        toolkit->activeWindow = nullptr;
    // Cleared before the window goes, so that later calls on the component find no window and
    // change only its fields.
    peer = nullptr;
    peerWindow = 0;
    if (!onUIThread()) {
        // The UI thread may be running the window's procedure: the window and the peer go there.
        toolkit->retirePeer(gone);
        return;
    }
    delete gone;
    plat::destroyWindow(window);
}

plat::WindowHandle Component::createChildWindow(const MCHAR* className, const MCHAR* text, uint32_t style)
{
    // A component disabled while it had no window gets a disabled one.
    if (!enabled)
        style |= plat::WINDOW_DISABLED;
    // The parent handle is 0 when neither the container nor a native parent supplies a window.
    return plat::createWindow(className, text, style, x, y, width, height, getParentWindowHandle(), 0);
}

void Component::attachPeer(plat::WindowHandle window, bool windowPeer)
{
    if (!window)
        assertionFailed(__FILE__, __LINE__, "pd->hWnd", String());
    ComponentPeer* made = windowPeer ? new WindowPeer() : new ComponentPeer();
    made->window = window;
    // From here on the window's messages go to peerWindowProc. The procedure it had before is kept
    // in the peer, and a null one is treated as a failure.
    made->previousProc = plat::setWindowProc(window, ComponentPeer::peerWindowProc);
    if (!made->previousProc)
        assertionFailed(__FILE__, __LINE__, "result", String());
    peer = made;
    // A second copy of the handle, read by getWindowHandle. Callers on other threads thus need not
    // go through the peer, which destroyPeer may be deleting.
    peerWindow = window;
    Toolkit::getDefaultToolkit()->registerWindow(window, this);
    made->nativeControl = false;
}

void Component::getBounds(Rectangle& out) const { out.setBounds(x, y, width, height); }

plat::WindowHandle Component::getWindowHandle() const { return peerWindow; }

void Component::requestFocus()
{
    if (plat::WindowHandle window = getWindowHandle())
        moveFocus(window, true);
}

void Component::releaseFocus()
{
    if (plat::WindowHandle window = getWindowHandle())
        moveFocus(window, false);
}

void Component::setNativeFocus(bool on)
{
    plat::WindowHandle window = getWindowHandle();
    // Without a window the focus is dropped whatever on says, unlike requestFocus, which then does
    // nothing.
    if (window)
        moveFocus(window, on);
    else
        plat::setFocus(0);
}

void Component::transferFocus()
{
    if (Container* up = parent)
        up->focusNext(this);
}

void Component::transferFocusBackward()
{
    if (Container* up = parent)
        up->focusPrevious(this);
}

void Component::enable()
{
    // The flag mirrors the window's state, so a repeated call sends nothing.
    if (enabled)
        return;
    enabled = true;
    giveEnabled(getWindowHandle(), true);
}

void Component::disable()
{
    if (!enabled)
        return;
    enabled = false;
    giveEnabled(getWindowHandle(), false);
}

void Component::giveText(const String& text)
{
    plat::WindowHandle window = getWindowHandle();
    if (!window)
        return;
    // The same path as for fonts: set directly on the UI thread, elsewhere a copy is left with the
    // toolkit and its key posted, so the caller's string may go at once.
    if (onUIThread()) {
        plat::setWindowText(window, text.c_str());
        return;
    }
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    MUWORD key = toolkit->keepText(window, new String(text));
    if (!plat::postMessage(window, MSG_SET_TEXT, key, 0))
        delete toolkit->takeText(key);
}

Container* Component::getFocusCycleRoot()
{
    // The search starts at the component itself, so a container with focusCycle set is its own
    // root. The cast is checked because the first one may not be a container.
    for (Component* c = this; c; c = c->parent) {
        Container* k = dynamic_cast<Container*>(c);
        if (k && k->focusCycle)
            return k;
    }
    return nullptr;
}

Window* Component::getWindow()
{
    // Answers the nearest window upwards, which is the component itself when it is one.
    for (Component* c = this; c; c = c->parent)
        if (Window* w = dynamic_cast<Window*>(c))
            return w;
    return nullptr;
}

Toolkit* Component::getToolkit() const { return Toolkit::getDefaultToolkit(); }

plat::WindowHandle Component::getParentWindowHandle() const
{
    Container* p = parent;
    // The container's window comes first. The native parent serves only when there is no container
    // or it has no window yet.
    if (plat::WindowHandle window = p ? p->getWindowHandle() : 0)
        return window;
    return nativeParent ? *nativeParent : 0;
}
