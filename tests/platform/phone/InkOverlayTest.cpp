// The ink overlay: strokes collected from a window's stylus messages as a user's would arrive, and the pen events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/os/Clock.h"
#include "platform/phone/InkOverlay.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

using namespace plat;

namespace {

// Writes the events as one text: "d10,20 m12,20 u s3" (s: the stroke's point count).
class RecordingSink : public InkEventSink {
public:
    // All four entries end with a blank, so the expected texts end with one too.
    void onPenDown(int x, int y) override { log += "d" + std::to_string(x) + "," + std::to_string(y) + " "; }
    void onPenMove(int x, int y) override { log += "m" + std::to_string(x) + "," + std::to_string(y) + " "; }
    void onPenUp() override { log += "u "; }
    void onStroke(const InkStroke& stroke) override { log += "s" + std::to_string(stroke.points.size()) + " "; }

    std::string log;
};

// Counts the mouse messages that reach the window's own procedure, to show that the overlay
// watches them without taking them away. A plain function counts, hence a global, which SetUp sets
// back to 0.
int windowMessages = 0;
MWORD countingProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    if (m >= MSG_MOUSEFIRST && m <= MSG_MOUSELAST)
        ++windowMessages;
    return defaultWindowProc(w, m, wp, lp);
}

// One overlay on a shown window, with a recording sink and a clock that the test moves.
// injectStylus takes screen coordinates, pumpUntilIdle delivers them, and the overlay reports in
// window coordinates, 100 less in x and 50 less in y. Clock and window system are global and are
// therefore put back after each test.
class InkOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowSystem();
        // Times of ink points start from the second value: the first point of a stroke drawn right
        // away has time 1000.
        TestClock::set(0, 1000);
        windowMessages = 0;
        WindowClass cls;
        cls.name = u"InkHost";
        cls.proc = countingProc;
        ASSERT_TRUE(registerWindowClass(cls));
        // A shown window at (100, 50) of 200 x 100 screen pixels.
        window = createWindow(u"InkHost", u"", WINDOW_VISIBLE, 100, 50, 200, 100, 0, 0);
        ASSERT_NE(0u, window);
        ASSERT_TRUE(overlay.attach(window));
        overlay.setSink(&sink);
        overlay.setEnabled(true);
    }
    void TearDown() override
    {
        // Detached while the window system still knows the window. The overlay itself is destroyed
        // only after TearDown, when the windows are gone.
        overlay.attach(0);
        resetWindowSystem();
        TestClock::clear();
    }
    // A stroke through screen points, 10 ms apart.
    void drawStroke(const std::vector<GdiPoint>& points)
    {
        injectStylus(InputEvent::STYLUS_DOWN, points.front().x, points.front().y);
        // Delivered before the clock moves on, so the point gets this moment's time, whether it is
        // read on injecting or on delivery.
        pumpUntilIdle();
        for (size_t i = 1; i < points.size(); ++i) {
            TestClock::advance(10);
            injectStylus(InputEvent::STYLUS_MOVE, points[i].x, points[i].y);
            pumpUntilIdle();
        }
        TestClock::advance(10);
        // The pen is lifted where the last point was, and lifting adds no point: three points give
        // "s3", not "s4".
        injectStylus(InputEvent::STYLUS_UP, points.back().x, points.back().y);
        pumpUntilIdle();
    }

    WindowHandle window = 0;
    InkOverlay overlay;
    RecordingSink sink;
};

TEST_F(InkOverlayTest, AStrokeIsCollectedInWindowPixelsWithItsTimes)
{
    drawStroke({{110, 60}, {120, 62}, {140, 65}});
    // Screen (110, 60) less the window's corner (100, 50) is 10,10; likewise (120, 62) gives 20,12
    // and (140, 65) gives 40,15.
    EXPECT_EQ("d10,10 m20,12 m40,15 u s3 ", sink.log);
    ASSERT_EQ(1, overlay.strokeCount());
    const InkStroke* stroke = overlay.stroke(0);
    ASSERT_NE(nullptr, stroke);
    ASSERT_EQ(3u, stroke->points.size());
    EXPECT_EQ(40, stroke->points[2].x);
    EXPECT_EQ(15, stroke->points[2].y);
    EXPECT_EQ(1000u, stroke->points[0].time);
    // Two steps of 10 ms after the start at 1000.
    EXPECT_EQ(1020u, stroke->points[2].time);
    GdiRect box = overlay.bounds();
    EXPECT_EQ(10, box.left);
    EXPECT_EQ(10, box.top);
    // Right and bottom are the greatest coordinates of a point itself, not one past them as in a
    // rectangle to fill.
    EXPECT_EQ(40, box.right);
    EXPECT_EQ(15, box.bottom);
    // The window itself still gets its stylus messages.
    EXPECT_GT(windowMessages, 0);
}

