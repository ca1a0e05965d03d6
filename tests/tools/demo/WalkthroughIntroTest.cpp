// The walkthrough of the intro over two starts: the run script on one device folder twice, the client beside the
// intro program it starts, each playing a script of its own in its own headless screen. The first start plays
// scripts/walkthrough-intro.txt in the client and scripts/walkthrough-intro-screen.txt in the intro (named to it by
// OSTREL_INPUT_SCRIPT_VantlyDlg): the intro shows, "Don't show again" is ticked and OK ends it. The second start plays
// scripts/walkthrough-intro-again.txt: the intro, started again, ends at once and shows nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Walkthrough.h"

namespace {

// The intro's screen: the picture's blue ground and its orange band along the bottom, the white below it, the check
// box's black frame and tick, the grey "OK" (each channel as the 16-bit screen keeps it).
constexpr uint32_t kIntroGround = 0x184C78;
constexpr uint32_t kIntroBand = 0xF08C28;
constexpr uint32_t kWhite = 0xF8FCF8;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kIntroButton = 0xC0C0C0;
// Its named places: the picture's top-left corner, its band, the check box's square, its words, "OK", the screen
// below them.
constexpr Area kPictureCorner = {10, 20, 40, 40};
constexpr Area kPictureBand = {10, 475, 460, 35};
constexpr Area kCheckSquare = {6, 523, 29, 29};
constexpr Area kCheckWords = {46, 522, 210, 30};
constexpr Area kOkButton = {299, 513, 134, 38};
constexpr Area kBelowControls = {0, 560, 480, 80};
// The script the intro plays at the second start: a shot as soon as its screen is there, which it never is.
const char* const kIntroAgainScript = "shot again-intro.png\n";

// One intro process as the run showed it: its id, the client that started it, its process group, and whether it ran
// when the start's marking shot was saved.
struct Intro {
    pid_t pid = 0;
    pid_t client = 0;
    pid_t group = 0;
    bool ranAtShot = false;
};

// What a start left: the run's end and log, the client's and the intros' processes, the registry after it.
struct Start {
    // The shot that marks when to look whether an intro runs: the intro's own first one at the first start, the
    // client's map at the next.
    std::string markingShot;
    bool ended = false;
    int exitCode = -1;
    std::string log;
    std::vector<pid_t> children;
    std::vector<Intro> intros;
    std::string registry;
};

Walk* walk = nullptr;
Start* first = nullptr;
Start* again = nullptr;
// The start being played.
Start* playing = nullptr;

std::string commandOf(pid_t pid)
{
    std::string name = readFile("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Notes the intro processes the client started (its children of that name) as they come.
void noteIntros(Walk& w)
{
    for (pid_t child : w.children)
        for (pid_t grandchild : childrenOf(child)) {
            if (commandOf(grandchild) != "VantlyDlg")
                continue;
            bool known = false;
            for (const Intro& i : playing->intros)
                known = known || i.pid == grandchild;
            if (!known)
                playing->intros.push_back(Intro{grandchild, child, ::getpgid(grandchild), false});
        }
    if (!std::ifstream(w.shot(playing->markingShot)))
        return;
    for (Intro& i : playing->intros)
        i.ranAtShot = i.ranAtShot || running(i.pid);
}

void play(const std::string& clientScript, Start& start)
{
    playing = &start;
    walk->children.clear();
    walk->servicePort = walk->tilesPort = 0;
    walk->run(clientScript);
    start.ended = walk->ended;
    start.exitCode = walk->ended ? walk->script->exitCode() : -1;
    start.log = walk->log();
    start.children = walk->children;
    start.registry = readFile(walk->work.file("run/device/registry.txt"));
}

class WalkthroughIntroTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        walk = new Walk;
        first = new Start{"intro-shown.png"};
        again = new Start{"again-client.png"};
        walk->whilePlaying = noteIntros;
        const std::string introScript = walk->work.write(
            "walkthrough-intro-screen.txt",
            readFile(std::string(OSTREL_SOURCE_DIR) + "/scripts/walkthrough-intro-screen.txt"));
        setenv("OSTREL_INPUT_SCRIPT_VantlyDlg", introScript.c_str(), 1);
        play("walkthrough-intro.txt", *first);
        setenv("OSTREL_INPUT_SCRIPT_VantlyDlg", walk->work.write("intro-again.txt", kIntroAgainScript).c_str(), 1);
        play("walkthrough-intro-again.txt", *again);
        unsetenv("OSTREL_INPUT_SCRIPT_VantlyDlg");
    }
    static void TearDownTestSuite()
    {
        delete walk;
        walk = nullptr;
        delete first;
        first = nullptr;
        delete again;
        again = nullptr;
        playing = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(walk->shot(name))) << name << " was not saved:\n" << first->log << again->log;
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
};

// The registry's line of the user's choice.
const char* const kDontShowChosen = "HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\VantlyDlg\\SETTINGS\tDontShow\t4\t1\n";

TEST_F(WalkthroughIntroTest, BothStartsPlayTheirScriptsWholeAndLeaveNoProcess)
{
    for (const Start* start : {first, again}) {
        ASSERT_TRUE(start->ended) << start->log;
        EXPECT_EQ(0, start->exitCode) << start->log;
        EXPECT_NE(std::string::npos, start->log.find(": close\n")) << start->log;
        EXPECT_EQ(std::string::npos, start->log.find("still busy")) << start->log;
        EXPECT_EQ(std::string::npos, start->log.find("not seen within")) << start->log;
        EXPECT_GE(start->children.size(), 3u);
        for (pid_t child : start->children)
            EXPECT_FALSE(running(child)) << child;
        for (const Intro& intro : start->intros)
            EXPECT_FALSE(running(intro.pid)) << intro.pid;
    }
    checkLogNamesNothingMissing(*walk);
}

// The first start: the client starts the intro, in the client's process group (which the run script ends with it);
// its screen shows the picture, "OK" and the unticked "Don't show again"; a tap ticks it, and OK ends the intro
// before the client ends, the choice kept in the run's registry.
TEST_F(WalkthroughIntroTest, TheFirstStartShowsTheIntroWhoseTickedChoiceOkKeeps)
{
    ASSERT_EQ(1u, first->intros.size()) << first->log;
    const Intro& intro = first->intros[0];
    EXPECT_TRUE(intro.ranAtShot) << "the intro ran as its screen showed";
    EXPECT_EQ(intro.client, intro.group) << "the client's own group";
    ScreenPicture shown, ticked, client;
    ASSERT_NO_FATAL_FAILURE(read("intro-shown.png", shown));
    ASSERT_NO_FATAL_FAILURE(read("intro-ticked.png", ticked));
    ASSERT_NO_FATAL_FAILURE(read("intro-client.png", client));
    EXPECT_EQ(kPictureCorner.w * kPictureCorner.h, pixels(shown, kPictureCorner, kIntroGround)) << "the picture";
    EXPECT_GT(pixels(shown, kPictureBand, kIntroBand), kPictureBand.w * kPictureBand.h / 2) << "its band";
    EXPECT_GT(pixels(shown, kOkButton, kIntroButton), kOkButton.w * kOkButton.h / 2) << "OK";
    EXPECT_EQ(kBelowControls.w * kBelowControls.h, pixels(shown, kBelowControls, kWhite)) << "the dialog's ground";
    EXPECT_GT(pixels(shown, kCheckWords, kBlack), 100) << "Don't show again";
    EXPECT_GT(pixels(shown, kCheckSquare, kBlack), 0) << "the box's frame";
    const int unticked = pixels(shown, kCheckSquare, kBlack);
    EXPECT_GT(pixels(ticked, kCheckSquare, kBlack), unticked + 10) << "the tick";
    EXPECT_EQ(pixels(shown, kCheckWords, kBlack), pixels(ticked, kCheckWords, kBlack)) << "the words stay";
    // The client's own screen, beside it, shows the map and nothing of the intro.
    EXPECT_EQ(kWater, client.at(kLakeX, kLakeY));
    EXPECT_EQ(0, pixels(client, kOkButton, kIntroButton));
    EXPECT_NE(std::string::npos, first->registry.find(kDontShowChosen)) << first->registry;
}

// The second start on the same device folder: the intro is started again and ends at once, before the client shows
// its map, without a screen: its script's shot never comes. The client's screen is its own, and the choice stays.
TEST_F(WalkthroughIntroTest, TheNextStartShowsNoIntro)
{
    ASSERT_TRUE(again->ended) << again->log;
    EXPECT_FALSE(std::ifstream(walk->shot("again-intro.png"))) << "the intro showed again";
    for (const Intro& intro : again->intros)
        EXPECT_FALSE(intro.ranAtShot) << intro.pid;
    ScreenPicture client;
    ASSERT_NO_FATAL_FAILURE(read("again-client.png", client));
    EXPECT_EQ(kWater, client.at(kLakeX, kLakeY));
    EXPECT_NE(std::string::npos, again->registry.find(kDontShowChosen)) << again->registry;
}

} // namespace
