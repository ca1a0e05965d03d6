// Turns the pen events of the attached windows into gesture messages: start-move pans while the pen is down,
// stroke gestures once strokes end, holds; with the library's four one-shot timers.
#include "GestureRecognizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "GestureLibrary.h"
#include "platform/os/Threads.h"
#include "platform/ui/WindowSystem.h"

namespace {

// Follows a pen contact along two paths that share the reported_ flag. While the pen is down,
// sampled points go to detectStartMove, and the hold and stop-hold timers watch for a resting pen;
// whichever reports first sets reported_, and the stroke that ends the contact is then discarded.
// Otherwise onStroke compares the finished stroke with those drawn since firstStroke_, and either
// posts the earlier ones as a gesture of their own or lets the new one join them. The continuous
// timer closes the gesture when no further stroke comes, posts it and clears the ink. Windows are
// looked up again from their sinks at each use, because a binding can go between events.
bool isLineCode(int code) { return (code >= 0 && code <= 3) || (code >= 8 && code <= 11); }

bool isShapeCode(int code) { return code == 4 || code == 5; }

// A stroke back along the previous one's way.
bool isOppositePair(int a, int b)
{
    // Each pair stands in both orders, so swapping the arguments gives the same answer.
    static const int kPairs[][2] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {8, 9}, {9, 8}, {10, 11}, {11, 10}};
    for (const auto& pair : kPairs)
        if (pair[0] == a && pair[1] == b)
            return true;
    return false;
}

// Needs a stroke with at least one point, since front() of an empty vector is undefined; lastPoint
// has the same precondition.
GesturePoint firstPoint(const plat::InkStroke& stroke) { return {stroke.points.front().x, stroke.points.front().y}; }

GesturePoint lastPoint(const plat::InkStroke& stroke) { return {stroke.points.back().x, stroke.points.back().y}; }

// Flattens points to x, y, x, y, so the vector is twice as long as the point count and callers
// halve its size.
void appendPoints(const plat::InkStroke& stroke, std::vector<int32_t>& out)
{
    for (const plat::InkPoint& p : stroke.points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
}

}  // namespace

// Maps by explicit cases because the messages do not follow the order of the codes: 11 comes
// before 8. Codes such as 12 and 13 reach the default and yield 0, which postGesture takes as
// nothing to post.
uint32_t GestureRecognizer::messageOf(int code)
{
    switch (code) {
    case 0: return GESTURE_UP;
    case 1: return GESTURE_DOWN;
    case 2: return GESTURE_LEFT;
    case 3: return GESTURE_RIGHT;
    case 11: return GESTURE_DIAGONAL_11;
    case 8: return GESTURE_DIAGONAL_8;
    case 9: return GESTURE_DIAGONAL_9;
    case 10: return GESTURE_DIAGONAL_10;
    case 4: return GESTURE_SHAPE_4;
    case 5: return GESTURE_SHAPE_5;
    case 6: return GESTURE_ZOOM_IN;
    case 7: return GESTURE_ZOOM_OUT;
    case CODE_NONE: return GESTURE_NONE;
    default: return 0;
    }
}

// The timers: one-shot window-system timers of no window, each killed by its own call-back first.

void GestureRecognizer::startTimer(Timer timer, uint32_t elapseMs)
{
    // Indexed by Timer, so the order here must match the enum.
    static const plat::TimerProc kProcs[TIMER_COUNT] = {holdElapsed, startMoveElapsed, stopHoldElapsed,
                                                        continuousElapsed};
    // Restarting replaces a running timer of the same kind; without this its id would be
    // overwritten and it could no longer be killed.
    killTimer(timer);
    // The settings are unsigned but the timer takes an int, so 3000000000 is cut to 2147483647
    // instead of turning negative.
    timers_[timer] = plat::setTimer(0, 0, (int)std::min<uint32_t>(elapseMs, INT_MAX), kProcs[timer]);
}

void GestureRecognizer::killTimer(Timer timer)
{
    if (timers_[timer])
        plat::killTimer(0, timers_[timer]);
    // Zero marks a timer that is not running, which lets callers kill one without asking first.
    timers_[timer] = 0;
}

