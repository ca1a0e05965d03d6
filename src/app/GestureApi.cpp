// The binding of the optional gesture library.
#include "app/GestureApi.h"

#include <algorithm>

#include "app/PeloxMCApplication.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "platform/os/Library.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int INIT_MODE = 1;
constexpr int INIT_FLAG = 1;

void logLine(const MCHAR* text)
{
    // Gestures can arrive while there is no log; the line is then dropped.
    if (Log* log = Log::getLog())
        log->log(String(text), LOG_ERROR);
}

} // namespace

GestureApi& GestureApi::instance()
{
    // windowProc is static and gets no object from the window system, so it finds its state
    // through this single instance.
    static GestureApi api;
    return api;
}

void GestureApi::bind(const MCHAR* libraryName)
{
    module = plat::loadLibrary(libraryName);
    if (!module)
        return;
    init = reinterpret_cast<InitFunction>(plat::findLibrarySymbol(module, "DravikScreenGestureInit"));
    deinit = reinterpret_cast<DeinitFunction>(plat::findLibrarySymbol(module, "DravikScreenGestureDeinit"));
    enable = reinterpret_cast<EnableFunction>(plat::findLibrarySymbol(module, "DravikScreenGestureEnable"));
    recognize = reinterpret_cast<RecognizeFunction>(plat::findLibrarySymbol(module, "DravikScreenGestureRecognize"));
}

void GestureApi::attach(plat::WindowHandle window, PeloxMCApplication* app)
{
    // Set before the procedure is replaced, so the first gesture already finds its receiver.
    application = app;
    previousProc = plat::setWindowProc(window, &GestureApi::windowProc);
    // The library's answers change nothing: without it the program goes on alike.
    if (init)
        init(window, INIT_MODE, INIT_FLAG);
    if (enable)
        enable(1);
}

void GestureApi::release()
{
    // The exit function lies inside the library, so it has to run before the library is freed. The
    // fresh object assigned last also drops the function pointers, which would otherwise point
    // into unloaded code.
    if (deinit)
        deinit();
    if (module)
        plat::freeLibrary(module);
    *this = GestureApi();
}

MWORD GestureApi::windowProc(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    GestureApi& api = instance();
    // The eight pans are consecutive, 1784 to 1791. The two shapes that follow, 1792 and 1793, are
    // outside the range and go to the previous procedure like any ordinary message.
    const bool pan = message >= GESTURE_UP && message <= GESTURE_LAST_PAN;
    if (!pan && message != GESTURE_ZOOM_IN && message != GESTURE_ZOOM_OUT)
        return plat::callWindowProc(api.previousProc, window, message, wParam, lParam);
    // Each parameter packs one point: 0x00500064 gives x = 100 and y = 80. The mask keeps 16 bits,
    // so coordinates are never negative.
    const int x1 = static_cast<int>(wParam & 0xFFFF);
    const int y1 = static_cast<int>((wParam >> 16) & 0xFFFF);
    const int x2 = static_cast<int>(static_cast<MUWORD>(lParam) & 0xFFFF);
    const int y2 = static_cast<int>((static_cast<MUWORD>(lParam) >> 16) & 0xFFFF);
    if (pan) {
        // The offset from the first pan is the direction: 1786 - 1784 gives 2, which is left.
        // Without an application the gesture is still logged and counts as handled.
        if (api.application)
            api.application->panGesture(static_cast<int>(message - GESTURE_UP), x1, y1, x2, y2);
        logLine(u"\nMOVE\n");
        return 0;
    }
    // A stroke drawn either way names the same box.
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (message == GESTURE_ZOOM_IN) {
        if (api.application)
            api.application->zoomInRect(left, right, top, bottom);
        logLine(u"\nIN\n");
        return 0;
    }
    if (api.application)
        api.application->zoomOutRect(left, right, top, bottom);
    logLine(u"\nOUT\n");
    return 0;
}
