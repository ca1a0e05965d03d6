// Pen strokes on the client's window become gesture messages: pans, shapes, zooms, holds, and nothing for taps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GestureHostFixture.h"

using plat::GdiPoint;

namespace {

struct Expected {
    uint32_t message;
    uint32_t wParam;
    uint32_t lParam;
};

std::string describe(const std::vector<GestureMessage>& messages)
{
    std::string text;
    for (const GestureMessage& m : messages)
        text += std::to_string(m.message) + "(" + std::to_string(m.wParam & 0xFFFF) + "," +
                std::to_string(m.wParam >> 16) + " " + std::to_string(m.lParam & 0xFFFF) + "," +
                std::to_string(m.lParam >> 16) + ") ";
    return text;
}

void expectMessages(const std::vector<Expected>& expected, const std::vector<GestureMessage>& got,
                    const std::string& name)
{
    ASSERT_EQ(expected.size(), got.size()) << name << ": " << describe(got);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].message, got[i].message) << name << ": " << describe(got);
        EXPECT_EQ(expected[i].wParam, got[i].wParam) << name << ": " << describe(got);
        EXPECT_EQ(expected[i].lParam, got[i].lParam) << name << ": " << describe(got);
    }
}

// A path through corner points, in steps of at most step pixels along each leg.
std::vector<GdiPoint> path(const std::vector<GdiPoint>& corners, int step = 8)
{
    std::vector<GdiPoint> points = {corners.front()};
    for (size_t i = 1; i < corners.size(); ++i) {
        const GdiPoint a = corners[i - 1], b = corners[i];
        const int length = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        const int steps = std::max(1, (length + step - 1) / step);
        for (int k = 1; k <= steps; ++k)
            points.push_back({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps});
    }
    return points;
}

// The host window lies 20 pixels down the screen: a screen point (x, y) is (x, y - 20) in the window.
class GestureRecognitionTest : public GestureHostFixture {};

