// The base of everything the toolkit shows: bounds, colours, font, parent, flags and, while shown, a peer with a
// native window. Operations that touch the window work from any thread: off the UI thread they post to it.
#pragma once

#include <atomic>

#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mbase/AtomicPointer.h"
#include "mbase/Object.h"
#include "platform/ui/WindowSystem.h"

class ComponentPeer;
class Container;
class Event;
class FontMetrics;
class Graphics;
class Rectangle;
class Toolkit;
class Window;

class Component : public Object {
public:
    Component();
    // Frees the native-parent box, forgets the toolkit's last focus when it is this one, releases the font peer.
    // The peer must be gone (removeNotify) before.
    ~Component() override;

    // The same component (the same address); the hash code is the address's low 32 bits.
    bool equals(const Object* other) const override;
    int hashCode() const override;
    bool instanceof(int id) const override;

    virtual void addNotify();
    virtual void removeNotify();
    virtual void setNativeParent(plat::WindowHandle window);
    virtual void clearNativeParent();
    virtual void show();
    virtual void hide();
    virtual void setLocation(int x, int y);
    virtual void setSize(int w, int h);
    virtual void setBounds(int x, int y, int w, int h);
    virtual void paint(Graphics& g);
    virtual void update(Graphics& g);
    virtual void repaint(int64_t time, int x, int y, int w, int h);
    virtual void repaint(int x, int y, int w, int h);
    virtual void repaint(const Rectangle& r);
    virtual void repaint();
    virtual bool postEvent(Event& event);
    virtual bool handleEvent(Event& event);
    virtual bool keyDown(Event& event);
    virtual bool keyUp(Event& event);
    virtual bool keyTyped(Event& event);
    virtual bool action(Event& event, Object* arg);
    virtual bool gotFocus(Event& event, Object* arg);
    virtual bool lostFocus(Event& event, Object* arg);
    virtual Color* getForeground();
    virtual Color* getBackground();
    virtual Font* getFont();
    virtual void setForeground(const Color& color);
    virtual void setBackground(const Color& color);
    virtual void setFont(const Font& font);
    // A graphics over the window (null without peer); the caller deletes it.
    virtual Graphics* getGraphics();
    // The caller deletes it.
    virtual FontMetrics* getFontMetrics(const Font& font);
    virtual bool isFocusTraversable();
    virtual void createPeer();
    virtual void destroyPeer();

    Container* getParent() const { return parent; }
    void getBounds(Rectangle& out) const;
    plat::WindowHandle getWindowHandle() const;
    void requestFocus();
    void releaseFocus();
    void setNativeFocus(bool on);
    void transferFocus();
    void transferFocusBackward();
    bool isVisible() const { return visible; }
    bool isEnabled() const { return enabled; }
    void enable();
    void disable();
    Container* getFocusCycleRoot();
    Window* getWindow();
    Toolkit* getToolkit() const;
    plat::WindowHandle getParentWindowHandle() const;

    // The dispatch by id that Container::postEvent falls back on.
    bool dispatchById(Event& event);
    // Runs the common attach step on a window made by createPeer: subclasses it with the toolkit's procedure and
    // registers it. Peers of windows and frames are WindowPeers.
    void attachPeer(plat::WindowHandle window, bool windowPeer);
    // The window's text: set at once on the UI thread; other threads post a copy, so they never wait for it.
    void giveText(const String& text);
    // Creates a child window of a class at the bounds, under the parent's window or the native parent.
    plat::WindowHandle createChildWindow(const MCHAR* className, const MCHAR* text, uint32_t style);

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Color foreground;
    Color background;
    Font font;
    // Written by any thread; the UI thread applies the last written state when the posted message arrives.
    std::atomic<int> x{0};
    std::atomic<int> y{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    // Changed by the thread that changes the tree, read by the UI thread's event routing.
    AtomicPointer<Container> parent;
    std::atomic<bool> visible{true};
    bool notifyFlag = false;
    bool enabled = true;
    bool focusable = true;
    // Set by the thread that makes the window; a peer that another thread takes away is deleted on the UI thread,
    // so that a window procedure running there never meets a deleted peer.
    AtomicPointer<ComponentPeer> peer;
    // The peer's window while there is a peer: what other threads use, never the peer itself.
    std::atomic<plat::WindowHandle> peerWindow{0};
    plat::WindowHandle* nativeParent = nullptr;
};
