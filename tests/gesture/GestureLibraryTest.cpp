// The gesture library's entry points as a client calls them: initialisation, enabling, de-initialisation, direct
// recognition, the stroke library it binds by name and the tuning values it reads from the registry.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "GestureHostFixture.h"
#include "gesture/GestureSettings.h"
#include "platform/display/Display.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/os/Threads.h"

using plat::GdiPoint;

namespace {

class GestureLibraryTest : public GestureHostFixture {
protected:
    // A stroke to the right across 72 pixels of the window, 60 pixels down its client area.
    static void strokeRight(int x = 40, int length = 72)
    {
        stroke(line(x, 80, 8, 0, length / 8 + 1));
    }
    static int gestures() { return (int)received().size(); }
};

TEST_F(GestureLibraryTest, InitialisationRefusesAWrongFlagAMissingWindowAndASecondCall)
{
    load();
    EXPECT_EQ(1, init(host, 1, 0));
    EXPECT_EQ(1, init(host + 1000, 1, 1));
    // Nothing was attached by the refused calls.
    strokeRight();
    wait(60);
    EXPECT_EQ(0, gestures());

    ASSERT_EQ(0, init(host, 1, 1));
    EXPECT_EQ(1, init(host, 1, 1));
    enable(1);
    // The window is observed once: one stroke, one gesture.
    strokeRight();
    wait(60);
    EXPECT_EQ(1, gestures());
}

TEST_F(GestureLibraryTest, WithoutTheStrokeLibraryGesturesStayOff)
{
    load(nullptr);
    EXPECT_EQ(1, init(host, 1, 1));
    enable(1);
    strokeRight();
    wait(60);
    EXPECT_EQ(0, gestures());
    const int32_t points[] = {10, 10, 50, 10, 90, 10};
    EXPECT_EQ(-1, recognize(host, points, 3));
}

TEST_F(GestureLibraryTest, RecognitionOfPointsNeedsNoInitialisation)
{
    load();
    const int32_t right[] = {10, 10, 50, 10, 90, 10};
    const int32_t down[] = {10, 10, 10, 50, 10, 90};
    EXPECT_EQ(3, recognize(host, right, 3));
    EXPECT_EQ(1, recognize(host, down, 3));
    EXPECT_EQ(-1, recognize(host, right, 0));
    EXPECT_EQ(-1, recognize(host, nullptr, 3));
    EXPECT_EQ(-1, recognize(host + 1000, right, 3));
    // The same with the library initialised, which keeps the stroke library bound.
    ASSERT_EQ(0, init(host, 1, 1));
    EXPECT_EQ(3, recognize(host, right, 3));
}

TEST_F(GestureLibraryTest, DeinitialisationDetachesEveryWindowAndStopsItsTimers)
{
    plat::WindowHandle child = plat::createWindow(u"GestureHost", u"", plat::WINDOW_VISIBLE | plat::WINDOW_CHILD, 0,
                                                  150, 240, 150, host, 0);
    ASSERT_NE(0u, child);
    start();
    // A stroke ends on the child; its gesture would be reported after 50 ms.
    stroke(line(40, 200, 8, 0, 10));
    deinit();
    wait(200);
    EXPECT_EQ(0, gestures());
    // Neither window is observed any more.
    strokeRight();
    stroke(line(40, 200, 8, 0, 10));
    wait(200);
    EXPECT_EQ(0, gestures());

    // A new initialisation observes the tree again.
    ASSERT_EQ(0, init(host, 1, 1));
    stroke(line(40, 200, 8, 0, 10));
    wait(60);
    ASSERT_EQ(1, gestures());
    EXPECT_EQ(1787u, received()[0].message);
    EXPECT_EQ(packed(40, 180), received()[0].wParam);
}

TEST_F(GestureLibraryTest, DisablingRemovesTheOverlaysAndEnablingBringsThemBackEmpty)
{
    start();
    enable(0);
    strokeRight();
    wait(60);
    EXPECT_EQ(0, gestures());
    enable(1);
    strokeRight();
    wait(60);
    ASSERT_EQ(1, gestures());
    // The new ink held only the last stroke.
    EXPECT_EQ(packed(40, 60), received()[0].wParam);
}

TEST_F(GestureLibraryTest, CodeTextsAreCutToTheirLimitWhateverTheStrokeLibraryWrites)
{
    // Every code text fills the buffer without a terminator; the action sees at most 259 codes.
    load(OSTREL_LONG_CODE_STROKE_LIBRARY);
    ASSERT_EQ(0, init(host, 1, 1));
    // One stroke, recognised on its own and then as the gesture.
    strokeRight();
    wait(60);
    ASSERT_EQ(1, gestures());
    EXPECT_EQ(1787u, received()[0].message);
    // Two strokes joined after a pause with the pen down.
    received().clear();
    strokeRight(40, 72);
    wait(20);
    const std::vector<GdiPoint> points = line(40, 120, 8, 0, 10);
    penDown(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        penMove(points[i].x, points[i].y);
    wait(400);
    ASSERT_EQ(1, gestures());
    EXPECT_EQ(1787u, received()[0].message);
    // Direct recognition hands the buffer on as it is, ended at its last unit: 267 codes, too many for this action.
    const int32_t direct[] = {10, 10, 90, 10};
    EXPECT_EQ(-1, recognize(host, direct, 2));
}

TEST_F(GestureLibraryTest, DisablingWithTimersPendingLeavesThemNothingToReport)
{
    start();
    // A stroke ends (its report due in 50 ms) and the pen goes down again (hold and start-move tests pending).
    strokeRight();
    penDown(120, 200);
    penMove(121, 200);
    enable(0);
    wait(1000);
    EXPECT_EQ(0, gestures());
    penUp(121, 200);
    wait(100);
    EXPECT_EQ(0, gestures());
}

TEST_F(GestureLibraryTest, EveryChildOfAWindowWithManyChildrenIsObserved)
{
    // A row of 17 children across the top of the window, the last one at x 224.
    for (int i = 0; i < 17; ++i)
        ASSERT_NE(0u, plat::createWindow(u"GestureHost", u"", plat::WINDOW_VISIBLE | plat::WINDOW_CHILD, i * 14, 0,
                                         i == 16 ? 16 : 14, 100, host, 0));
    start();
    // Down the last child.
    stroke(line(226, 30, 0, 8, 10));
    wait(60);
    ASSERT_EQ(1, gestures());
    EXPECT_EQ(1785u, received()[0].message);
    EXPECT_EQ(host, received()[0].window);
    EXPECT_EQ(packed(226, 10), received()[0].wParam);
}

TEST_F(GestureLibraryTest, AWindowMadeAfterInitialisationIsNotObserved)
{
    start();
    // A dialog over the lower half of the screen.
    plat::WindowHandle dialog = plat::createWindow(u"GestureHost", u"", plat::WINDOW_VISIBLE | plat::WINDOW_POPUP, 0,
                                                   170, 240, 150, 0, 0);
    ASSERT_NE(0u, dialog);
    stroke(line(40, 200, 8, 0, 10));
    wait(60);
    EXPECT_EQ(0, gestures());
}

TEST_F(GestureLibraryTest, TheVersionIsWrittenWithTheBuildNumber)
{
    start();
    const std::string registry = root.read("registry.txt");
    EXPECT_TRUE(std::regex_search(registry, std::regex("DravikGesture\tVersion\t1\t1\\.00\\.[0-9]+\n"))) << registry;

    EXPECT_EQ(29695, GestureSettings::buildNumber(24, 11, 2007, 13));
    EXPECT_EQ("1.00.29695", GestureSettings::versionText(29695));
    // Years before 2000 count as 2000.
    EXPECT_EQ(GestureSettings::buildNumber(1, 0, 2000, 0), GestureSettings::buildNumber(1, 0, 1999, 0));
}

TEST_F(GestureLibraryTest, TuningValuesInTheRegistryChangeTheThresholds)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> values;
        std::function<void()> act;
        // Messages seen as soon as the row's pen input is in (a drag's pen still down), and in all once the pen
        // has been lifted and the timers have run.
        int atOnce;
        int atEnd;
    };
    const auto shortStroke = [] { stroke(line(100, 80, 2, 0, 6)); };
    const auto stroke72 = [] { strokeRight(40, 72); };
    const auto stroke120 = [] { strokeRight(40, 120); };
    const auto drag10 = [] {
        const std::vector<GdiPoint> points = line(120, 100, 0, 4, 10);
        penDown(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            penMove(points[i].x, points[i].y);
    };
    const auto twoRights = [] {
        strokeRight(20, 72);
        wait(20);
        stroke(line(100, 90, 8, 0, 10));
    };
    const auto twoTaps = [] {
        stroke(line(100, 80, 2, 0, 6));
        wait(20);
        stroke(line(140, 80, 2, 0, 6));
    };
    // Each of these leaves the pen down at (120, 136), where the table lifts it.
    const auto slantDrag = [] {
        // 30 points heading down, 18° off the vertical.
        const std::vector<GdiPoint> points = line(91, 49, 1, 3, 30);
        penDown(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            penMove(points[i].x, points[i].y);
    };
    const auto dragAndPause = [] {
        const std::vector<GdiPoint> points = line(48, 136, 8, 0, 10);
        penDown(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            penMove(points[i].x, points[i].y);
        wait(100);
    };
    const auto holdBriefly = [] {
        penDown(120, 136);
        wait(100);
    };
    const Row rows[] = {
        {"a 10-pixel stroke is a tap", {}, shortStroke, 0, 0},
        {"a smaller tap rectangle", {{"MiniRectWidth", 5}, {"MiniRectHeight", 5}}, shortStroke, 0, 1},
        {"a tap rectangle of 500 is used as 100 (72 pixels)",
         {{"MiniRectWidth", 500}, {"MiniRectHeight", 500}}, stroke72, 0, 0},
        {"a tap rectangle of 500 is used as 100 (120 pixels)",
         {{"MiniRectWidth", 500}, {"MiniRectHeight", 500}}, stroke120, 0, 1},
        {"a zero tap rectangle is refused", {{"MiniRectWidth", 0}, {"MiniRectHeight", 0}}, shortStroke, 0, 0},
        {"a drag of 10 points waits for 30", {}, drag10, 0, 1},
        {"fewer points for the start-move test", {{"PointsStartMove", 10}}, drag10, 1, 1},
        {"no points for the start-move test is refused", {{"PointsStartMove", 0}}, drag10, 0, 1},
        {"201 points for the start-move test is refused", {{"PointsStartMove", 201}}, drag10, 0, 1},
        {"a second stroke close by joins the first", {}, twoRights, 0, 1},
        {"a narrow sideways tolerance keeps them apart", {{"YDistance", 5}}, twoRights, 1, 2},
        {"two taps wider together than the click width", {}, twoTaps, 0, 1},
        {"a wider click width", {{"ClickWidth1", 25}}, twoTaps, 0, 0},
        {"a slanting drag is no pan", {}, slantDrag, 0, 1},
        {"a wider whole-path angle", {{"Angle1", 25}}, slantDrag, 1, 1},
        {"a whole-path angle of 46 is refused", {{"Angle1", 46}}, slantDrag, 0, 1},
        {"a short pause is no stop", {}, dragAndPause, 0, 1},
        {"a shorter stop time", {{"TimeStopHold", 100}}, dragAndPause, 1, 1},
        {"a short hold is none", {}, holdBriefly, 0, 0},
        {"a shorter hold time", {{"TimePanningHold", 100}}, holdBriefly, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings.clear();
        root.write("registry.txt", "");
        for (const auto& value : row.values)
            storeSetting(value.first, value.second);
        start();
        received().clear();
        row.act();
        EXPECT_EQ(row.atOnce, gestures());
        penUp(120, 136);
        wait(500);
        EXPECT_EQ(row.atEnd, gestures());
        unload();
    }
}

TEST_F(GestureLibraryTest, TheTraceLineValueShowsThePensTrace)
{
    struct Row {
        const char* name;
        uint32_t value;
        plat::ColorRef expected;
    };
    const Row rows[] = {{"1 shows it", 1, 0x000000}, {"2 leaves it off", 2, 0xFFFFFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings.clear();
        storeSetting("TraceLine", row.value);
        plat::Display::reset(plat::DisplayConfig{240, 320, 24, 96});
        plat::DeviceContext* context = plat::getWindowContext(host);
        ASSERT_NE(nullptr, context);
        plat::Brush white(0xFFFFFF);
        context->fillRect({0, 0, 240, 300}, &white);
        plat::releaseWindowContext(host, context);
        start();
        strokeRight();
        plat::Bitmap& screen = plat::Display::get().framebuffer();
        EXPECT_EQ(row.expected, screen.toColorRef(screen.rawPixel(60, 80)));
        unload();
    }
}

TEST_F(GestureLibraryTest, TheContinuousTimeDelaysTheReport)
{
    struct Row {
        const char* name;
        uint32_t time;
    };
    const Row rows[] = {{"50 ms", 50}, {"200 ms", 200}, {"0 ms", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings.clear();
        storeSetting("TimeContinuous", row.time);
        start();
        received().clear();
        strokeRight();
        // A timer fires at the earliest 1 ms after it is set.
        wait(std::max<int>(row.time, 1) - 1);
        EXPECT_EQ(0, gestures());
        plat::TestClock::advance(1);
        plat::pumpUntilIdle();
        EXPECT_EQ(1, gestures());
        unload();
    }
}

TEST_F(GestureLibraryTest, AStartMovePanRaisesTheThreadPriorityUntilThePenIsLifted)
{
    storeSetting("ThreadPriority", 1);
    start();
    const int before = plat::currentThreadPriority();
    const std::vector<GdiPoint> points = line(120, 40, 0, 4, 30);
    penDown(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        penMove(points[i].x, points[i].y);
    ASSERT_EQ(1, gestures());
    EXPECT_EQ(1, plat::currentThreadPriority());
    penUp(points.back().x, points.back().y);
    EXPECT_EQ(before, plat::currentThreadPriority());
}

}  // namespace