void GestureRecognizer::holdElapsed(MUWORD, uint32_t, MUWORD, uint32_t)
{
    // The call-back carries no object, so it reaches the recogniser through the single library
    // instance; the other three do the same.
    GestureLibrary::instance().recognizer().onHoldTimer();
}

void GestureRecognizer::startMoveElapsed(MUWORD, uint32_t, MUWORD, uint32_t)
{
    GestureLibrary::instance().recognizer().onStartMoveTimer();
}

void GestureRecognizer::stopHoldElapsed(MUWORD, uint32_t, MUWORD, uint32_t)
{
    GestureLibrary::instance().recognizer().onStopHoldTimer();
}

void GestureRecognizer::continuousElapsed(MUWORD, uint32_t, MUWORD, uint32_t)
{
    GestureLibrary::instance().recognizer().onContinuousTimer();
}

// Clears only the pointers. findRecord answers null for a null sink, so timers still running find
// no window to report for.
void GestureRecognizer::forgetSink(const GestureSink* sink)
{
    if (penDownSink_ == sink)
        penDownSink_ = nullptr;
    if (penMoveSink_ == sink)
        penMoveSink_ = nullptr;
    if (strokeSink_ == sink)
        strokeSink_ = nullptr;
}

void GestureRecognizer::reset()
{
    for (int t = 0; t < TIMER_COUNT; ++t)
        killTimer((Timer)t);
    restorePriority();
    pointCount_ = 0;
    firstStroke_ = 0;
    reported_ = false;
    cancelled_ = false;
    penDownSink_ = penMoveSink_ = strokeSink_ = nullptr;
}

void GestureRecognizer::restorePriority()
{
    // A saved value of 0 stands for nothing to put back, and clearing it afterwards keeps a later
    // pen-up from setting the priority again.
    if (savedPriority_ >= 1)
        plat::setCurrentThreadPriority(savedPriority_);
    savedPriority_ = 0;
}

// Pen events.

void GestureRecognizer::onPenDown(GestureSink* sink, int x, int y)
{
    const GestureSettings& settings = library_.settings();
    penDownSink_ = sink;
    killTimer(HOLD);
    if (library_.mode() == 1)
        startTimer(HOLD, settings.timePanningHold);
    // The gesture must stay open while another stroke is being drawn; onStroke starts this timer
    // again when the stroke ends.
    killTimer(CONTINUOUS);
    killTimer(STOP_HOLD);
    // Sampling begins anew with each contact, the pen-down point being the first sample.
    points_[0] = {x, y};
    pointCount_ = 1;
    startTimer(START_MOVE, settings.timeStartMove);
}

void GestureRecognizer::onPenMove(GestureSink* sink, int x, int y)
{
    const GestureSettings& settings = library_.settings();
    penMoveSink_ = sink;
    killTimer(STOP_HOLD);
    if (reported_)
        return;
    // Started again by each move, so it elapses only after the pen has rested for the whole
    // timeStopHold.
    startTimer(STOP_HOLD, settings.timeStopHold);
    // A count of zero means that detection has already decided for this contact, or that no
    // contact is being sampled.
    if (pointCount_ == 0)
        return;
    // The registry value is accepted only up to 200, the length of points_, because the write
    // below can reach index wanted - 1.
    const int wanted = (int)settings.pointsStartMove;
    const GestureWindow* record = library_.findRecord(sink);
    // The count can already be full when wanted is 1, or when the sink had no record as the last
    // point came in; in the second case detection is tried again here.
    if (pointCount_ >= wanted) {
        if (pointCount_ == wanted && record)
            detectStartMove(*record);
        return;
    }
    points_[pointCount_++] = {x, y};
    if (pointCount_ == wanted && record)
        detectStartMove(*record);
}

// Ends the sampling and lowers a priority raised by detectStartMove. reported_ is left alone
// because onStroke still has to see it, and CONTINUOUS is not touched.
void GestureRecognizer::onPenUp()
{
    killTimer(HOLD);
    killTimer(STOP_HOLD);
    killTimer(START_MOVE);
    pointCount_ = 0;
    restorePriority();
}

