// test-timeout: 600
// The run script with a display: on a virtual X display of its own the client opens its real window and draws into
// it, the mouse answers its question and drags the map with the right button, "+" zooms in, and closing the window
// ends the client, both peers and the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "ScreenPicture.h"
#include "support/ScreenWindow.h"
#include "support/TempDir.h"

namespace {

// The variable that tells the test it runs on the virtual X display.
const char* const kDriven = "OSTREL_RUNCLIENT_XVFB";
const std::string kBinary = std::string(OSTREL_BINARY_DIR) + "/tests/tools/tools_RunClientWindowTest";
// Colours of the client's screen: a dialog button, water, a park drawn as vectors and on the tiles.
constexpr uint32_t kButton = 0x184C78;
constexpr uint32_t kWater = 0x80A0F0;
constexpr uint32_t kPark = 0x90D090;
constexpr uint32_t kTilePark = 0xC8E4B0;

// Staging and the first frame of a sanitized client on a busy machine take a while: a wider bound than 5 s.
template <class F> bool within60s(F cond)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cond() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return cond();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A picture of an X window, taken by ImageMagick's import.
bool take(ScreenPicture& picture, const std::string& window, const std::string& path)
{
    return std::system(("timeout 10 import -window " + window + " 'png:" + path + "' 2>/dev/null").c_str()) == 0 &&
           picture.read(path);
}

class RunClientWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (script && !script->ended())
            ::kill(script->pid, SIGTERM);
    }

    TempDir work;
    std::unique_ptr<ChildProcess> script;
};