TEST_F(InkOverlayTest, TheStrokeUnderWayIsTheInksLastWhileThePenIsDown)
{
    injectStylus(InputEvent::STYLUS_DOWN, 110, 60);
    injectStylus(InputEvent::STYLUS_MOVE, 130, 70);
    pumpUntilIdle();
    // Counted before the pen is lifted, with the points of the down and of the one move.
    ASSERT_EQ(1, overlay.strokeCount());
    EXPECT_EQ(2u, overlay.stroke(0)->points.size());
    EXPECT_EQ(30, overlay.bounds().right);
    // Cleared meanwhile, the ink takes the stroke on.
    overlay.clearInk();
    injectStylus(InputEvent::STYLUS_UP, 130, 70);
    pumpUntilIdle();
    ASSERT_EQ(1, overlay.strokeCount());
    // Both points are back, although they were collected before the clearing: the stroke is kept
    // whole and not begun anew.
    EXPECT_EQ(2u, overlay.stroke(0)->points.size());
}

TEST_F(InkOverlayTest, AStrokeGoesOnOutsideTheWindowUntilThePenIsLifted)
{
    // Pen up 20 pixels right of the window: the overlay held the stylus for its window.
    drawStroke({{290, 60}, {310, 60}, {320, 60}});
    // The window ends at screen x 300. The points at 310 and 320 are outside and still come in
    // window coordinates, 210 and 220, beyond the width of 200.
    EXPECT_EQ("d190,10 m210,10 m220,10 u s3 ", sink.log);
    // Given back when the pen is lifted; a capture still held would draw later stylus messages to
    // this window.
    EXPECT_EQ(0u, getCapture());
}

TEST_F(InkOverlayTest, StrokesGatherInTheInkUntilItIsCleared)
{
    drawStroke({{110, 60}, {115, 60}});
    drawStroke({{150, 90}, {150, 95}});
    EXPECT_EQ(2, overlay.strokeCount());
    // The box spans both strokes; its right edge, 150 less 100, comes from the second one.
    EXPECT_EQ(50, overlay.bounds().right);
    overlay.clearInk();
    EXPECT_EQ(0, overlay.strokeCount());
    EXPECT_EQ(nullptr, overlay.stroke(0));
    EXPECT_TRUE(overlay.bounds().isEmpty());
}

TEST_F(InkOverlayTest, ADisabledOrDetachedOverlayReportsNothing)
{
    overlay.setEnabled(false);
    drawStroke({{110, 60}, {120, 60}});
    EXPECT_EQ("", sink.log);
    EXPECT_EQ(0, overlay.strokeCount());

    overlay.setEnabled(true);
    // Attaching to 0 detaches and counts as a success. The overlay stays enabled, so the silence
    // that follows is due to the missing window alone.
    ASSERT_TRUE(overlay.attach(0));
    drawStroke({{110, 60}, {120, 60}});
    EXPECT_EQ("", sink.log);

    // A destroyed window takes its overlay's watch with it.
    ASSERT_TRUE(overlay.attach(window));
    // From here the handle is dead, and attaching to it again is refused at the end.
    ASSERT_TRUE(destroyWindow(window));
    drawStroke({{110, 60}, {120, 60}});
    EXPECT_EQ("", sink.log);
    EXPECT_FALSE(overlay.attach(window));
}

TEST_F(InkOverlayTest, OnlyAVisibleTraceIsDrawnOnTheWindow)
{
    struct Row {
        const char* name;
        int operation;
        ColorRef expected;
    };
    const Row rows[] = {
        {"visible", InkOverlay::TRACE_VISIBLE, 0x000000},
        {"none", InkOverlay::TRACE_NONE, 0xFFFFFF},
    };
    for (const Row& row : rows) {
        Display::reset(DisplayConfig{320, 240, 24, 96});
        DeviceContext* context = getWindowContext(window);
        ASSERT_NE(nullptr, context);
        Brush white(0xFFFFFF);
        // The whole 200 x 100 of the window is painted white first, so a black pixel is the trace
        // and an untouched one reads white.
        context->fillRect({0, 0, 200, 100}, &white);
        releaseWindowContext(window, context);
        overlay.setDrawingOperation(row.operation);
        drawStroke({{110, 60}, {125, 60}, {140, 60}});
        Bitmap& screen = Display::get().framebuffer();
        // These are screen pixels again. 118 lies between the points at 110 and 125, and 132
        // between 125 and 140, so the lines joining the points are checked and not just the
        // points.
        EXPECT_EQ(row.expected, screen.toColorRef(screen.rawPixel(118, 60))) << row.name;
        EXPECT_EQ(row.expected, screen.toColorRef(screen.rawPixel(132, 60))) << row.name;
    }
}

TEST_F(InkOverlayTest, AMoveWithoutThePenDownIsNoInk)
{
    injectStylus(InputEvent::STYLUS_MOVE, 120, 60);
    // No pen down came before, so the move must neither reach the sink nor begin a stroke.
    pumpUntilIdle();
    EXPECT_EQ("", sink.log);
    EXPECT_EQ(0, overlay.strokeCount());
}

}  // namespace