// Reports a hold when the pen has stayed within the small rectangle, with at most one stroke in
// the ink. A wider or taller box, or a second stroke, means that something is being drawn.
void GestureRecognizer::onHoldTimer()
{
    killTimer(HOLD);
    if (library_.mode() == 0 || reported_)
        return;
    const GestureWindow* record = library_.findRecord(penDownSink_);
    if (!record)
        return;
    const plat::InkOverlay* overlay = record->sinkKey->overlay();
    const int strokes = overlay->strokeCount();
    if (strokes >= 2)
        return;
    const plat::GdiRect box = overlay->bounds();
    const GestureSettings& settings = library_.settings();
    if ((uint32_t)box.width() >= settings.miniRectWidth || (uint32_t)box.height() >= settings.miniRectHeight)
        return;
    // Stays 0 when the ink holds no stroke yet.
    uint32_t last = 0;
    if (strokes == 1) {
        GesturePoint p = lastPoint(*overlay->stroke(0));
        last = GestureGeometry::pack(p.x, p.y);
    }
    // Makes onStroke discard the stroke of this contact, which would otherwise be reported a
    // second time.
    reported_ = true;
    plat::postMessage(record->target, GESTURE_HOLD, 1, (MWORD)(int32_t)last);
}

void GestureRecognizer::onStartMoveTimer()
{
    killTimer(START_MOVE);
    // A pause or a hold reported the contact already.
    if (reported_)
        return;
    const GestureWindow* record = library_.findRecord(penMoveSink_);
    // Only the first stroke in the ink may become a pan; a later one belongs to a gesture of
    // several strokes.
    if (record && record->sinkKey->overlay()->strokeCount() == 1)
        detectStartMove(*record);
}

// The pen rested while still down, so the ink is recognised as it stands, each stroke by itself.
// The flag is set even when no window is found, and the contact counts as dealt with.
void GestureRecognizer::onStopHoldTimer()
{
    killTimer(STOP_HOLD);
    if (reported_)
        return;
    reported_ = true;
    if (const GestureWindow* record = library_.findRecord(penMoveSink_))
        recognizeStrokes(*record, false, 0, 0, true, nullptr, nullptr);
}

void GestureRecognizer::onContinuousTimer()
{
    killTimer(CONTINUOUS);
    const GestureWindow* record = library_.findRecord(strokeSink_);
    if (record) {
        // After a stroke back along the gesture, the strokes drawn since are dropped as well: left in the ink, they
        // would become the start of the next gesture.
        if (!cancelled_)
            recognizeStrokes(*record, true, firstStroke_, record->sinkKey->overlay()->strokeCount() - 1, true,
                             nullptr, nullptr);
        library_.clearAllInk();
    }
    cancelled_ = false;
    // Indexes into the ink start again from 0 once it has been cleared.
    firstStroke_ = 0;
}

// The start-move pan: the first points of a contact heading straight along an axis.

