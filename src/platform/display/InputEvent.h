// What the presenter hands on from the host: stylus, keys, soft keys, the OK of the title bar and the closing of the
// window.
#pragma once

#include <functional>

namespace plat {

struct InputEvent {
    enum Type { STYLUS_DOWN, STYLUS_MOVE, STYLUS_UP, KEY_DOWN, KEY_UP, SOFT_KEY, CLOSE, TITLE_OK };
    // Modifier bits of keys.
    enum { SHIFT = 1, CONTROL = 2, ALT = 4 };
    // The pointer's buttons: the stylus is the left one.
    enum Button { LEFT, RIGHT, MIDDLE };

    Type type;
    // Screen pixels, stylus events only.
    int x = 0;
    int y = 0;
    // The button pressed or released (stylus down and up only).
    Button button = LEFT;
    // Virtual key code for keys; 1 or 2 for the left and right soft key.
    int key = 0;
    int modifiers = 0;
};

// Called on the presenter's own thread; the receiver hands the event on to the UI thread.
typedef std::function<void(const InputEvent&)> InputHandler;

} // namespace plat
