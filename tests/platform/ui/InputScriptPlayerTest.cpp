// The input script's player on the test clock: what each step makes the windows receive, the waits, screenshots,
// and a script named by the environment played by the message loop itself.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Brush.h"
#include "platform/os/Clock.h"
#include "platform/ui/InputScriptPlayer.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "support/TempDir.h"

using namespace plat;

namespace {

struct Seen {
    WindowHandle window;
    uint32_t message;
    MUWORD wParam;
    MWORD lParam;
    uint64_t tick;
};

std::vector<Seen> seen;

// Records what the windows get; stylus, key, char, command and close messages only.
MWORD recordingProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    switch (m) {
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
    case MSG_RBUTTONDOWN:
    case MSG_RBUTTONUP:
    case MSG_MOUSEMOVE:
    case MSG_KEYDOWN:
    case MSG_KEYUP:
    case MSG_CHAR:
    case MSG_COMMAND:
    case MSG_CLOSE:
        seen.push_back({w, m, wp, lp, tickMillis()});
        return 0;
    default:
        return defaultWindowProc(w, m, wp, lp);
    }
}

int lowWord(MWORD v) { return (int16_t)(v & 0xFFFF); }
int highWord(MWORD v) { return (int16_t)((v >> 16) & 0xFFFF); }

class InputScriptPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowSystem();
        seen.clear();
        TestClock::set(1000000, 5000);
        Display::reset(DisplayConfig());
        WindowClass cls;
        cls.name = u"ScriptTarget";
        cls.proc = recordingProc;
        ASSERT_TRUE(registerWindowClass(cls));
        // A full-screen window with a child at (100, 200) to (300, 400), which has the focus.
        top = createWindow(u"ScriptTarget", u"top", WINDOW_VISIBLE, 0, 0, 480, 640, 0, 0);
        child = createWindow(u"ScriptTarget", u"child", WINDOW_CHILD | WINDOW_VISIBLE, 100, 200, 200, 200, top, 0);
        setActiveWindow(top);
        setFocus(child);
        pump();
        seen.clear();
        setenv("OSTREL_DEBUG_LOG", work.file("debug.txt").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("OSTREL_DEBUG_LOG");
        unsetenv("OSTREL_INPUT_SCRIPT");
        resetWindowSystem();
        TestClock::clear();
    }

    static void pump()
    {
        Message m;
        while (peekMessage(m, 0, PEEK_REMOVE)) {
            translateMessage(m);
            dispatchMessage(m);
        }
    }

    // Plays the script to its end, the clock moving to each tick the player asks for in slices of at most 100 ms as a
    // loop would see them; busy, when set, runs at every slice (a program at work). Answers the ticks the player asked
    // for.
    std::vector<uint64_t> play(const std::string& text, const std::function<void()>& busy = nullptr)
    {
        InputScript script;
        std::string error;
        EXPECT_TRUE(script.parse(text, error)) << error;
        InputScriptPlayer player(script.steps, work.path());
        std::vector<uint64_t> asked;
        for (int i = 0; i < 10000; ++i) {
            const uint64_t now = tickMillis();
            const uint64_t next = player.advance(now);
            pump();
            if (next == 0)
                break;
            EXPECT_GT(next, now);
            asked.push_back(next);
            while (tickMillis() < next) {
                TestClock::advance((int64_t)std::min<uint64_t>(100, next - tickMillis()));
                if (busy)
                    busy();
                pump();
            }
        }
        EXPECT_TRUE(player.done());
        return asked;
    }

    std::vector<uint32_t> messages() const
    {
        std::vector<uint32_t> out;
        for (const Seen& s : seen)
            out.push_back(s.message);
        return out;
    }

    TempDir work;
    WindowHandle top = 0;
    WindowHandle child = 0;
};