TEST_F(GestureRecognitionTest, StrokesArePostedAsTheirGestureOnceTheyEnd)
{
    struct Row {
        const char* name;
        std::vector<GdiPoint> stroke;
        std::vector<Expected> expected;
    };
    const Row rows[] = {
        {"right", path({{40, 100}, {112, 100}}), {{1787, packed(40, 80), packed(112, 80)}}},
        {"left", path({{200, 100}, {128, 100}}), {{1786, packed(200, 80), packed(128, 80)}}},
        {"up", path({{120, 250}, {120, 178}}), {{1784, packed(120, 230), packed(120, 158)}}},
        {"down", path({{120, 60}, {120, 132}}), {{1785, packed(120, 40), packed(120, 112)}}},
        {"down and right", path({{40, 60}, {94, 114}}, 6), {{1789, packed(40, 40), packed(94, 94)}}},
        {"up and left", path({{200, 250}, {146, 196}}, 6), {{1790, packed(200, 230), packed(146, 176)}}},
        {"up and right", path({{40, 250}, {94, 196}}, 6), {{1791, packed(40, 230), packed(94, 176)}}},
        {"down and left", path({{200, 60}, {146, 114}}, 6), {{1788, packed(200, 40), packed(146, 94)}}},
        // A loop drawn clockwise zooms in, anticlockwise out, on the box around it.
        {"zoom in", path({{80, 140}, {160, 140}, {160, 220}, {80, 220}, {80, 140}}),
         {{1794, packed(80, 120), packed(160, 200)}}},
        {"zoom out", path({{80, 140}, {80, 220}, {160, 220}, {160, 140}, {80, 140}}),
         {{1795, packed(80, 120), packed(160, 200)}}},
        {"bend drawn left to right", path({{40, 100}, {80, 180}, {120, 100}}),
         {{1792, packed(40, 80), packed(120, 80)}}},
        {"bend drawn the other way", path({{40, 180}, {80, 100}, {120, 180}}),
         {{1793, packed(40, 160), packed(120, 160)}}},
        {"too short", path({{100, 100}, {110, 100}}, 2), {}},
        {"tap", {{100, 100}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        received().clear();
        stroke(row.stroke);
        // Nothing before the stroke's gesture has had its time to go on.
        EXPECT_TRUE(received().empty()) << describe(received());
        wait(60);
        expectMessages(row.expected, received(), row.name);
        unload();
    }
}

TEST_F(GestureRecognitionTest, AStraightDragPansWhileThePenIsStillDown)
{
    struct Row {
        const char* name;
        int dx, dy;
        uint32_t message;
    };
    const Row rows[] = {
        {"down", 0, 4, 1785},
        {"up", 0, -4, 1784},
        {"left", -4, 0, 1786},
        {"right", 4, 0, 1787},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        received().clear();
        // 30 pen points from the middle of the window.
        const std::vector<GdiPoint> points = line(120, 170, row.dx, row.dy, 30);
        penDown(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            penMove(points[i].x, points[i].y);
        expectMessages({{row.message, packed(120, 150), packed(120 + 29 * row.dx, 150 + 29 * row.dy)}}, received(),
                       row.name);
        // The rest of the contact is ignored.
        penMove(points.back().x + row.dx, points.back().y + row.dy);
        penUp(points.back().x + row.dx, points.back().y + row.dy);
        wait(500);
        EXPECT_EQ(1u, received().size()) << describe(received());
        unload();
    }
}

TEST_F(GestureRecognitionTest, AShortDragThatCoveredTheDistanceIsTestedWhenTheStartMoveTimeEnds)
{
    struct Row {
        const char* name;
        int reach;
        std::vector<Expected> expected;
    };
    const Row rows[] = {
        {"30 pixels", 30, {{1785, packed(120, 80), packed(120, 110)}}},
        {"29 pixels", 29, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        received().clear();
        // 20 points straight down: 18 steps of 1 pixel, then a jump to the row's distance from the start.
        std::vector<GdiPoint> points = line(120, 100, 0, 1, 20);
        points.back() = {120, 100 + row.reach};
        penDown(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            penMove(points[i].x, points[i].y, 20);
        EXPECT_TRUE(received().empty()) << describe(received());
        // 700 ms after pen down, with the pen still down.
        plat::TestClock::advance(700 - 19 * 20);
        plat::pumpUntilIdle();
        expectMessages(row.expected, received(), row.name);
        unload();
    }
}

TEST_F(GestureRecognitionTest, ADragAtFortyFiveDegreesIsNoStartMovePan)
{
    start();
    const std::vector<GdiPoint> points = line(40, 60, 3, 3, 30);
    penDown(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        penMove(points[i].x, points[i].y);
    EXPECT_TRUE(received().empty()) << describe(received());
    penUp(points.back().x, points.back().y);
    wait(60);
    // Once lifted, it is a diagonal stroke.
    expectMessages({{1789, packed(40, 40), packed(127, 127)}}, received(), "diagonal");
}

TEST_F(GestureRecognitionTest, AStrokeThatContinuesTheLastOneJoinsItsGesture)
{
    start();
    stroke(path({{20, 100}, {92, 100}}));
    wait(20);
    // Starts right of the first one's end, 10 pixels lower.
    stroke(path({{100, 110}, {172, 110}}));
    wait(60);
    expectMessages({{1787, packed(20, 80), packed(172, 90)}}, received(), "joined");
}

TEST_F(GestureRecognitionTest, AShapeAfterAShapeJoinsItOnlyWhereItsEndsContinueTheFirstOnes)
{
    struct Row {
        const char* name;
        int secondStart;
        std::vector<Expected> expected;
    };
    // Two V shapes drawn left to right, each 80 pixels wide; the first ends at x 120.
    const Row rows[] = {
        {"the second starts right of the first's end", 130, {{1792, packed(40, 80), packed(210, 80)}}},
        {"the second starts left of it", 100,
         {{1792, packed(40, 80), packed(120, 80)}, {1792, packed(100, 80), packed(180, 80)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        received().clear();
        stroke(path({{40, 100}, {80, 180}, {120, 100}}));
        wait(20);
        const int x = row.secondStart;
        stroke(path({{x, 100}, {x + 40, 180}, {x + 80, 100}}));
        wait(60);
        expectMessages(row.expected, received(), row.name);
        unload();
    }
}

TEST_F(GestureRecognitionTest, AStrokeBackAlongTheLastOneReportsTheFirstAndIsDropped)
{
    start();
    stroke(path({{40, 100}, {112, 100}}));
    wait(20);
    stroke(path({{112, 100}, {40, 100}}));
    expectMessages({{1787, packed(40, 80), packed(112, 80)}}, received(), "right, then back");
    wait(200);
    EXPECT_EQ(1u, received().size()) << describe(received());
}

TEST_F(GestureRecognitionTest, AContactThrownAwayRightAfterAGestureLeavesTheNextGestureWhole)
{
    // Each row draws a stroke 72 pixels to the right, then a second stroke 20 ms later, then (20 ms later again) a
    // contact that comes within the continuous time and is thrown away: a drag that pans with the pen down, or a
    // third stroke.
    struct Row {
        const char* name;
        std::vector<GdiPoint> second;
        bool drag;
        std::vector<Expected> expected;
    };
    const Row rows[] = {
        // To the right again, but from left of the first one's end: a gesture of its own.
        {"a stroke that does not continue the last one, then a drag that pans with the pen down",
         {{20, 200}, {92, 200}},
         true,
         {{1787, packed(40, 80), packed(112, 80)}, {1785, packed(120, 130), packed(120, 246)}}},
        {"a stroke back along the last one, then a drag that pans with the pen down",
         {{112, 100}, {40, 100}},
         true,
         {{1787, packed(40, 80), packed(112, 80)}, {1785, packed(120, 130), packed(120, 246)}}},
        {"a stroke back along the last one, then another stroke",
         {{112, 100}, {40, 100}},
         false,
         {{1787, packed(40, 80), packed(112, 80)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        received().clear();
        stroke(path({{40, 100}, {112, 100}}));
        wait(20);
        stroke(path(row.second));
        wait(20);
        if (row.drag) {
            const std::vector<GdiPoint> points = line(120, 150, 0, 4, 30);
            penDown(points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i)
                penMove(points[i].x, points[i].y);
            penUp(points.back().x, points.back().y);
        } else {
            stroke(path({{40, 200}, {112, 200}}));
        }
        wait(500);
        // The next gesture, long after: reported as drawn, alone.
        stroke(path({{20, 100}, {92, 100}}));
        wait(60);
        std::vector<Expected> expected = row.expected;
        expected.push_back({1787, packed(20, 80), packed(92, 80)});
        expectMessages(expected, received(), row.name);
        unload();
    }
}

TEST_F(GestureRecognitionTest, SmallTapsSideBySideAreNoGesture)
{
    struct Row {
        const char* name;
        int width;
        std::vector<Expected> expected;
    };
    // Two taps 40 pixels apart: each as wide as the row says.
    const Row rows[] = {
        {"narrow taps", 4, {}},
        {"wider together than the limit", 10, {{1787, packed(100, 80), packed(150, 80)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        received().clear();
        stroke(path({{100, 100}, {100 + row.width, 100}}, 2));
        wait(20);
        stroke(path({{140, 100}, {140 + row.width, 100}}, 2));
        wait(60);
        expectMessages(row.expected, received(), row.name);
        unload();
    }
}

TEST_F(GestureRecognitionTest, HoldingThePenStillIsAHoldInModeOne)
{
    struct Row {
        const char* name;
        int mode;
        std::vector<Expected> held;
        // After the pen moved on and was lifted.
        std::vector<Expected> lifted;
    };
    const Row rows[] = {
        {"mode 1", 1, {{1864, 1, packed(103, 81)}}, {{1864, 1, packed(103, 81)}}},
        {"mode 0", 0, {}, {{1787, packed(100, 80), packed(200, 81)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.mode);
        received().clear();
        penDown(100, 100);
        penMove(102, 101);
        penMove(103, 101);
        // 400 ms after pen down.
        wait(380);
        expectMessages(row.held, received(), row.name);
        penMove(160, 101);
        penUp(200, 101);
        wait(500);
        expectMessages(row.lifted, received(), row.name);
        unload();
    }
}

TEST_F(GestureRecognitionTest, APauseWithThePenDownReportsWhatWasDrawnSoFar)
{
    start();
    const std::vector<GdiPoint> points = path({{40, 100}, {112, 100}});
    penDown(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        penMove(points[i].x, points[i].y);
    wait(390);
    EXPECT_TRUE(received().empty()) << describe(received());
    // 400 ms after the last move.
    wait(10);
    expectMessages({{1787, packed(40, 80), packed(112, 80)}}, received(), "paused");
    // The rest of the contact is ignored.
    penMove(112, 200);
    penUp(112, 200);
    wait(500);
    EXPECT_EQ(1u, received().size()) << describe(received());
}

TEST_F(GestureRecognitionTest, APauseReportedWhileThePenStaysDownPastTheStartMoveTimeIsTheOnlyReport)
{
    start();
    // 72 pixels to the right in 90 ms: fewer points than the start-move test waits for.
    const std::vector<GdiPoint> points = path({{40, 100}, {112, 100}});
    penDown(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        penMove(points[i].x, points[i].y);
    // The pause is reported 400 ms after the last move; the pen stays down until 1000 ms after pen down.
    wait(910);
    expectMessages({{1787, packed(40, 80), packed(112, 80)}}, received(), "paused");
    penUp(points.back().x, points.back().y);
    wait(500);
    EXPECT_EQ(1u, received().size()) << describe(received());
}

TEST_F(GestureRecognitionTest, AStrokeOnAChildWindowIsReportedInTheMainWindow)
{
    // A child at (30, 40) in the main window, 150 x 150.
    plat::WindowHandle child = plat::createWindow(u"GestureHost", u"", plat::WINDOW_VISIBLE | plat::WINDOW_CHILD, 30,
                                                  40, 150, 150, host, 0);
    ASSERT_NE(0u, child);
    start();
    // On the screen the child starts at (30, 60).
    stroke(path({{40, 100}, {112, 100}}));
    wait(60);
    ASSERT_EQ(1u, received().size()) << describe(received());
    EXPECT_EQ(host, received()[0].window);
    expectMessages({{1787, packed(40, 80), packed(112, 80)}}, received(), "child");
}

TEST_F(GestureRecognitionTest, AZoomBoxThatStartsLeftOfTheWindowStartsAtZero)
{
    start();
    // The loop starts 10 pixels left of the window, the pen held by the window's overlay.
    stroke(path({{10, 140}, {90, 140}, {90, 220}, {-10, 220}, {-10, 140}, {10, 140}}));
    wait(60);
    expectMessages({{1794, packed(0, 120), packed(90, 200)}}, received(), "left of the window");
}

}  // namespace
