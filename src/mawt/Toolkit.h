// The toolkit singleton: the UI thread's message loop, the window registry, hover tracking, the soft input panel and
// call-backs posted to the UI thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "mbase/AtomicPointer.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "platform/PlatformTypes.h"
#include "platform/ui/SoftInputPanel.h"
#include "platform/ui/WindowSystem.h"

class Component;
class ComponentPeer;
class Dimension;
class Font;
class Hashtable;
struct PixelFormat;

// The private message whose window procedure runs a call-back that invokeLater registered (UI thread).
constexpr uint32_t MSG_INVOKE_LATER = 0x8063;

class Toolkit {
public:
    // Builds the colour table with the toolkit for the program's module and puts it into global slot 6.
    static void init(MWORD instance);
    // Deletes the toolkit, then the colour table, and empties slot 6.
    static void deinit();
    // The toolkit kept in the colour table of slot 6.
    static Toolkit* getDefaultToolkit();

    explicit Toolkit(MWORD instance);
    virtual ~Toolkit();

    // Gets, translates and dispatches until the quit message; answers exitCode. An exception escaping a message
    // ends the loop with one ERROR line.
    int runApplication();
    // Posts the quit message with code.
    void postQuit(int code);
    bool isUIThread() const;

    // Posts fn(argument) to target's window, or to the first "MAWTFrame" window when target is null. Any thread;
    // does not wait. The message carries only a key into the table of waiting call-backs, where the function and
    // its argument wait. Answers non-zero when the post succeeded.
    int invokeLater(Component* target, void (*fn)(MWORD), MWORD argument);
    // Posts the deletion of doomed to target's window as invokeLater posts a call-back. Unlike a call-back it is not
    // dropped when the window goes first: the window's end (forgetWindow) or the toolkit's end deletes it then.
    // Answers non-zero when the post succeeded (else the caller still owns doomed).
    int deleteLater(Component* target, Component* doomed);
    // Runs the call-back that the key of a posted message names, with the argument kept beside it (or deletes the
    // component posted there); nothing for a key that names none. UI thread.
    void runPosted(MUWORD key);
    // A text waiting for a message posted to window, kept under a key; takeText hands it back (the caller deletes
    // it), or null for a key that names none.
    MUWORD keepText(plat::WindowHandle window, String* text);
    String* takeText(MUWORD key);
    // The same for a font that a posted message is to give a window.
    MUWORD keepFont(plat::WindowHandle window, Font* font);
    Font* takeFont(MUWORD key);
    // A peer taken from its component off the UI thread: the UI thread destroys its window and deletes it when the
    // posted message for the window arrives (destroyRetired), never while one of its procedures runs. Any thread.
    void retirePeer(ComponentPeer* peer);
    // UI thread: destroys the window of a retired peer and deletes the peer; false for a window that is no retired
    // peer's.
    bool destroyRetired(plat::WindowHandle window);
    // The window is going: what waits for it (call-backs, texts, fonts, a retired peer) goes too; the components
    // posted for deletion are deleted, the call-backs are not run.
    void forgetWindow(plat::WindowHandle window);
    // The number of call-backs, texts and fonts waiting (tests read it).
    int waitingCount();

    void registerWindow(plat::WindowHandle window, Component* component);
    void unregisterWindow(plat::WindowHandle window);
    Component* findComponent(plat::WindowHandle window);

    // Called for each cursor message with the window under the stylus: enter and exit events (504, 505).
    void trackMouseHover(plat::WindowHandle window, int hitTest);
    // Raises or lowers the soft input panel for the window, when the shell offers it.
    void setSipVisible(plat::WindowHandle window, bool visible);
    void getScreenSize(Dimension& out);
    // Bits per pixel of the screen: 12, 16 or 24 (a 32-bit screen counts as 24).
    int getColorDepth();
    // Fills out for 12, 16 or 24 bits (0: the screen's depth); any other depth is logged and leaves out as it was.
    void getPixelFormat(int depth, PixelFormat& out);
    // Whether the program of this title runs already: a top-level "MAWTFrame" window of this process with exactly
    // this title, or another process that holds the title's lock in the device folder (see plat::claimInstance);
    // when asked, the window comes to the front, or the other process is asked to bring its frame to the front.
    // Otherwise this process now holds the title's lock, and each later start that asks brings this process's frame
    // of the title to the front. The lock goes with the toolkit.
    bool activateRunningInstance(const String& title, bool bringToFront);
    MUWORD getCursor();
    // Loads a cursor of the program's resources; the program has none, so this logs and answers false.
    bool loadCursor(const String& resourceName);
    // Once: releases the cache's reference on every font peer.
    void dispose();
    // Gives the native focus back to the component that last had it.
    void restoreFocus();

    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Guards the font-peer cache and the window registry (which invokeLater reads from any thread).
    Mutex lock;
    // Font description to the shared font peer; the table holds one reference on each peer.
    Hashtable* fontPeers = nullptr;
    // Set once the font peers have been released.
    bool disposed = false;
    // Written by the UI thread and by threads that take components out of the tree.
    AtomicPointer<Component> lastFocused;
    AtomicPointer<Component> focused;
    AtomicPointer<Component> activeWindow;
    // Native window handle (whole, in a key of its own) to the component that owns the window.
    Hashtable* windows;
    MWORD instance;
    MUWORD icon = 0;
    MUWORD backgroundBrush;
    MUWORD defaultCursor;
    MUWORD currentCursor = 0;
    // Code of a quit message handed to a toolkit window procedure.
    int exitCode = 0;
    // -1 when a window class could not be registered.
    int initError = 0;
    // The window under the stylus as the last cursor message saw it.
    plat::WindowHandle hoverWindow = 0;
    String componentClass;
    String frameClass;
    String canvasClass;
    String windowClass;
    // The shell's soft input panel call, or null.
    plat::SipPreferenceProc sipPreference = nullptr;

private:
    struct Posted {
        plat::WindowHandle window;
        void (*fn)(MWORD);
        MWORD argument;
        String* text;
        Font* font;
        Component* doomed;
    };
    MUWORD keep(const Posted& entry);

    void registerClass(const String& name, uint32_t styles, MUWORD background);
    // A later start knocked on the lock of a title this process claimed: its frame is brought to the front on the UI
    // thread (raiseClaimedFrame with the title's index).
    static void knocked(const std::string& name);
    static void raiseClaimedFrame(MWORD index);
    plat::WindowHandle windowOf(Component* component);
    // Keeps entry and posts its message to window; answers non-zero when the post succeeded.
    int post(plat::WindowHandle window, const Posted& entry);
    void postEventTo(plat::WindowHandle window, int id);

    uint32_t uiThread;
    // First "MAWTFrame" window, found once; any thread may fill it with the same value.
    std::atomic<plat::WindowHandle> frameWindow{0};
    // Call-backs and texts waiting for their posted messages, by keys that are never reused.
    std::mutex postedLock;
    std::unordered_map<MUWORD, Posted> posted;
    MUWORD nextKey = 1;
    // Retired peers by their windows, under postedLock.
    std::unordered_map<plat::WindowHandle, ComponentPeer*> retired;
    // The titles whose locks this process holds; knocks arrive on another thread.
    std::mutex claimLock;
    std::vector<String> claimedTitles;
};
