// The binding of the optional gesture library: its exports found by name, and the main window's procedure that turns
// the library's pan and zoom messages into the application's gesture operations.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"
#include "platform/ui/WindowSystem.h"

class PeloxMCApplication;

class GestureApi {
public:
    typedef int (*InitFunction)(plat::WindowHandle window, int mode, int flag);
    typedef void (*DeinitFunction)();
    typedef int (*EnableFunction)(int on);
    // A point sequence (pairs of 32-bit x and y in pixels) and its count.
    typedef int (*RecognizeFunction)(plat::WindowHandle window, const int32_t* points, int count);

    // The library the program binds, beside the program.
    static constexpr const MCHAR* LIBRARY = u"DravikGesture2.dll";
    // The messages the library posts: eight pans (up, down, left, right, then the diagonals), two stroke shapes the
    // client leaves alone, zoom in and out (the corners of the stroke's box), strokes without an action, and
    // press-and-hold. Points travel packed as x | y << 16.
    static constexpr uint32_t GESTURE_UP = 1784;
    static constexpr uint32_t GESTURE_LAST_PAN = 1791;
    static constexpr uint32_t GESTURE_SHAPE_4 = 1792;
    static constexpr uint32_t GESTURE_SHAPE_5 = 1793;
    static constexpr uint32_t GESTURE_ZOOM_IN = 1794;
    static constexpr uint32_t GESTURE_ZOOM_OUT = 1795;
    static constexpr uint32_t GESTURE_NONE = 1798;
    static constexpr uint32_t GESTURE_HOLD = 1864;

    // The process's one binding.
    static GestureApi& instance();

    // Loads the library by its device name and looks up its four exports; a missing library or export leaves its
    // field null, and gestures then never arrive.
    void bind(const MCHAR* libraryName);
    // The window's procedure becomes windowProc (the one before it is kept for every other message); gestures go to
    // application; the library is started on the window (mode 1, flag 1) and enabled when it has those exports.
    void attach(plat::WindowHandle window, PeloxMCApplication* application);
    // The application is going: gestures from now on reach nobody.
    void detachApplication() { application = nullptr; }
    // Ends the library when it has the export and frees it; every field is null again.
    void release();

    static MWORD windowProc(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);

    // The main window's procedure before windowProc.
    plat::WindowProc previousProc = nullptr;
    // The application while the message loop runs; not owned.
    PeloxMCApplication* application = nullptr;
    InitFunction init = nullptr;
    DeinitFunction deinit = nullptr;
    EnableFunction enable = nullptr;
    // Looked up and never called.
    RecognizeFunction recognize = nullptr;
    MUWORD module = 0;
};
