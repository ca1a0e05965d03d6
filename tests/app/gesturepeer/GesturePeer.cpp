// A stand-in for the gesture library: its four exports record their calls, which the tests read back.
#include <cstdint>
#include <string>

namespace {
std::string calls;
}

extern "C" {

__attribute__((visibility("default"))) int DravikScreenGestureInit(uintptr_t window, int mode, int flag)
{
    calls += "init " + std::to_string(window) + " " + std::to_string(mode) + " " + std::to_string(flag) + ";";
    return 1;
}

__attribute__((visibility("default"))) void DravikScreenGestureDeinit() { calls += "deinit;"; }

#ifndef GESTURE_PEER_WITHOUT_ENABLE
__attribute__((visibility("default"))) int DravikScreenGestureEnable(int on)
{
    calls += "enable " + std::to_string(on) + ";";
    return 0;
}
#endif

__attribute__((visibility("default"))) int DravikScreenGestureRecognize(uintptr_t, const int32_t*, int)
{
    calls += "recognize;";
    return 0;
}

__attribute__((visibility("default"))) const char* gesturePeerCalls() { return calls.c_str(); }

__attribute__((visibility("default"))) void gesturePeerClear() { calls.clear(); }
}
