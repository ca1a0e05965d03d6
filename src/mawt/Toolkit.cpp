// The toolkit singleton: the UI thread's message loop, the window registry, hover tracking, the soft input panel and
// call-backs posted to the UI thread.
#include "mawt/Toolkit.h"

#include <vector>

#include "mawt/ColorTable.h"
#include "mawt/Component.h"
#include "mawt/ComponentPeer.h"
#include "mawt/Dimension.h"
#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/FontPeer.h"
#include "mawt/PixelFormat.h"
#include "mbase/Assert.h"
#include "mbase/GlobalContext.h"
#include "mbase/Hashtable.h"
#include "mbase/HashtableEnumeration.h"
#include "mawt/WindowKey.h"
#include "mbase/Log.h"
#include "mbase/Thread.h"
#include "platform/display/Display.h"
#include "platform/gdi/GdiObject.h"
#include "platform/os/InstanceLock.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Messages.h"

namespace {

// Null before init and after deinit, so callers check the result. The toolkit singleton hangs off
// this table rather than having a slot of its own.
ColorTable* colorTable() { return static_cast<ColorTable*>(GlobalContext::getSlot(GlobalContext::SLOT_COLORS)); }

}  // namespace

// The table is in its slot while the toolkit is being constructed, but its toolkit field is
// assigned only after the constructor returns.
void Toolkit::init(MWORD instance) {
    ColorTable* table = new ColorTable();
    GlobalContext::setSlot(GlobalContext::SLOT_COLORS, table);
    table->toolkit = new Toolkit(instance);
}

void Toolkit::deinit() {
    ColorTable* table = colorTable();
    if (!table) return;
    // The toolkit goes while the table is still in its slot, so code run by its destructor can
    // still reach the table. The slot is cleared last, which makes a second deinit return early.
    delete table->toolkit;
    table->toolkit = nullptr;
    delete table;
    GlobalContext::setSlot(GlobalContext::SLOT_COLORS, nullptr);
}

Toolkit* Toolkit::getDefaultToolkit() {
    ColorTable* table = colorTable();
    return table ? table->toolkit : nullptr;
}

Toolkit::Toolkit(MWORD instance)
    : fontPeers(new Hashtable(50, 1.5)),
      windows(new Hashtable(50, 1.5)),
      instance(instance),
      backgroundBrush((MUWORD)plat::GdiObject::stock(plat::GdiObject::WHITE_BRUSH)),
      defaultCursor(plat::loadSystemCursor(plat::CURSOR_ARROW)),
      componentClass(u"MAWTComponent"),
      frameClass(u"MAWTFrame"),
      canvasClass(u"MAWTCanvas"),
      windowClass(u"MAWTWindow") {
    const uint32_t redraw = plat::CLASS_HREDRAW | plat::CLASS_VREDRAW;
    // Component and canvas windows ask for double-click messages, frame and plain windows do not.
    // The canvas class alone is registered without a background brush.
    registerClass(componentClass, redraw | plat::CLASS_DBLCLKS, backgroundBrush);
    registerClass(frameClass, redraw, backgroundBrush);
    registerClass(windowClass, redraw, backgroundBrush);
    registerClass(canvasClass, redraw | plat::CLASS_DBLCLKS, 0);
    // The constructing thread becomes the UI thread that isUIThread compares against, so init
    // belongs on the thread that will run the message loop.
    uiThread = Thread::currentThreadID();
    plat::claimUIThread();
    // The window presenter's stylus, keys and soft keys reach the loop like injected input.
    plat::connectPresenterInput();
    // The entry may be missing from the system; the pointer is then null and setSipVisible does
    // nothing.
    sipPreference = (plat::SipPreferenceProc)plat::findShellEntry("aygshell.dll", "SHSipPreference");
}

