// The gesture library "DravikGesture2.dll": the four entry points a host looks up by name.
#include "GestureExports.h"

#include "GestureLibrary.h"

extern "C" {

__attribute__((visibility("default"))) int DravikScreenGestureInit(MUWORD window, int mode, int flag)
{
    return GestureLibrary::instance().init(window, mode, flag);
}

__attribute__((visibility("default"))) int DravikScreenGestureEnable(int on)
{
    return GestureLibrary::instance().enable(on);
}

__attribute__((visibility("default"))) int DravikScreenGestureRecognize(MUWORD window, const int32_t* points,
                                                                        int count)
{
    return GestureLibrary::instance().recognize(window, points, count);
}

__attribute__((visibility("default"))) void DravikScreenGestureDeinit() { GestureLibrary::instance().deinit(); }

}  // extern "C"
