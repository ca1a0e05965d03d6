// A stand-in for the gesture library: its four exports record their calls, which the tests read back.
#include <cstdint>
#include <cstdio>
#include <string>

namespace {
std::string calls;

// The number in decimal. Written out rather than through std::to_string, whose table of digits the GNU compiler
// makes a unique symbol, which keeps the library loaded once freed.
std::string decimal(long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}
}

extern "C" {

__attribute__((visibility("default"))) int DravikScreenGestureInit(uintptr_t window, int mode, int flag)
{
    calls += "init " + decimal((long long)window) + " " + decimal(mode) + " " + decimal(flag) + ";";
    return 1;
}

__attribute__((visibility("default"))) void DravikScreenGestureDeinit() { calls += "deinit;"; }

#ifndef GESTURE_PEER_WITHOUT_ENABLE
__attribute__((visibility("default"))) int DravikScreenGestureEnable(int on)
{
    calls += "enable " + decimal(on) + ";";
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