Toolkit::~Toolkit() {
    // No knock reaches a toolkit that goes; the program's locks go with it.
    plat::setKnockHandler(nullptr);
    plat::releaseInstances();
    windows->clear(true, false);  // the keys are ours, the components are not
    delete windows;
    // Releases the font peers through fontPeers, so it has to come before that table is deleted.
    dispose();
    delete fontPeers;
    // Calls still waiting are dropped without running; the texts, fonts and doomed components they
    // own are deleted here.
    for (auto& entry : posted) {
        delete entry.second.text;
        delete entry.second.font;
        delete entry.second.doomed;
    }
    for (auto& entry : retired) delete entry.second;
}

void Toolkit::registerClass(const String& name, uint32_t styles, MUWORD background) {
    plat::WindowClass cls;
    cls.name = name.c_str();
    cls.styles = styles;
    // A failed registration does not stop the constructor; it only leaves -1 in initError.
    cls.background = background;
    // Each peer subclasses its own window; the class keeps the default procedure.
    if (!plat::registerWindowClass(cls)) initError = -1;
}

// Pumps messages until getMessage reports the end. The try block surrounds the whole loop, so an
// exception escaping a handler is logged and ends the loop instead of being skipped over.
int Toolkit::runApplication() {
    try {
        plat::Message message;
        while (plat::getMessage(message, 0)) {
            plat::translateMessage(message);
            plat::dispatchMessage(message);
        }
    } catch (...) {
        // Logging can throw as well, and this inner block keeps that from leaving the function.
        try {
            Log::getLog()->log(u"Unhandled exception in  Toolkit::runApplication()", 4);
        } catch (...) {
            MASSERT(0);
        }
    }
    return exitCode;
}

void Toolkit::postQuit(int code) { plat::postQuitMessage(code); }

bool Toolkit::isUIThread() const { return Thread::currentThreadID() == uiThread; }

// Queues fn(argument) for a window and returns 1, or returns 0 when there is no window or no
// function. With a target, the call is tied to that component's window and is dropped if
// forgetWindow runs for it first.
int Toolkit::invokeLater(Component* target, void (*fn)(MWORD), MWORD argument) {
    plat::WindowHandle window;
    if (target) {
        window = windowOf(target);
    } else {
        // Without a target the frame window receives the message. A handle once found is cached; a
        // failed search stores 0, so the next call searches again.
        window = frameWindow.load();
        if (!window) {
            window = plat::findWindow(frameClass.c_str(), nullptr);
            frameWindow.store(window);
        }
    }
    if (!window || !fn) return 0;
    return post(window, Posted{window, fn, argument, nullptr, nullptr, nullptr});
}

// On success the toolkit owns doomed and deletes it in runPosted, in forgetWindow or at its own
// end. On a 0 result nothing was deleted and the caller still owns it.
int Toolkit::deleteLater(Component* target, Component* doomed) {
    plat::WindowHandle window = target ? windowOf(target) : 0;
    if (!window || !doomed) return 0;
    return post(window, Posted{window, nullptr, 0, nullptr, nullptr, doomed});
}

int Toolkit::post(plat::WindowHandle window, const Posted& entry) {
    // The entry is stored before the message is sent, because the UI thread may handle the message
    // before postMessage returns. Only the key travels, so a message that outlives its entry finds
    // nothing instead of a stale pointer.
    MUWORD key = keep(entry);
    if (plat::postMessage(window, MSG_INVOKE_LATER, key, 0)) return 1;
    std::lock_guard<std::mutex> held(postedLock);
    // No message will come for this key, so the entry is taken back. Its pointers are not deleted.
    posted.erase(key);
    return 0;
}

void Toolkit::runPosted(MUWORD key) {
    void (*fn)(MWORD) = nullptr;
    MWORD argument = 0;
    Component* doomed = nullptr;
    {
        std::lock_guard<std::mutex> held(postedLock);
        auto it = posted.find(key);
        // The entry may already have been removed by forgetWindow. Text and font entries are left
        // for takeText and takeFont.
        if (it == posted.end() || (!it->second.fn && !it->second.doomed)) return;
        fn = it->second.fn;
        argument = it->second.argument;
        doomed = it->second.doomed;
        posted.erase(it);
    }
    // The lock is released by now: the callback or destructor may queue more work, and post would
    // take the same non-recursive mutex again.
    if (doomed) {
        delete doomed;
        return;
    }
    fn(argument);
}

