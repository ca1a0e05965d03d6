// The toolkit singleton: the UI thread's message loop, the window registry and call-backs posted to the UI thread.
#pragma once

#include <atomic>

#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "platform/PlatformTypes.h"
#include "platform/ui/WindowSystem.h"

class Component;
class Hashtable;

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

    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Guards the font-peer cache.
    Mutex lock;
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
    String componentClass;
    String frameClass;
    String canvasClass;
    String windowClass;

private:
    plat::WindowHandle windowOf(Component* component);

    uint64_t uiThread;
    // First "MAWTFrame" window, found once; any thread may fill it with the same value.
    std::atomic<plat::WindowHandle> frameWindow{0};
};