void GestureRecognizer::detectStartMove(const GestureWindow& record)
{
    const GestureSettings& settings = library_.settings();
    const int n = pointCount_;
    if (n <= 1)
        return;
    const double dx = (double)points_[n - 1].x - points_[0].x, dy = (double)points_[n - 1].y - points_[0].y;
    // Applies when the timer comes before enough points: the pen must then have moved lenStartMove
    // in a straight line. From (10,10) to (40,50) that is 50. Returning here keeps the count, so
    // later moves go on adding points.
    if (n < (int)settings.pointsStartMove && std::sqrt(dx * dx + dy * dy) < (double)settings.lenStartMove)
        return;
    // Five points are the fewest that give each quarter two different ends. With 4, q is 1 and the
    // last quarter would run from 3 to 3, which classifyDirection answers with NONE.
    if (n < 5) {
        pointCount_ = 0;
        return;
    }
    // With 20 points q is 5: the whole is 0 to 19, the halves 0 to 10 and 10 to 19, the quarters 0
    // to 5, 5 to 10, 10 to 15 and 15 to 19. The last parts end at n - 1 to take in what the
    // division leaves over.
    const int q = n / 4;
    const int a1 = (int)settings.angle1, a2 = (int)settings.angle2, a3 = (int)settings.angle3;
    const int directions[] = {
        GestureGeometry::classifyDirection(points_, 0, n - 1, a1),
        GestureGeometry::classifyDirection(points_, 0, 2 * q, a2),
        GestureGeometry::classifyDirection(points_, 2 * q, n - 1, a2),
        GestureGeometry::classifyDirection(points_, 0, q, a3),
        GestureGeometry::classifyDirection(points_, q, 2 * q, a3),
        GestureGeometry::classifyDirection(points_, 2 * q, 3 * q, a3),
        GestureGeometry::classifyDirection(points_, 3 * q, n - 1, a3),
    };
    const int direction = directions[0];
    const bool same = std::all_of(std::begin(directions), std::end(directions),
                                  [direction](int d) { return d == direction; });
    // Seven slanting parts also agree, all on NONE, so agreement alone is not enough.
    if (same && direction >= 0 && direction <= 3) {
        reported_ = true;
        if (settings.threadPriority > 0) {
            // Saved before the change, for onPenUp or reset to put back.
            savedPriority_ = plat::currentThreadPriority();
            plat::setCurrentThreadPriority((int)std::min<uint32_t>(settings.threadPriority, INT_MAX));
        }
        plat::postMessage(record.target, messageOf(direction), GestureGeometry::pack(points_[0].x, points_[0].y),
                          (MWORD)(int32_t)GestureGeometry::pack(points_[n - 1].x, points_[n - 1].y));
    }
    // Clearing the count makes the decision final: later moves of this contact are not sampled,
    // whether a pan was posted or not.
    pointCount_ = 0;
}

// Stroke gestures.

bool GestureRecognizer::appendCodes(const int32_t* points, int count, std::u16string& joined) const
{
    char16_t codes[StrokeLibrary::kCodeCapacity] = {};
    if (!library_.strokes().recognize(points, count, codes))
        return false;
    // A text the library left unterminated ends with its buffer.
    codes[StrokeLibrary::kCodeCapacity - 1] = 0;
    std::u16string text(codes);
    // Adds only what still fits: with room for 5 units and 8 recognised, the first 5 go in. The
    // min keeps the unsigned subtraction from wrapping if joined is already longer than the limit.
    joined += text.substr(0, StrokeLibrary::kJoinedLimit - std::min<size_t>(joined.size(), StrokeLibrary::kJoinedLimit));
    return true;
}

int GestureRecognizer::recognizeOneStroke(const plat::InkStroke* stroke) const
{
    if (!stroke || stroke->points.empty())
        return CODE_NONE;
    std::vector<int32_t> points;
    appendPoints(*stroke, points);
    std::u16string joined;
    appendCodes(points.data(), (int)stroke->points.size(), joined);
    return library_.strokes().takeAction(joined.c_str());
}

// Leaves out the path between the ends, so a bent stroke is judged as the straight line from its
// first to its last point. onStroke uses this to give a shape a comparable direction.
int GestureRecognizer::recognizeEnds(const plat::InkStroke& stroke) const
{
    const GesturePoint a = firstPoint(stroke), b = lastPoint(stroke);
    const int32_t points[] = {a.x, a.y, b.x, b.y};
    std::u16string joined;
    appendCodes(points, 2, joined);
    return library_.strokes().takeAction(joined.c_str());
}