TEST_F(InputScriptPlayerTest, ATapPressesAndLiftsTheStylusOnTheWindowUnderIt)
{
    play("tap 150 260\ntap 20 30\n");
    ASSERT_EQ((std::vector<uint32_t>{MSG_LBUTTONDOWN, MSG_LBUTTONUP, MSG_LBUTTONDOWN, MSG_LBUTTONUP}), messages());
    // The child gets its own client coordinates; the stylus is held for a while.
    EXPECT_EQ(child, seen[0].window);
    EXPECT_EQ(50, lowWord(seen[0].lParam));
    EXPECT_EQ(60, highWord(seen[0].lParam));
    EXPECT_EQ(child, seen[1].window);
    EXPECT_GE(seen[1].tick - seen[0].tick, 50u);
    EXPECT_EQ(top, seen[2].window);
    EXPECT_EQ(20, lowWord(seen[2].lParam));
    EXPECT_EQ(30, highWord(seen[2].lParam));
}

// A right tap presses and lifts the right button in place, with no move between (a click, not a drag).
TEST_F(InputScriptPlayerTest, ARightTapClicksTheRightButtonWithoutMoving)
{
    play("rtap 150 260\n");
    ASSERT_EQ((std::vector<uint32_t>{MSG_RBUTTONDOWN, MSG_RBUTTONUP}), messages());
    for (const auto& m : seen) {
        EXPECT_EQ(child, m.window);
        EXPECT_EQ(50, lowWord(m.lParam));
        EXPECT_EQ(60, highWord(m.lParam));
    }
    EXPECT_GE(seen[1].tick - seen[0].tick, 50u);
}

TEST_F(InputScriptPlayerTest, DragsMoveWithTheirButtonHeldFromTheFirstPointToTheSecond)
{
    struct Case {
        const char* script;
        uint32_t down, up;
        MUWORD held;
    };
    const Case cases[] = {
        {"drag 310 10 470 610\n", MSG_LBUTTONDOWN, MSG_LBUTTONUP, MOUSE_LEFT},
        {"rdrag 310 10 470 610\n", MSG_RBUTTONDOWN, MSG_RBUTTONUP, MOUSE_RIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        seen.clear();
        play(c.script);
        ASSERT_GE(seen.size(), 4u);
        EXPECT_EQ(c.down, seen.front().message);
        EXPECT_EQ(c.up, seen.back().message);
        EXPECT_EQ(310, lowWord(seen.front().lParam));
        int lastX = 310, lastY = 10;
        for (size_t i = 1; i + 1 < seen.size(); ++i) {
            EXPECT_EQ(MSG_MOUSEMOVE, seen[i].message);
            EXPECT_TRUE(seen[i].wParam & c.held);
            // Forward along the line, in time.
            EXPECT_GT(lowWord(seen[i].lParam), lastX);
            EXPECT_GT(highWord(seen[i].lParam), lastY);
            EXPECT_GT(seen[i].tick, seen[i - 1].tick);
            lastX = lowWord(seen[i].lParam);
            lastY = highWord(seen[i].lParam);
        }
        EXPECT_EQ(470, lastX);
        EXPECT_EQ(610, lastY);
        EXPECT_EQ(470, lowWord(seen.back().lParam));
        EXPECT_EQ(610, highWord(seen.back().lParam));
    }
}

// A stroke presses at its first point, moves along each of its lines in turn, through every corner, and lifts at
// its last point: here a square loop drawn clockwise.
TEST_F(InputScriptPlayerTest, AStrokeMovesThroughEachOfItsPointsInTurn)
{
    play("stroke 150 250 250 250 250 350 150 350 150 250\n");
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(MSG_LBUTTONDOWN, seen.front().message);
    EXPECT_EQ(MSG_LBUTTONUP, seen.back().message);
    std::vector<std::pair<int, int>> path;
    for (const auto& m : seen) {
        if (m.message == MSG_MOUSEMOVE)
            EXPECT_TRUE(m.wParam & MOUSE_LEFT);
        path.emplace_back(lowWord(m.lParam), highWord(m.lParam));
    }
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].tick, seen[i - 1].tick);
    // The child's own points: the corners in order, each reached by moves along one side.
    const std::pair<int, int> corners[] = {{50, 50}, {150, 50}, {150, 150}, {50, 150}, {50, 50}};
    size_t next = 0;
    for (const auto& p : path)
        if (next < std::size(corners) && p == corners[next])
            ++next;
    EXPECT_EQ(std::size(corners), next);
    for (size_t i = 1; i < path.size(); ++i)
        EXPECT_TRUE(path[i].first == path[i - 1].first || path[i].second == path[i - 1].second)
            << "along a side at " << i;
    EXPECT_EQ(path.front(), path.back());
}

