// The gesture library "DravikGesture2.dll": the four entry points a host looks up by name, and their types.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

extern "C" {

// Observes the window and its children, posting gestures to the window; 0 on success, 1 on failure. flag must be 1;
// mode 1 adds the hold gesture.
int DravikScreenGestureInit(MUWORD window, int mode, int flag);
// Non-zero (re)builds the windows' ink overlays, zero removes them; the result means nothing.
int DravikScreenGestureEnable(int on);
// The gesture code of a point sequence (pairs of 32-bit x and y in pixels), -1 for none.
int DravikScreenGestureRecognize(MUWORD window, const int32_t* points, int count);
// Stops observing every window; called once before the library is freed.
void DravikScreenGestureDeinit();

}  // extern "C"

typedef int (*GestureInitEntry)(MUWORD window, int mode, int flag);
typedef int (*GestureEnableEntry)(int on);
typedef int (*GestureRecognizeEntry)(MUWORD window, const int32_t* points, int count);
typedef void (*GestureDeinitEntry)();