// Combined, the points of strokes first to last form one sequence and are recognised as a single
// stroke. Otherwise first and last do not choose strokes: each stroke in the ink is recognised
// alone and the code texts are joined. The code is returned whether or not it is posted.
int GestureRecognizer::recognizeStrokes(const GestureWindow& record, bool combined, int first, int last, bool post,
                                        GesturePoint* firstOut, GesturePoint* lastOut)
{
    const GestureSink* sink = record.sinkKey;
    const plat::InkOverlay* overlay = sink ? sink->overlay() : nullptr;
    if (!overlay || !plat::isWindow(sink->window()))
        return CODE_NONE;
    const int count = overlay->strokeCount();
    // One stroke without points makes the whole ink unusable here, since firstPoint and lastPoint
    // need a point.
    for (int i = 0; i < count; ++i)
        if (overlay->stroke(i)->points.empty())
            return CODE_NONE;
    plat::GdiRect target = {0, 0, 0, 0};
    plat::getWindowRect(record.target, target);

    std::u16string joined;
    uint32_t start = 0, end = 0;
    if (combined) {
        if (first < 0 || first > last || last >= count)
            return CODE_NONE;
        std::vector<int32_t> points;
        for (int i = first; i <= last; ++i)
            appendPoints(*overlay->stroke(i), points);
        const GesturePoint a = firstPoint(*overlay->stroke(first)), b = lastPoint(*overlay->stroke(last));
        // The ends are handed out before recognition, so the caller has them even when no code
        // comes of it.
        if (firstOut)
            *firstOut = a;
        if (lastOut)
            *lastOut = b;
        start = toTargetPoint(record, a.x, a.y, target);
        end = toTargetPoint(record, b.x, b.y, target);
        appendCodes(points.data(), (int)points.size() / 2, joined);
    } else {
        if (count == 0)
            return CODE_NONE;
        for (int i = 0; i < count; ++i) {
            std::vector<int32_t> points;
            appendPoints(*overlay->stroke(i), points);
            appendCodes(points.data(), (int)points.size() / 2, joined);
        }
        const GesturePoint a = firstPoint(*overlay->stroke(0)), b = lastPoint(*overlay->stroke(count - 1));
        start = toTargetPoint(record, a.x, a.y, target);
        end = toTargetPoint(record, b.x, b.y, target);
    }
    // Nothing recognised posts nothing; GESTURE_NONE goes out only when takeAction itself answers
    // CODE_NONE.
    if (joined.empty())
        return CODE_NONE;
    int code = library_.strokes().takeAction(joined.c_str());

    // Small strokes side by side are taps, never a gesture.
    const GestureSettings& settings = library_.settings();
    // Callers that do not combine pass 0 and 0, which makes one stroke and skips this test.
    if (last - first + 1 >= 2) {
        bool taps = true;
        for (int i = first + 1; i <= last && taps; ++i) {
            const plat::GdiRect box = overlay->stroke(i)->bounds();
            if (i == first + 1) {
                const plat::GdiRect before = overlay->stroke(first)->bounds();
                // The first two strokes are measured together: with a clickWidth1 of 20, widths 8
                // and 9 pass as 17, while 12 and 9 fail as 21. Each later stroke is held to
                // clickWidth2 alone.
                taps = (uint32_t)(box.width() + before.width()) <= settings.clickWidth1 &&
                       (uint32_t)(box.height() + before.height()) <= settings.clickWidth1;
            } else {
                taps = (uint32_t)box.width() <= settings.clickWidth2 && (uint32_t)box.height() <= settings.clickWidth2;
            }
        }
        // Leaves before the posting, so taps send no message even when post is set.
        if (taps)
            return code;
    }

    uint32_t wParam = start, lParam = end;
    if (code != CODE_TAP && code != 13 && code != CODE_NONE) {
        plat::GdiRect box = overlay->bounds();
        // Measures the whole ink, not just the strokes from first to last. Both sides must be
        // small: a long flat line keeps its code.
        if ((uint32_t)box.width() < settings.miniRectWidth && (uint32_t)box.height() < settings.miniRectHeight) {
            code = CODE_TAP;
            // The centre of the box: a left of 10 and a width of 20 give x 20.
            wParam = GestureGeometry::pack(box.left + box.width() / 2, box.top + box.height() / 2);
        } else if (code == 6 || code == 7) {
            // These two codes carry the corners of the box instead of the ends of the path, with
            // the upper left corner held at 0 or more.
            box.left = std::max(box.left, 0);
            box.top = std::max(box.top, 0);
            wParam = toTargetPoint(record, box.left, box.top, target);
            lParam = toTargetPoint(record, box.right, box.bottom, target);
        }
    }
    if (post)
        postGesture(record, code, wParam, lParam);
    return code;
}

// Points of the target's own window are packed as they are. Those of another window go through the
// screen: screen point (150,220) with a target at (100,200) becomes (50,20).
uint32_t GestureRecognizer::toTargetPoint(const GestureWindow& record, int x, int y, const plat::GdiRect& target) const
{
    if (record.window == record.target)
        return GestureGeometry::pack(x, y);
    plat::GdiPoint p = {x, y};
    plat::clientToScreen(record.window, p);
    return GestureGeometry::pack(p.x - target.left, p.y - target.top);
}