TEST_F(InputScriptPlayerTest, KeysGoToTheFocusAndSoftKeysAndClosingToTheProgramsWindow)
{
    play("key enter\nkey plus\nkey f1\nkey f2\nclose\n");
    ASSERT_EQ((std::vector<uint32_t>{MSG_KEYDOWN, MSG_CHAR, MSG_KEYUP, MSG_KEYDOWN, MSG_CHAR, MSG_KEYUP, MSG_COMMAND,
                                     MSG_COMMAND, MSG_CLOSE}),
              messages());
    EXPECT_EQ(child, seen[0].window);
    EXPECT_EQ((MUWORD)KEY_RETURN, seen[0].wParam);
    EXPECT_EQ((MUWORD)'+', seen[4].wParam);
    EXPECT_EQ(top, seen[6].window);
    EXPECT_EQ(101u, seen[6].wParam & 0xFFFF);
    EXPECT_EQ(102u, seen[7].wParam & 0xFFFF);
    EXPECT_EQ(top, seen[8].window);
}

TEST_F(InputScriptPlayerTest, TypedTextArrivesAsTheSameCharacters)
{
    const std::string text = "Main St. 5-b/A, (x) \"q\" 100% #1 a+b=c? ~_|{}[]<>:;'`\\@$^&*!";
    play("type " + text + "\n");
    std::string typed;
    for (const Seen& s : seen)
        if (s.message == MSG_CHAR) {
            EXPECT_EQ(child, s.window);
            typed += (char)s.wParam;
        }
    EXPECT_EQ(text, typed);
}

TEST_F(InputScriptPlayerTest, IdleWaitsForQuietAndGivesUpAtItsLimit)
{
    // After a tap nothing else happens: idle ends once the program has been quiet for the quiet time.
    uint64_t start = tickMillis();
    play("tap 20 30\nidle 5000\n");
    const uint64_t tapped = seen.back().tick;
    EXPECT_GE(tickMillis(), tapped + InputScriptPlayer::kQuietMs);
    EXPECT_LT(tickMillis(), tapped + 2 * InputScriptPlayer::kQuietMs);

    // A program that keeps painting is never quiet: idle ends at its limit and says so.
    start = tickMillis();
    play("idle 3000\n", [this] { invalidateRect(top, nullptr); });
    EXPECT_GE(tickMillis(), start + 3000);
    EXPECT_LT(tickMillis(), start + 3000 + InputScriptPlayer::kQuietMs);
    EXPECT_NE(std::string::npos, work.read("debug.txt").find("input script: line 1: still busy after 3000 ms"));

    // Its own periodic work through posted messages and timers leaves it quiet for a user.
    start = tickMillis();
    setTimer(top, 7, 50, nullptr);
    play("idle 3000\n", [this] { postMessage(top, MSG_APP + 1, 0, 0); });
    killTimer(top, 7);
    EXPECT_LT(tickMillis(), start + 2 * InputScriptPlayer::kQuietMs);

    // Drawing on the screen counts as work too.
    start = tickMillis();
    play("idle 2000\n", [] { Display::get().present(GdiRect{0, 0, 1, 1}); });
    EXPECT_GE(tickMillis(), start + 2000);
}

TEST_F(InputScriptPlayerTest, WaitTakesItsTimeWhateverHappens)
{
    const uint64_t start = tickMillis();
    play("wait 1234\n", [this] { postMessage(top, MSG_APP + 1, 0, 0); });
    EXPECT_EQ(start + 1234, tickMillis());
}