// Calls, texts, fonts and deletions share one map and one key counter, so a key identifies an
// entry whatever its kind.
MUWORD Toolkit::keep(const Posted& entry) {
    std::lock_guard<std::mutex> held(postedLock);
    MUWORD key = nextKey++;
    posted[key] = entry;
    return key;
}

// The toolkit owns the text until takeText hands it out. If that never happens, forgetWindow or
// the destructor deletes it.
MUWORD Toolkit::keepText(plat::WindowHandle window, String* text) {
    return keep(Posted{window, nullptr, 0, text, nullptr, nullptr});
}

// Passes ownership to the caller and removes the entry, so a second call with the same key returns
// null. A key of another kind also gives null and leaves its entry in place.
String* Toolkit::takeText(MUWORD key) {
    std::lock_guard<std::mutex> held(postedLock);
    auto it = posted.find(key);
    if (it == posted.end() || !it->second.text) return nullptr;
    String* text = it->second.text;
    posted.erase(it);
    return text;
}

MUWORD Toolkit::keepFont(plat::WindowHandle window, Font* font) {
    return keep(Posted{window, nullptr, 0, nullptr, font, nullptr});
}

// Works as takeText does: the caller owns the returned font, and each key yields it once.
Font* Toolkit::takeFont(MUWORD key) {
    std::lock_guard<std::mutex> held(postedLock);
    auto it = posted.find(key);
    if (it == posted.end() || !it->second.font) return nullptr;
    Font* font = it->second.font;
    posted.erase(it);
    return font;
}

// Hands the peer over to the toolkit, filed under its window handle so that destroyRetired or
// forgetWindow can claim it. Whichever comes first removes the entry, which keeps the peer from
// being deleted twice.
void Toolkit::retirePeer(ComponentPeer* peer) {
    {
        std::lock_guard<std::mutex> held(postedLock);
        retired[peer->window] = peer;
    }
    // A window that goes with an ancestor's before the message arrives takes the peer along (forgetWindow); one
    // that went already leaves it to the toolkit's end.
    plat::postMessage(peer->window, MSG_RETIRE_PEER, 0, 0);
}

bool Toolkit::destroyRetired(plat::WindowHandle window) {
    ComponentPeer* peer = nullptr;
    {
        std::lock_guard<std::mutex> held(postedLock);
        auto it = retired.find(window);
        if (it == retired.end()) return false;
        peer = it->second;
        // The entry goes before the window is destroyed, so a forgetWindow call for this window
        // during destruction does not find the peer and delete it as well. The lock is released
        // too, since forgetWindow takes it.
        retired.erase(it);
    }
    plat::destroyWindow(window);
    delete peer;
    return true;
}

// Drops everything still waiting for a window that is going away. Entries are collected under the
// lock and deleted after it, so a destructor that calls back into the queue does not block on a
// mutex its own thread holds.
void Toolkit::forgetWindow(plat::WindowHandle window) {
    std::vector<Posted> gone;
    ComponentPeer* retiredPeer = nullptr;
    {
        std::lock_guard<std::mutex> held(postedLock);
        // A retired peer whose window goes with an ancestor's goes with it.
        auto r = retired.find(window);
        if (r != retired.end()) {
            retiredPeer = r->second;
            retired.erase(r);
        }
        for (auto it = posted.begin(); it != posted.end();) {
            if (it->second.window != window) {
                ++it;
                continue;
            }
            gone.push_back(it->second);
            it = posted.erase(it);
        }
    }
    for (const Posted& entry : gone) {
        delete entry.text;
        delete entry.font;
        delete entry.doomed;
    }
    delete retiredPeer;
}

// Counts waiting texts, fonts and deletions as well as calls, but not retired peers.
int Toolkit::waitingCount() {
    std::lock_guard<std::mutex> held(postedLock);
    return (int)posted.size();
}

