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
#include <filesystem>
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

// The processes below pid, recursively, as they run now; those already in seen are not added again. A process keeps
// its place once its parent has gone (the intro outlives a killed client).
void noteDescendants(pid_t pid, std::vector<pid_t>& seen)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; in >> child;) {
        if (std::find(seen.begin(), seen.end(), child) == seen.end())
            seen.push_back(child);
        noteDescendants(child, seen);
    }
}

// Whether the process runs (a zombie counts as ended).
bool alive(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::string commandOf(pid_t pid) { return readFile("/proc/" + std::to_string(pid) + "/cmdline"); }

// What the process's threads wait in, for a run that showed nothing in time: each thread's name and kernel wait
// channel, and their stacks where gdb is installed (bounded by 30 s).
std::string threadsOf(pid_t pid)
{
    if (pid == 0)
        return "(no such process)";
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::string out = "threads of " + std::to_string(pid) + ":\n";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::string name = readFile(task.path().string() + "/comm");
        name.erase(name.find_last_not_of('\n') + 1);
        out += "  " + task.path().filename().string() + " " + name + " waits in " +
               readFile(task.path().string() + "/wchan") + "\n";
    }
    if (std::system("command -v gdb >/dev/null 2>&1") != 0)
        return out;
    const std::string gdb = "timeout 30 gdb -batch -p " + std::to_string(pid) + " -ex 'thread apply all bt' 2>&1";
    FILE* stacks = popen(gdb.c_str(), "r");
    for (char line[512]; stacks && fgets(line, sizeof line, stacks);)
        out += line;
    if (stacks)
        pclose(stacks);
    return out;
}

// The window test's colours of the intro: its OK button's face.
constexpr uint32_t kIntroButton = 0xC0C0C0;

class RunClientWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (script && !script->ended())
            ::kill(script->pid, SIGTERM);
    }

    // Outside the virtual display: runs this test there and answers true (the caller returns, skipping the test when
    // skipReason is set: no virtual display here, or a skip inside). Inside: answers false. A test that ends the
    // display's server leaves xvfb-run failing at its own end: only the test's outcome counts then.
    bool drivenElsewhere(bool endsServer = false)
    {
        if (getenv(kDriven))
            return false;
        skipReason = screenwindow::missingXvfb();
        if (skipReason.empty() && std::system("command -v import >/dev/null 2>&1") != 0)
            skipReason = "import is not installed (scripts/install-deps.sh adds imagemagick)";
        if (!skipReason.empty())
            return true;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string output;
        const int status = screenwindow::runUnderXvfb(
            kBinary, std::string(info->test_suite_name()) + "." + info->name(), kDriven, output);
        const size_t skipped = output.find("Skipped: ");
        if (status == 0 && skipped != std::string::npos && output.find("[  SKIPPED ]") != std::string::npos) {
            skipReason = output.substr(skipped, output.find('\n', skipped) - skipped);
            return true;
        }
        if (!endsServer)
            EXPECT_EQ(0, status) << output;
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
        return true;
    }

    // Starts the run script of this build on the virtual display; the registry holds the user's choice not to see
    // the intro again unless intro is set.
    void startRun(bool intro)
    {
        unsetenv("OSTREL_DISPLAY");
        unsetenv("OSTREL_CLIENT");
        if (!intro)
            work.write("run/device/registry.txt",
                       "HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\VantlyDlg\\SETTINGS\tDontShow\t4\t1\n");
        script = std::make_unique<ChildProcess>(
            std::vector<std::string>{"bash", std::string(OSTREL_SOURCE_DIR) + "/scripts/run-client.sh", OSTREL_BINARY_DIR,
                                     work.file("run")},
            work.file("script.log"));
    }

    // The first visible window of that exact name, empty when none shows; notes the run's processes on the way.
    std::string windowNamed(const std::string& name)
    {
        if (script)
            noteDescendants(script->pid, processes);
        std::string found;
        if (!screenwindow::xdotool("search --onlyvisible --name '^" + name + "$'", &found))
            return "";
        return found.substr(0, found.find('\n'));
    }

    // Waits (60 s at most) until every process the run started has ended and the script too.
    bool runEnded()
    {
        return within60s([&] {
            if (script)
                noteDescendants(script->pid, processes);
            for (pid_t p : processes)
                if (alive(p))
                    return false;
            return !script || script->ended();
        });
    }

    // The run's process whose command names the program, 0 when none runs.
    pid_t processOf(const std::string& program)
    {
        noteDescendants(script->pid, processes);
        for (pid_t p : processes)
            if (alive(p) && commandOf(p).find("/" + program) != std::string::npos)
                return p;
        return 0;
    }

    TempDir work;
    std::unique_ptr<ChildProcess> script;
    std::vector<pid_t> processes;
    std::string skipReason;
};

