// The run script with a display: on a virtual X display of its own the client opens its real window and draws into
// it, and closing the window ends the client, both peers and the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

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

TEST_F(RunClientWindowTest, TheRealWindowShowsTheClientAndEndsEverythingWhenClosed)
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
    // The map has come when two pictures a second apart agree (the first areas and tiles are in).
    ScreenPicture before;
    ASSERT_TRUE(within60s([&] {
        if (script->ended())
            return true;
        ScreenPicture a;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return take(a, window, work.file("a.png")) && take(before, window, work.file("before.png")) &&
               matching(a, before, wx(190), wy(270), wx(100), 0, 0) == 1.0;
    }));
    if (script->ended()) {
        // A client that ends by itself leaves nothing behind either.
        EXPECT_EQ(0, script->exitCode()) << readFile(work.file("script.log"));
        EXPECT_FALSE(ProgramProcess::listening(servicePort));
        EXPECT_FALSE(ProgramProcess::listening(tilesPort));
        GTEST_SKIP() << "Skipped: the client program ends before it shows its main panel";
    }

    // Closing the window (the X server drops it) ends the client, then the run stops both peers.
    ASSERT_TRUE(screenwindow::xdotool("windowkill " + window));
    EXPECT_TRUE(within60s([&] { return script->ended(); }));
    EXPECT_FALSE(ProgramProcess::listening(servicePort));
    EXPECT_FALSE(ProgramProcess::listening(tilesPort));
}

} // namespace
