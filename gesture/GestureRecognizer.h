// Turns the pen events of the attached windows into gesture messages: start-move pans while the pen is down,
// stroke gestures once strokes end, holds; with the library's four one-shot timers.
#pragma once

#include <cstdint>
#include <string>

#include "GestureGeometry.h"
#include "platform/PlatformTypes.h"
#include "platform/phone/InkOverlay.h"

class GestureLibrary;
class GestureSink;
struct GestureWindow;

class GestureRecognizer {
public:
    // The messages posted to the target window.
    enum : uint32_t {
        GESTURE_UP = 1784,
        GESTURE_DOWN = 1785,
        GESTURE_LEFT = 1786,
        GESTURE_RIGHT = 1787,
        GESTURE_DIAGONAL_11 = 1788,
        GESTURE_DIAGONAL_8 = 1789,
        GESTURE_DIAGONAL_9 = 1790,
        GESTURE_DIAGONAL_10 = 1791,
        GESTURE_SHAPE_4 = 1792,
        GESTURE_SHAPE_5 = 1793,
        GESTURE_ZOOM_IN = 1794,
        GESTURE_ZOOM_OUT = 1795,
        GESTURE_NONE = 1798,
        GESTURE_HOLD = 1864,
    };
    // Codes this recogniser forms itself, beside the stroke library's.
    enum : int {
        CODE_NONE = -1,
        CODE_TAP = 12,
    };

    explicit GestureRecognizer(GestureLibrary& library) : library_(library) {}

    void onPenDown(GestureSink* sink, int x, int y);
    void onPenMove(GestureSink* sink, int x, int y);
    void onPenUp();
    void onStroke(GestureSink* sink, const plat::InkStroke& stroke);

    // A new contact may report again (enabling clears it).
    void clearReported() { reported_ = false; }
    // The sink's binding is going: nothing refers to it any more.
    void forgetSink(const GestureSink* sink);
    // Kills the timers, restores a raised priority and forgets the gesture under way.
    void reset();

    // The message of a code; 0 for a code that posts nothing.
    static uint32_t messageOf(int code);

private:
    enum Timer { HOLD, START_MOVE, STOP_HOLD, CONTINUOUS, TIMER_COUNT };

    static void holdElapsed(MUWORD window, uint32_t message, MUWORD id, uint32_t tick);
    static void startMoveElapsed(MUWORD window, uint32_t message, MUWORD id, uint32_t tick);
    static void stopHoldElapsed(MUWORD window, uint32_t message, MUWORD id, uint32_t tick);
    static void continuousElapsed(MUWORD window, uint32_t message, MUWORD id, uint32_t tick);
    void onHoldTimer();
    void onStartMoveTimer();
    void onStopHoldTimer();
    void onContinuousTimer();
    void startTimer(Timer timer, uint32_t elapseMs);
    void killTimer(Timer timer);

    void detectStartMove(const GestureWindow& record);
    // The code of one stroke; -1 when its points cannot be read.
    int recognizeOneStroke(const plat::InkStroke* stroke) const;
    // The code of the first and last point of a stroke alone.
    int recognizeEnds(const plat::InkStroke& stroke) const;
    // Appends the stroke library's code text for the points to joined, within the limit of joined texts; false
    // when it recognises nothing.
    bool appendCodes(const int32_t* points, int count, std::u16string& joined) const;
    int recognizeStrokes(const GestureWindow& record, bool combined, int first, int last, bool post,
                         GesturePoint* firstOut, GesturePoint* lastOut);
    uint32_t toTargetPoint(const GestureWindow& record, int x, int y, const plat::GdiRect& target) const;
    void postGesture(const GestureWindow& record, int code, uint32_t wParam, uint32_t lParam) const;
    void restorePriority();

    GestureLibrary& library_;
    GesturePoint points_[GestureGeometry::kMaxPoints] = {};
    int pointCount_ = 0;
    int firstStroke_ = 0;
    bool reported_ = false;
    bool cancelled_ = false;
    // The sinks of the last pen-down, pen-move and stroke events; the timers find their windows through them.
    const GestureSink* penDownSink_ = nullptr;
    const GestureSink* penMoveSink_ = nullptr;
    const GestureSink* strokeSink_ = nullptr;
    MUWORD timers_[TIMER_COUNT] = {};
    int savedPriority_ = 0;
};