TEST_F(RunClientWindowTest, TheRealWindowShowsTheMapFollowsTheMouseAndKeysAndEndsEverythingWhenClosed)
{
    if (drivenElsewhere()) {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        return;
    }

    // The display of xvfb-run: the script chooses the window. The user chose before not to see the intro again.
    const std::string runDir = work.file("run");
    startRun(false);
    // The window, once the client shows it; or the run's end when the client ends first.
    std::string window;
    ASSERT_TRUE(within60s([&] {
        return script->ended() || (screenwindow::xdotool("search --onlyvisible --name '^Ostrel$'", &window) &&
                                   !window.empty());
    })) << "no window within 60 s; " << threadsOf(processOf("Ostrel"));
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
    int width = 0, height = 0;
    ASSERT_TRUE(screenwindow::windowSize(window, width, height));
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

// A first start as a user meets it: the intro's window shows over the client's; a click on its OK ends the intro,
// and the client's window, exposed again, shows its own picture (the question whether to connect) and answers.
TEST_F(RunClientWindowTest, AFirstStartShowsTheIntroWhoseOkLeadsToTheClientsOwnWindow)
{
    if (drivenElsewhere()) {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        return;
    }
    startRun(true);
    std::string intro, client;
    ASSERT_TRUE(within60s([&] {
        intro = windowNamed("VantlyDlg");
        client = windowNamed("Ostrel");
        return script->ended() || (!intro.empty() && !client.empty());
    })) << readFile(work.file("script.log"));
    ASSERT_FALSE(intro.empty()) << "no intro: " << readFile(work.file("script.log"));
    ASSERT_FALSE(client.empty());
    // The intro lies over the client: the screen shows its OK button where the client's window is.
    ScreenPicture screen, shown;
    ASSERT_TRUE(within60s([&] {
        return take(screen, "root", work.file("screen.png")) && take(shown, intro, work.file("intro.png")) &&
               shown.count(0, 0, shown.width, shown.height, kIntroButton, 0) > 500;
    }));
    int left = shown.width, top = shown.height, right = 0, bottom = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) == kIntroButton) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    EXPECT_GT(screen.count(0, 0, screen.width, screen.height, kIntroButton, 0), 500) << "the intro shows";
    // A click on OK ends the intro.
    ASSERT_TRUE(screenwindow::xdotool("mousemove --window " + intro + " " + std::to_string((left + right) / 2) + " " +
                                      std::to_string((top + bottom) / 2) + " click 1"));
    EXPECT_TRUE(within60s([&] { return windowNamed("VantlyDlg").empty() && !processOf("VantlyDlg"); }))
        << "the intro stayed";
    // The client's window shows its own picture, the question, and a click on its Yes answers it: the map comes.
    int width = 0, height = 0;
    ASSERT_TRUE(screenwindow::windowSize(client, width, height));
    ScreenPicture question;
    ASSERT_TRUE(within60s([&] {
        return take(question, client, work.file("client.png")) &&
               question.at(166 * width / 480, 343 * height / 640) == kButton;
    })) << "the client's window shows no question";
    EXPECT_EQ(0, question.count(0, 0, question.width, question.height, kIntroButton, 0)) << "the intro's picture stayed";
    ASSERT_TRUE(screenwindow::xdotool("mousemove --window " + client + " " + std::to_string(166 * width / 480) + " " +
                                      std::to_string(343 * height / 640) + " click 1"));
    ScreenPicture map;
    EXPECT_TRUE(within60s([&] {
        return take(map, client, work.file("client.png")) && map.at(90 * width / 480, 488 * height / 640) == kWater;
    })) << "the click was not answered";
    ASSERT_TRUE(screenwindow::xdotool("windowkill " + client));
    EXPECT_TRUE(runEnded()) << "a process of the run was left";
}

