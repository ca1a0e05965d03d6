// A script of a user's input for a run without anybody at the screen: taps, drags, keys, typed text, waits and
// screenshots, one step a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// One line of a script:
//   tap X Y                  the stylus pressed and lifted at the screen point
//   rtap X Y                 the right button pressed and lifted there (a mouse's right click)
//   drag X1 Y1 X2 Y2         the stylus pressed at the first point, moved to the second and lifted there
//   rdrag X1 Y1 X2 Y2        the same with the right button (a mouse's map drag)
//   stroke X1 Y1 X2 Y2 ...   the stylus pressed at the first point, moved along the lines through the next points
//                            (2 to kMaxStrokePoints) and lifted at the last: a pen stroke, such as a loop
//   key NAME                 a key pressed and released: left, right, up, down, enter, escape, back, tab, space,
//                            delete, home, end, pageup, pagedown, plus, minus, star, hash, a letter or a digit;
//                            f1 and f2 are the left and right soft keys
//   type TEXT                the rest of the line typed key by key (printable ASCII)
//   idle [MS]                waits until the program has been quiet for a while, at most MS (10000) milliseconds
//   wait MS                  waits that long
//   await X Y RRGGBB [MS]    waits until the screen's pixel at X Y shows the colour (as the screen's depth keeps it),
//                            at most MS (10000) milliseconds; says how long after the program's start it came
//   shot PATH                saves the screen as a PNG (a relative path is taken from the script's folder)
//   close                    closes the program's window
// Blank lines and lines whose first character other than a blank is "#" are skipped.
struct InputStep {
    enum Kind { TAP, DRAG, RIGHT_DRAG, KEY, SOFT_KEY, TYPE, IDLE, WAIT, AWAIT, SHOT, CLOSE, RIGHT_TAP, STROKE };

    Kind kind = TAP;
    // The line of the script, from 1.
    int line = 0;
    // The taps, AWAIT: x1, y1; the drags: from x1, y1 to x2, y2.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // KEY: the virtual key; SOFT_KEY: 1 or 2.
    int key = 0;
    // IDLE, AWAIT: the longest wait; WAIT: the wait.
    int ms = 0;
    // AWAIT: the colour as 0xRRGGBB.
    uint32_t color = 0;
    // TYPE: the text; SHOT: the path as written.
    std::string text;
    // STROKE: the points, x and y by turns.
    std::vector<int> path;
};

class InputScript {
public:
    // Bounds of a script: its size, a line's length, screen coordinates and waits.
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr size_t kMaxLineBytes = 1024;
    static constexpr int kMaxCoordinate = 32767;
    static constexpr int kMaxStrokePoints = 32;
    static constexpr int kMaxWaitMs = 600000;
    static constexpr int kDefaultIdleMs = 10000;

    // Reads a script; false with the first fault ("line N: ...") in error, leaving steps empty.
    bool parse(const std::string& text, std::string& error);
    // The key and the shift a character is typed with (US layout), or false for a character no key types.
    static bool keyOfCharacter(char c, int& key, bool& shift);

    std::vector<InputStep> steps;
};

} // namespace plat
