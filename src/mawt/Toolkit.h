// The toolkit singleton: the UI thread's message loop, the window registry and call-backs posted to the UI thread.
#pragma once

#include <atomic>

#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "platform/PlatformTypes.h"
#include "platform/ui/WindowSystem.h"

class Component;
class Hashtable;
struct PixelFormat;

// The private message whose window procedure calls the function in wParam with lParam (UI thread).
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

    // Gets, translates and dispatches until the quit message; answers exitCode.
    int runApplication();
    // Posts the quit message with code.
    void postQuit(int code);
    bool isUIThread() const;

    // Posts fn(argument) to target's window, or to the first "MAWTFrame" window when target is null.
    // Any thread; does not wait. Answers non-zero when the post succeeded.
    int invokeLater(Component* target, void (*fn)(MWORD), MWORD argument);

    void registerWindow(plat::WindowHandle window, Component* component);
    void unregisterWindow(plat::WindowHandle window);
    Component* findComponent(plat::WindowHandle window);

    // Bits per pixel of the screen: 12, 16 or 24 (a 32-bit screen counts as 24).
    int getColorDepth();
    // Fills out for 12, 16 or 24 bits (0: the screen's depth); any other depth is logged and leaves out as it was.
    void getPixelFormat(int depth, PixelFormat& out);
    // Once: releases the cache's reference on every font peer.
    void dispose();

    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Guards the font-peer cache and the window registry (which invokeLater reads from any thread).
    Mutex lock;
    // Font description to the shared font peer; the table holds one reference on each peer.
    Hashtable* fontPeers = nullptr;
    // Set once the font peers have been released.
    bool disposed = false;
    Component* lastFocused = nullptr;
    Component* focused = nullptr;
    Component* activeWindow = nullptr;
    // Native window handle (boxed as Integer keys) to the component that owns the window.
    Hashtable* windows;
    MWORD instance;
    // Code of a quit message handed to a toolkit window procedure.
    int exitCode = 0;
    // -1 when a window class could not be registered.
    int initError = 0;
    MUWORD backgroundBrush;
    MUWORD defaultCursor;
    String componentClass;
    String frameClass;
    String canvasClass;
    String windowClass;

private:
    void registerClass(const String& name, uint32_t styles, MUWORD background);
    plat::WindowHandle windowOf(Component* component);

    uint32_t uiThread;
    // First "MAWTFrame" window, found once; any thread may fill it with the same value.
    std::atomic<plat::WindowHandle> frameWindow{0};
};