// The intro answers Return as OK, and ends on SIGTERM (with the display library's own handlers in place, as in a
// real run); the run ends it with the client however the client ends: killed, with the intro still showing.
TEST_F(RunClientWindowTest, TheIntroEndsOnReturnAndOnSigtermAndWithTheClient)
{
    if (drivenElsewhere()) {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        return;
    }
    unsetenv("SDL_NO_SIGNAL_HANDLERS");
    const struct {
        const char* end;
        bool clientKilled;
    } rows[] = {{"Return", false}, {"SIGTERM", false}, {"the client killed", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.end);
        work.write("run/device/registry.txt", "");
        processes.clear();
        startRun(true);
        std::string intro;
        ASSERT_TRUE(within60s([&] {
            intro = windowNamed("VantlyDlg");
            return script->ended() || (!intro.empty() && !windowNamed("Ostrel").empty());
        }));
        ASSERT_FALSE(intro.empty()) << readFile(work.file("script.log"));
        const pid_t introProcess = processOf("VantlyDlg"), clientProcess = processOf("Ostrel");
        ASSERT_NE(0, introProcess);
        ASSERT_NE(0, clientProcess);
        if (r.clientKilled) {
            ::kill(clientProcess, SIGKILL);
            EXPECT_TRUE(runEnded()) << "a process of the run was left";
            continue;
        }
        if (std::string(r.end) == "Return")
            ASSERT_TRUE(screenwindow::xdotool("windowfocus --sync " + intro + " key Return"));
        else
            ::kill(introProcess, SIGTERM);
        EXPECT_TRUE(within60s([&] { return !alive(introProcess); })) << "the intro stayed";
        const std::string client = windowNamed("Ostrel");
        ASSERT_FALSE(client.empty());
        ASSERT_TRUE(screenwindow::xdotool("windowkill " + client));
        EXPECT_TRUE(runEnded()) << "a process of the run was left";
    }
}

// The display goes under a run whose intro still shows: the client and the intro end with it, then the peers and
// the script; no process of the run is left.
TEST_F(RunClientWindowTest, TheRunLeavesNoProcessWhenItsDisplayGoes)
{
    if (drivenElsewhere(true)) {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        return;
    }
    unsetenv("SDL_NO_SIGNAL_HANDLERS");
    startRun(true);
    ASSERT_TRUE(within60s([&] {
        return script->ended() || (!windowNamed("VantlyDlg").empty() && !windowNamed("Ostrel").empty());
    })) << readFile(work.file("script.log"));
    ASSERT_NE(0, processOf("VantlyDlg")) << readFile(work.file("script.log"));
    // The X server of this display, as its lock file names it.
    const char* display = getenv("DISPLAY");
    ASSERT_TRUE(display && display[0] == ':');
    const pid_t server = std::atoi(readFile(std::string("/tmp/.X") + (display + 1) + "-lock").c_str());
    ASSERT_GT(server, 0);
    ASSERT_EQ(0, ::kill(server, SIGTERM));
    EXPECT_TRUE(runEnded()) << "a process of the run was left: " << readFile(work.file("script.log"));
}

} // namespace