void GestureRecognizer::postGesture(const GestureWindow& record, int code, uint32_t wParam, uint32_t lParam) const
{
    const uint32_t message = messageOf(code);
    if (!message)
        return;
    if (code == CODE_NONE)
        wParam = lParam = 0;
    // Passing through int32_t carries the sign of the packed y into a wider MWORD.
    plat::postMessage(record.target, message, wParam, (MWORD)(int32_t)lParam);
}

void GestureRecognizer::onStroke(GestureSink* sink, const plat::InkStroke& stroke)
{
    // Must come first, as firstPoint and lastPoint are taken from this stroke further down.
    if (stroke.points.empty())
        return;
    const GestureSettings& settings = library_.settings();
    if (reported_) {
        // The contact was reported while the pen was down. The next gesture starts afresh in the emptied ink.
        library_.clearAllInk();
        firstStroke_ = 0;
        cancelled_ = false;
        reported_ = false;
        return;
    }
    // A cancelled gesture swallows strokes until a pause of timeContinuous; each one starts the
    // wait again.
    if (cancelled_) {
        startTimer(CONTINUOUS, settings.timeContinuous);
        return;
    }
    strokeSink_ = sink;
    int c = recognizeOneStroke(&stroke);
    killTimer(CONTINUOUS);
    const GestureWindow* record = library_.findRecord(sink);
    // The ink is taken to hold the new stroke already: it has index d - 1 and the one before it d
    // - 2.
    const int d = record ? record->sinkKey->overlay()->strokeCount() : 0;
    if (d > 1)
        killTimer(START_MOVE);
    if (!record) {
        startTimer(CONTINUOUS, settings.timeContinuous);
        return;
    }
    const plat::InkOverlay* overlay = sink->overlay();
    const int f = firstStroke_;
    GesturePoint previousFirst = {0, 0}, previousLast = {0, 0};
    int p = CODE_NONE;
    // Judges the gesture so far without the new stroke and without posting: with f 0 and d 3 it
    // covers strokes 0 and 1. A first stroke has nothing before it, and p stays CODE_NONE.
    if (f >= 0 && f <= d - 2)
        p = recognizeStrokes(*record, true, f, d - 2, false, &previousFirst, &previousLast);

    const GesturePoint strokeFirst = firstPoint(stroke), strokeLast = lastPoint(stroke);
    bool continues = true;
    if (isLineCode(c) && isLineCode(p)) {
        if (isOppositePair(c, p)) {
            // Back over its own way: the previous gesture stands, this stroke is dropped.
            recognizeStrokes(*record, true, f, d - 2, true, nullptr, nullptr);
            library_.clearAllInk();
            cancelled_ = true;
            firstStroke_ = 0;
            startTimer(CONTINUOUS, settings.timeContinuous);
            return;
        }
        // A line of the same code joins only if it starts further along the way and close to its
        // line. Lines of different codes that are not opposite, such as 0 and 2, stay together
        // here.
        if (c == p && !GestureGeometry::continuesGesture(c, previousLast, strokeFirst, strokeLast,
                                                         (int)settings.yDistance))
            continues = false;
    }
    if (continues && d >= 2) {
        // A shape before this stroke: judged again by the ends of both strokes alone.
        const plat::InkStroke* q = overlay->stroke(d - 2);
        if (q && !q->points.empty() && isShapeCode(recognizeOneStroke(q))) {
            const int p2 = recognizeEnds(*q);
            if (isShapeCode(c))
                c = recognizeEnds(stroke);
            // continuesGesture is false for codes that are not lines, so two strokes that agree on
            // such a code are split.
            if (p2 == c)
                continues = GestureGeometry::continuesGesture(c, lastPoint(*q), strokeFirst, strokeLast,
                                                              (int)settings.yDistance);
        }
    }
    if (!continues) {
        // Posts the earlier strokes as a finished gesture. Their ink stays, and moving
        // firstStroke_ to the new stroke keeps them out of the next one.
        recognizeStrokes(*record, true, f, d - 2, true, nullptr, nullptr);
        firstStroke_ = d - 1;
    }
    startTimer(CONTINUOUS, settings.timeContinuous);
}
