// The stroke-recognition library's recogniser: one code per point sequence, and the gesture code of joined codes.
#pragma once

#include <cstdint>

class StrokeRecognizer {
public:
    // The code text a caller's buffer takes, terminator included; joined texts are cut to kJoinedLimit.
    static constexpr int kCodeCapacity = 268;
    static constexpr int kJoinedLimit = 259;

    // Gesture codes.
    enum : int {
        UP = 0,
        DOWN = 1,
        LEFT = 2,
        RIGHT = 3,
        // A stroke that bends to the clockwise side of the line from its start to its end (a "V" drawn left to
        // right), and one that bends the other way.
        BEND_CLOCKWISE = 4,
        BEND_ANTICLOCKWISE = 5,
        // A closed loop drawn clockwise on the screen, and one drawn anticlockwise.
        LOOP_CLOCKWISE = 6,
        LOOP_ANTICLOCKWISE = 7,
        DOWN_RIGHT = 8,
        UP_LEFT = 9,
        UP_RIGHT = 10,
        DOWN_LEFT = 11,
        TAP = 12,
        NO_ACTION = -1,
    };

    // The code of the point sequence (pairs of x and y) as a terminated text of one character; false without
    // points.
    static bool recognize(const int32_t* points, int count, char16_t* codes);
    // The gesture code of a joined code text: the code its characters share, -1 when they differ, when one is
    // unknown or when the text is empty or longer than kJoinedLimit.
    static int takeAction(const char16_t* codes);

private:
    static int classify(const int32_t* points, int count);
    static int lineDirection(double dx, double dy);
};