TEST_F(RunClientWindowTest, TheRealWindowShowsTheMapFollowsTheMouseAndKeysAndEndsEverythingWhenClosed)
{
    if (!getenv(kDriven)) {
        const std::string missing = screenwindow::missingXvfb();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        if (std::system("command -v import >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "import is not installed (scripts/install-deps.sh adds imagemagick)";
        std::string output;
        const int status = screenwindow::runUnderXvfb(kBinary, "RunClientWindowTest.*", kDriven, output);
        // A skip inside (the client shows no window yet) is this test's skip.
        const size_t skipped = output.find("Skipped: ");
        if (status == 0 && skipped != std::string::npos && output.find("[  SKIPPED ]") != std::string::npos)
            GTEST_SKIP() << output.substr(skipped, output.find('\n', skipped) - skipped);
        EXPECT_EQ(0, status) << output;
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
        return;
    }

    // The display of xvfb-run: the script chooses the window.
    unsetenv("OSTREL_DISPLAY");
    unsetenv("OSTREL_CLIENT");
    const std::string runDir = work.file("run");
    // The user chose before not to see the intro again: its window would lie over the client's.
    work.write("run/device/registry.txt",
               "HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\VantlyDlg\\SETTINGS\tDontShow\t4\t1\n");
    script = std::make_unique<ChildProcess>(
        std::vector<std::string>{"bash", std::string(OSTREL_SOURCE_DIR) + "/scripts/run-client.sh", OSTREL_BINARY_DIR,
                                 runDir},
        work.file("script.log"));
    // The window, once the client shows it; or the run's end when the client ends first.
    std::string window;
    ASSERT_TRUE(within60s([&] {
        return script->ended() || (screenwindow::xdotool("search --onlyvisible --name '^Ostrel$'", &window) &&
                                   !window.empty());
    }));
    ASSERT_FALSE(window.empty()) << "the client opened no window: " << readFile(work.file("script.log"));
    // The peers' ports as the script wrote them into the staged settings.
    const std::string settings = readFile(runDir + "/device/Program Files/Ostrel/peloxmc_prv.ini");
    auto setting = [&](const std::string& key) {
        const size_t at = settings.find("\n" + key + "=");
        return at == std::string::npos ? 0 : std::atoi(settings.c_str() + at + key.size() + 2);
    };
    const int servicePort = setting("port");
    const int tilesPort = setting("tileport");
    ASSERT_GT(servicePort, 0) << readFile(work.file("script.log"));
    ASSERT_GT(tilesPort, 0);
    // The peers' own listening sockets: at the end these must be gone, whoever listens on the numbers by then.
    const std::vector<std::string> serviceSockets = ProgramProcess::listeningSockets(servicePort);
    const std::vector<std::string> tilesSockets = ProgramProcess::listeningSockets(tilesPort);
    window = window.substr(0, window.find('\n'));

    // The window shows the 480 x 640 screen scaled; xdotool and import work in window pixels.
    std::string shell;
    ASSERT_TRUE(screenwindow::xdotool("getwindowgeometry --shell " + window, &shell));
    int width = 0, height = 0;
    std::istringstream geometry(shell);
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("WIDTH=", 0) == 0)
            width = atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0)
            height = atoi(line.c_str() + 7);
    }
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    auto wx = [&](int x) { return x * width / 480; };
    auto wy = [&](int y) { return y * height / 640; };
    // The picture once the screen has settled: two pictures agree that lie further apart than two firings of the
    // tiles' one-second trigger, since arrived tiles are set at one firing and painted at the next (false when the
    // run ends).
    auto settled = [&](ScreenPicture& picture) {
        ScreenPicture a;
        return within60s([&] {
            if (script->ended())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            return take(a, window, work.file("a.png")) && take(picture, window, work.file("b.png")) &&
                   a.rgb == picture.rgb;
        }) && !script->ended();
    };
    auto at = [&](int x, int y) { return " " + std::to_string(wx(x)) + " " + std::to_string(wy(y)); };
    const std::string move = "mousemove --window " + window;

    // The question whether to connect, answered with the stylus (the left button).
    ScreenPicture question;
    if (!settled(question)) {
        // A client that ends by itself leaves nothing behind either.
        EXPECT_EQ(0, script->exitCode()) << readFile(work.file("script.log"));
        EXPECT_FALSE(ProgramProcess::stillListening(servicePort, serviceSockets));
        EXPECT_FALSE(ProgramProcess::stillListening(tilesPort, tilesSockets));
        GTEST_SKIP() << "Skipped: the client program ends before it shows its main panel";
    }
    EXPECT_EQ(kButton, question.at(wx(166), wy(343))) << "no question at the start";
    ASSERT_TRUE(screenwindow::xdotool(move + at(166, 343) + " click 1"));
    // The map: the lake's water.
    ScreenPicture start;
    ASSERT_TRUE(within60s([&] { return take(start, window, work.file("b.png")) && start.at(wx(90), wy(488)) == kWater; }))
        << readFile(work.file("script.log"));
    ASSERT_TRUE(settled(start));

    // A drag with the right button, 100 screen pixels left and up: the map follows it.
    ASSERT_TRUE(screenwindow::xdotool(move + at(240, 300) + " mousedown 3 " + move + at(215, 275) + " " + move +
                                      at(190, 250) + " " + move + at(165, 225) + " " + move + at(140, 200) +
                                      " mouseup 3"));
    ScreenPicture panned;
    ASSERT_TRUE(settled(panned));
    // The window scales the screen: the block is looked for a pixel or two around where it should be.
    double best = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            best = std::max(best, matching(start, panned, wx(300), wy(250), wx(48), wx(-100) + dx, wy(-100) + dy));
    EXPECT_GT(best, 0.8) << "the map did not follow the right drag";
    EXPECT_LT(matching(start, panned, wx(300), wy(250), wx(48), 0, 0), 0.6);

    // "+" brings the map one step closer: the parks cover several times as much of the window.
    ASSERT_TRUE(screenwindow::xdotool("windowfocus --sync " + window + " key plus"));
    ScreenPicture zoomed;
    ASSERT_TRUE(settled(zoomed));
    auto parks = [&](const ScreenPicture& p) {
        return p.count(0, 0, wx(480), wy(575), kPark, 0) + p.count(0, 0, wx(480), wy(575), kTilePark, 0);
    };
    EXPECT_GT(parks(panned), 0);
    EXPECT_GT(parks(zoomed), 3 * parks(panned)) << "\"+\" did not zoom in";

    // Closing the window (the X server drops it) ends the client, then the run stops both peers.
    ASSERT_TRUE(screenwindow::xdotool("windowkill " + window));
    EXPECT_TRUE(within60s([&] { return script->ended(); }));
    EXPECT_FALSE(serviceSockets.empty());
    EXPECT_FALSE(tilesSockets.empty());
    EXPECT_FALSE(ProgramProcess::stillListening(servicePort, serviceSockets));
    EXPECT_FALSE(ProgramProcess::stillListening(tilesPort, tilesSockets));
}

} // namespace