void Toolkit::registerWindow(plat::WindowHandle window, Component* component) {
    lock.lock();
    // The key is allocated for the table, which frees it on clear; the component stays with its
    // owner.
    windows->put(new WindowKey(window), component, true, false);
    lock.unlock();
}

void Toolkit::unregisterWindow(plat::WindowHandle window) {
    // A temporary key is enough, because entries are matched by window handle and not by the key
    // object's address.
    WindowKey key(window);
    lock.lock();
    windows->remove(&key, true, false);
    lock.unlock();
}

Component* Toolkit::findComponent(plat::WindowHandle window) {
    WindowKey key(window);
    lock.lock();
    Component* component = static_cast<Component*>(windows->get(&key));
    lock.unlock();
    return component;
}

// The table maps windows to components, so the reverse lookup walks all keys until one matches. It
// returns 0 for a component without a registered window.
plat::WindowHandle Toolkit::windowOf(Component* component) {
    plat::WindowHandle window = 0;
    lock.lock();
    HashtableEnumeration e;
    windows->keys(e);
    while (!window && e.hasMoreElements()) {
        WindowKey* key = static_cast<WindowKey*>(e.nextElement());
        if (windows->get(key) == component) window = key->window;
    }
    lock.unlock();
    return window;
}

void Toolkit::postEventTo(plat::WindowHandle window, int id) {
    Component* component = findComponent(window);
    // A window that has been unregistered has no component any more, and the event is dropped.
    if (!component) return;
    Event event(component, id, nullptr);
    component->postEvent(event);
}

// Turns mouse positions into enter and exit events. Moving from window A to B sends the exit to A,
// then the enter to B; staying within A sends nothing. Leaving the client area sends only the exit
// and clears hoverWindow, so coming back sends a new enter.
void Toolkit::trackMouseHover(plat::WindowHandle window, int hitTest) {
    if (hitTest != plat::HIT_CLIENT) {
        if (hoverWindow) postEventTo(hoverWindow, Event::MOUSE_EXIT);
        hoverWindow = 0;
        return;
    }
    if (window == hoverWindow) return;
    if (hoverWindow) postEventTo(hoverWindow, Event::MOUSE_EXIT);
    hoverWindow = window;
    postEventTo(window, Event::MOUSE_ENTER);
}

void Toolkit::setSipVisible(plat::WindowHandle window, bool visible) {
    if (sipPreference) sipPreference(window, visible ? plat::SIP_UP : plat::SIP_DOWN);
}

void Toolkit::getScreenSize(Dimension& out) {
    plat::Display& d = plat::Display::get();
    out.setSize(d.width(), d.height());
}

// Returns true when the program already runs: either a frame with this title is found, or another
// holder has the claim on the name. False means the caller should go on starting up.
bool Toolkit::activateRunningInstance(const String& title, bool bringToFront) {
    plat::WindowHandle window = plat::findWindow(frameClass.c_str(), title.c_str());
    if (window) {
        if (bringToFront) plat::setForegroundWindow(window);
        return true;
    }
    const std::string name = plat::toUtf8(title.c_str(), (size_t)title.length());
    // Installed before the claim, so that a knock arriving as soon as the claim is held finds its
    // handler.
    plat::setKnockHandler(&Toolkit::knocked);
    const plat::InstanceClaim claim = plat::claimInstance(name, bringToFront);
    if (claim == plat::InstanceClaim::CLAIMED) {
        std::lock_guard<std::mutex> held(claimLock);
        bool known = false;
        // A title is listed once however often it is claimed; a duplicate would make one knock
        // queue two raises.
        for (const String& claimed : claimedTitles) known = known || claimed.equals(title.c_str());
        if (!known) claimedTitles.push_back(title);
    }
    return claim == plat::InstanceClaim::HELD_ELSEWHERE;
}