TEST_F(InputScriptPlayerTest, AwaitEndsWhenThePixelShowsItsColourOrAtItsLimit)
{
    // The screen turns the colour 50 ms in, one pixel at (7, 9); the other awaited pixel never does.
    std::unique_ptr<DeviceContext> dc(Display::get().createScreenContext());
    Brush orange(makeColorRef(0xF0, 0x80, 0x10));
    const uint64_t start = tickMillis();
    play("await 7 9 F08010 2000\nawait 8 9 F08010 300\nawait 479 639 000000 1\nawait 480 0 000000 1\n", [&] {
        if (tickMillis() >= start + 50)
            dc->fillRect(GdiRect{7, 9, 8, 10}, &orange);
    });
    const std::string log = work.read("debug.txt");
    EXPECT_NE(std::string::npos, log.find("input script: line 1: seen after ")) << log;
    EXPECT_NE(std::string::npos, log.find("input script: line 2: not seen within 300 ms")) << log;
    // A black corner is there at once; a point off the screen is never seen.
    EXPECT_NE(std::string::npos, log.find("input script: line 3: seen after ")) << log;
    EXPECT_NE(std::string::npos, log.find("input script: line 4: not seen within 1 ms")) << log;
    // The first one ended soon after the pixel changed, the second at its limit.
    EXPECT_GE(tickMillis(), start + 50 + 300);
    EXPECT_LT(tickMillis(), start + 50 + 300 + 100);
}

TEST_F(InputScriptPlayerTest, ShotsSaveTheScreenAtTheirPathsAndEachStepIsLogged)
{
    std::unique_ptr<DeviceContext> dc(Display::get().createScreenContext());
    Brush green(makeColorRef(0, 200, 0));
    dc->fillRect(GdiRect{0, 0, 480, 640}, &green);
    const std::string absolute = work.file("absolute.png");
    play("shot relative.png\nshot " + absolute + "\nshot " + work.file("missing/folder/x.png") + "\n");
    for (const std::string& path : {work.file("relative.png"), absolute}) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
        EXPECT_EQ(480u, image.width);
        EXPECT_EQ(640u, image.height);
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        EXPECT_EQ(200, rgb[(320 * 480 + 240) * 3 + 1]);
    }
    const std::string log = work.read("debug.txt");
    EXPECT_NE(std::string::npos, log.find("input script: line 1: shot relative.png\n"));
    EXPECT_NE(std::string::npos, log.find("input script: line 3: the screen could not be saved as " +
                                          work.file("missing/folder/x.png")));
    EXPECT_NE(std::string::npos, log.find("input script: done\n"));
}

TEST_F(InputScriptPlayerTest, TheLoopPlaysTheScriptTheEnvironmentNames)
{
    work.write("walk.txt", "tap 150 260\nkey f2\n");
    setenv("OSTREL_INPUT_SCRIPT", work.file("walk.txt").c_str(), 1);
    ASSERT_TRUE(InputScriptPlayer::startFromEnvironment());
    // The loop takes the input as it comes due; the test clock moves past the player's pauses whenever the queue is
    // empty, so that get always has something to answer.
    std::vector<uint32_t> got;
    for (int i = 0; i < 1000 && got.size() < 3; ++i) {
        Message m;
        if (peekMessage(m, 0, PEEK_KEEP) == 0)
            TestClock::advance(100);
        ASSERT_EQ(1, getMessage(m, 0));
        if (m.message == MSG_LBUTTONDOWN || m.message == MSG_LBUTTONUP || m.message == MSG_COMMAND)
            got.push_back(m.message);
        dispatchMessage(m);
    }
    EXPECT_EQ((std::vector<uint32_t>{MSG_LBUTTONDOWN, MSG_LBUTTONUP, MSG_COMMAND}), got);
}

TEST_F(InputScriptPlayerTest, AScriptThatCannotBePlayedEndsTheRunAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"a fault in a line", "tap 1 2\njump\n", ": line 2: no step is called \"jump\""},
        {"no such file", nullptr, ": cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetWindowSystem();
        const std::string path = work.file(std::string("script-") + (c.text ? "bad" : "missing") + ".txt");
        if (c.text)
            work.write("script-bad.txt", c.text);
        setenv("OSTREL_INPUT_SCRIPT", path.c_str(), 1);
        EXPECT_FALSE(InputScriptPlayer::startFromEnvironment());
        Message m;
        EXPECT_EQ(0, getMessage(m, 0));
        EXPECT_NE(std::string::npos, work.read("debug.txt").find("input script: " + path + c.said));
    }
}

TEST_F(InputScriptPlayerTest, WithoutTheVariableNothingPlays)
{
    unsetenv("OSTREL_INPUT_SCRIPT");
    EXPECT_FALSE(InputScriptPlayer::startFromEnvironment());
    EXPECT_EQ(0, pendingMessageCount());
    EXPECT_EQ("", work.read("debug.txt"));
}

} // namespace