// The name arrives in UTF-8, so each title is converted before comparing. Only the title's index
// is posted, since it fits the call's single MWORD argument; the raising itself is left to the
// queued call.
void Toolkit::knocked(const std::string& name) {
    Toolkit* toolkit = getDefaultToolkit();
    if (!toolkit) return;
    std::lock_guard<std::mutex> held(toolkit->claimLock);
    for (size_t i = 0; i < toolkit->claimedTitles.size(); ++i) {
        const String& title = toolkit->claimedTitles[i];
        if (plat::toUtf8(title.c_str(), (size_t)title.length()) == name)
            toolkit->invokeLater(nullptr, &Toolkit::raiseClaimedFrame, (MWORD)i);
    }
}

void Toolkit::raiseClaimedFrame(MWORD index) {
    Toolkit* toolkit = getDefaultToolkit();
    if (!toolkit) return;
    String title;
    {
        // The title is copied under the lock, and the window search then runs without holding it.
        std::lock_guard<std::mutex> held(toolkit->claimLock);
        if (index < 0 || (size_t)index >= toolkit->claimedTitles.size()) return;
        title = toolkit->claimedTitles[(size_t)index];
    }
    if (plat::WindowHandle window = plat::findWindow(toolkit->frameClass.c_str(), title.c_str()))
        plat::setForegroundWindow(window);
}

MUWORD Toolkit::getCursor() {
    // Loads the arrow on first use; 0 means that no cursor has been set yet.
    if (!currentCursor) currentCursor = plat::loadSystemCursor(plat::CURSOR_ARROW);
    return currentCursor;
}

bool Toolkit::loadCursor(const String& resourceName) {
    (void)resourceName;
    // The program carries no cursor resources: the system reports the resource as not found.
    const int notFound = 2;
    String line(u"Toolkit unable to load cursor resource ");
    line.append(notFound);
    Log::getLog()->log(line, 4);
    return false;
}

void Toolkit::restoreFocus() {
    if (lastFocused) lastFocused->requestFocus();
}

int Toolkit::getColorDepth() {
    int depth = plat::Display::get().depth();
    // A 32-bit display reports 24 because only 24 bits carry colour. getPixelFormat describes that
    // depth with 4 bytes per pixel.
    return depth == 32 ? 24 : depth;
}

// Depth 0 stands for the display's own depth. For an unsupported depth a line is logged and out
// keeps its former contents, so callers should not pass it uninitialised.
void Toolkit::getPixelFormat(int depth, PixelFormat& out) {
    if (depth == 0) depth = getColorDepth();
    switch (depth) {
    case 12:
        out = PixelFormat{8, 4, 4, 4, 0, 4, 2, 12};
        return;
    case 16:
        // Five bits red, six green, five blue: the red mask is (255 >> 3) << 11 = 0xF800 and the
        // green mask (255 >> 2) << 5 = 0x7E0.
        out = PixelFormat{11, 3, 5, 2, 0, 3, 2, 16};
        return;
    case 24:
        out = PixelFormat{16, 0, 8, 0, 0, 0, 4, 24};
        return;
    default:
        Log::getLog()->log(
            u"color depth not supported - Check 'Start > Settings > Control Panel > Display > Settings > Color palette'",
            4);
    }
}

void Toolkit::dispose() {
    lock.lock();
    // Makes a repeated call harmless, which matters because the destructor calls dispose as well.
    if (disposed) {
        lock.unlock();
        return;
    }
    disposed = true;
    // Emptied first, so that no lookup can find a peer while its last reference goes.
    FontPeer* peers[64];
    // Works in batches of up to 64: 150 peers take three passes of 64, 64 and 22. Each batch is
    // collected before anything is removed, so the table does not change under a running
    // enumeration.
    while (fontPeers->size() > 0) {
        HashtableEnumeration e;
        fontPeers->elements(e);
        int n = 0;
        while (n < 64 && e.hasMoreElements()) peers[n++] = static_cast<FontPeer*>(static_cast<FontDescriptor*>(e.nextElement()));
        for (int i = 0; i < n; i++) fontPeers->remove(peers[i], false, false);
        for (int i = 0; i < n; i++) peers[i]->release();
    }
    lock.unlock();
}
