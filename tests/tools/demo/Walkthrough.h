// The walkthrough of the real programs, shared by its suites: one run of the run script on the default data set
// playing a script of input in the headless client, the colours and named places of its screenshots, the script lines
// that reach the menus' entries, and the checks every walk makes of its log.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "ScreenPicture.h"
#include "support/TempDir.h"

// Staging, the peers and a sanitized client walking through every screen take a while on a busy machine; the run
// itself ends after kRunSeconds whatever happens.
constexpr int kRunSeconds = 200;
constexpr int kWaitSeconds = kRunSeconds + 40;

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t child; in >> child;)
        out.push_back(child);
    return out;
}

inline bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

// Colours of the 16-bit screen (each channel's dropped low bits are 0).
constexpr uint32_t kWater = 0x80A0F0;
constexpr uint32_t kRingRoad = 0xF0A030;
constexpr uint32_t kLand = 0xF0ECE0;
constexpr uint32_t kPark = 0x90D090;
// The tile server's own colours of land, water and parks, which the vector painter does not use.
constexpr uint32_t kTileLand = 0xF0ECE8;
constexpr uint32_t kTileWater = 0xA8D0D8;
constexpr uint32_t kTilePark = 0xC8E4B0;
constexpr uint32_t kStreet = 0xF8FCF8;
constexpr uint32_t kLabelText = 0x000080;
constexpr uint32_t kButton = 0x184C78;
constexpr uint32_t kButtonOff = 0x98A0A8;
constexpr uint32_t kDialog = 0xF0F4F8;
constexpr uint32_t kChosenRow = 0xF8E0C0;
constexpr uint32_t kText = 0x181818;
constexpr uint32_t kHouse = 0x800000;

// Named places of the screen, as the walkthrough's view of the demo town puts them.
struct Area {
    int x, y, w, h;
};
// The whole map above the toolbar.
constexpr Area kMap = {0, 0, 480, 575};
// At the start: Mill Lake, the top corner of the ring road, the land south of the town.
constexpr int kLakeX = 90, kLakeY = 488;
constexpr int kRingX = 232, kRingY = 107;
constexpr int kLandX = 240, kLandY = 560;
// One step closer: the name of Harbour Avenue in its box.
constexpr Area kHarbourAvenueLabel = {181, 319, 160, 24};
// The scale bar over the map's bottom left corner: its length written in the box, the bar's black frame along the
// row below.
constexpr Area kScaleText = {8, 518, 160, 32};
constexpr Area kScaleFrameRow = {0, 567, 260, 1};
// The settings dialog's OK button; the closing question's Yes button.
constexpr int kSettingsOkX = 40, kSettingsOkY = 418;
constexpr int kYesX = 120, kYesY = 343;
// The menu's first row, the search dialog's buttons, the result area below the map.
constexpr Area kFirstMenuRow = {10, 78, 170, 28};
constexpr int kMenuRowStep = 40;
constexpr int kSearchButtonX = 34, kCancelButtonX = 392, kDialogButtonY = 421;
constexpr Area kStreetField = {30, 147, 200, 30};
constexpr int kResultAreaTop = 270;
constexpr int kResultAreaY = 450;
// The found addresses in the result area: the first row, and the buttons under the list.
constexpr Area kFirstResultRow = {10, 350, 460, 36};
// The found places' table: rows of three lines 78 high, each an icon cell at the left, the words, and the distance at
// the right (left of the scroll bar while it shows); the chosen place's mark on the map, purple.
constexpr int kResultRowStep = 78;
constexpr Area kFirstIconCell = {10, 350, 44, 74};
constexpr Area kFirstTextCell = {60, 350, 280, 74};
constexpr Area kFirstDistanceCell = {362, 350, 94, 74};
constexpr uint32_t kPlaceMark = 0x782CA0;
constexpr int kFromButtonX = 30, kToButtonX = 310, kRouteButtonY = 542;
// The result area's tabs: the found places' and my places'.
constexpr int kFoundTabX = 20, kMyPlacesTabX = 150, kTabY = 296;
constexpr uint32_t kChosenTab = 0xF08C28;
// After the search: the screen's middle column, and the street's name along it.
constexpr int kMiddleX = 240;
constexpr Area kFoundStreetLabel = {240, 150, 24, 125};
// The arrow keys: the stub from the ring road to the motorway and their junction before the right arrow (straight
// roads only: no places, whose symbols come and go as the view moves, and no slanting road, whose edges fall on other
// pixels after a move by a part of a pixel), and the least and most distance one short press moves it.
constexpr Area kJunction = {310, 150, 64, 64};
constexpr int kLeastArrowShift = 10, kMostArrowShift = 200;

// One run of the walkthrough, shared by the tests: its log, its screenshots, the processes and ports it had.
struct Walk {
    TempDir work;
    std::unique_ptr<ChildProcess> script;
    bool ended = false;
    std::vector<pid_t> children;
    int servicePort = 0;
    int tilesPort = 0;
    // The peers' own listening sockets, noted as their ports came.
    std::vector<std::string> serviceSockets;
    std::vector<std::string> tilesSockets;

    // The client starts as on its first day: the terms taken out of the staged user settings, so that they show.
    bool termsNotAccepted = false;
    // The client finds the demo tracking service, as in make run: the first session's look-up then takes the map to
    // the demo cell. Off, the look-up ends at once and the map stays at the start view the named places describe.
    bool cellTracking = false;

    // Called again and again while the run goes on (every 50 ms): a walk acts on the peers when a step of its script
    // came, as a screenshot the script saves says.
    std::function<void(Walk&)> whilePlaying;

    std::string log() const { return readFile(work.file("run.log")); }
    std::string shot(const std::string& name) const { return work.file(name); }

    // Plays the script of that name from scripts/, the client started with the start parameters given
    // ("name=value").
    void run(const std::string& scriptName = "walkthrough.txt", const std::vector<std::string>& parameters = {})
    {
        play(scriptName, readFile(std::string(OSTREL_SOURCE_DIR) + "/scripts/" + scriptName), parameters);
    }

    // Plays the script text under that name, as run does; the client's log goes to the run's log.
    void play(const std::string& scriptName, const std::string& text, const std::vector<std::string>& parameters)
    {
        work.write(scriptName, text);
        ::mkdir(work.file("home").c_str(), 0700);
        setenv("OSTREL_LOG", "debug", 1);
        setenv("HOME", work.file("home").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("OSTREL_CLIENT");
        unsetenv("OSTREL_SCREENSHOT");
        setenv("OSTREL_DISPLAY", "headless", 1);
        setenv("OSTREL_RUN_SECONDS", std::to_string(kRunSeconds).c_str(), 1);
        setenv("OSTREL_INPUT_SCRIPT", work.file(scriptName).c_str(), 1);
        if (!cellTracking)
            setenv("OSTREL_CELL_TRACKING", "off", 1);
        if (termsNotAccepted) {
            // The run script starts this instead of the client: it stages the client as the script does, after
            // taking the terms out of the staged settings.
            work.write("first-start.sh", std::string("#!/bin/bash\nset -e\n"
                                                     "app=\"$OSTREL_DEVICE_ROOT/Program Files/Ostrel\"\n"
                                                     "sed -i '/^term=/d' \"$app/usrZov/config.txt\"\n"
                                                     "cp '") +
                                             OSTREL_BINARY_DIR + "/src/app/Ostrel' \"$app/\"\n"
                                                                 "exec \"$app/Ostrel\" \"$@\"\n");
            ::chmod(work.file("first-start.sh").c_str(), 0700);
            setenv("OSTREL_CLIENT", work.file("first-start.sh").c_str(), 1);
        }
        std::vector<std::string> command{"bash", std::string(OSTREL_SOURCE_DIR) + "/scripts/run-client.sh",
                                         OSTREL_BINARY_DIR, work.file("run")};
        command.insert(command.end(), parameters.begin(), parameters.end());
        script = std::make_unique<ChildProcess>(command, work.file("run.log"));
        unsetenv("OSTREL_INPUT_SCRIPT");
        unsetenv("OSTREL_CELL_TRACKING");
        unsetenv("OSTREL_CLIENT");
        unsetenv("OSTREL_RUN_SECONDS");
        unsetenv("OSTREL_DISPLAY");
        unsetenv("OSTREL_LOG");
        // Every process the run starts, as they come, and the peers' ports once written.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
        while (!(ended = script->ended()) && std::chrono::steady_clock::now() < deadline) {
            for (pid_t child : childrenOf(script->pid)) {
                bool known = false;
                for (pid_t c : children)
                    known = known || c == child;
                if (!known)
                    children.push_back(child);
            }
            if (!servicePort) {
                servicePort = std::atoi(readFile(work.file("run/service.port")).c_str());
                if (servicePort)
                    serviceSockets = ProgramProcess::listeningSockets(servicePort);
            }
            if (!tilesPort) {
                tilesPort = std::atoi(readFile(work.file("run/tiles.port")).c_str());
                if (tilesPort)
                    tilesSockets = ProgramProcess::listeningSockets(tilesPort);
            }
            if (whilePlaying)
                whilePlaying(*this);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

// The pixels of the area that differ (beyond what the tiles arriving change of a colour) between two pictures.
inline int differing(const ScreenPicture& a, const ScreenPicture& b, const Area& r)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            n += !ScreenPicture::near(a.at(x, y), b.at(x, y), 16);
    return n;
}

// Script lines: a tap, the menu button's tap and an entry of the main menu, of the position submenu, of the menu of
// the found places and of my places' menu; a text typed into the address search.
inline std::string tapAt(int x, int y) { return "tap " + std::to_string(x) + " " + std::to_string(y) + "\nidle 20000\n"; }
inline const std::string kMenuButton = tapAt(30, 610);
inline std::string mainEntry(int y) { return kMenuButton + tapAt(90, y); }
inline std::string positionEntry(int y) { return mainEntry(262) + tapAt(300, y); }
inline std::string listEntry(int y) { return kMenuButton + tapAt(150, y); }
inline std::string addressSearch(const std::string& text)
{
    std::string lines = mainEntry(92) + tapAt(239, 161);
    for (int i = 0; i < 24; ++i)
        lines += "key back\n";
    return lines + "type " + text + "\nidle 20000\nkey enter\nidle 20000\nwait 500\n";
}

// The rows of the main menu: entry, its row in the menu; the help and About submenu's entries.
constexpr int kSearchAddressRow = 92, kSearchNearbyRow = 132, kMyPlacesRow = 172, kImportRow = 212,
              kRouteDescriptionRow = 302, kClearRouteRow = 382, kPoiRow = 432, kSettingsRow = 472,
              kHelpAndAboutRow = 512, kExitRow = 552;
inline const std::string kHelpEntry = tapAt(420, 520), kAboutEntry = tapAt(428, 560);
// The position and navigation submenu.
constexpr int kGpsRow = 270, kCellRow = 310, kFollowRow = 350, kNavigateRow = 390, kSimulateRow = 430,
              kTakeMeThereRow = 470, kSearchNearMeRow = 510, kGpsOffRow = 550;
// The menu of the found places and that of my places.
constexpr int kRouteFromRow = 392, kRouteToRow = 432, kListCalculateRow = 472, kKeepRow = 512, kForgetRow = 552;
constexpr int kRemovePlaceRow = 472, kPlacesCalculateRow = 512, kPlacesClearRow = 552;
// Where entries act: the screen above the toolbar, the map, the toolbar, a box in the middle of the map, the
// result area.
constexpr Area kScreen = {0, 0, 480, 580};
constexpr Area kToolbar = {0, 582, 480, 56};
constexpr Area kBoxArea = {40, 200, 400, 200};
constexpr Area kResultArea = {0, kResultAreaTop, 480, 580 - kResultAreaTop};

// Lines of the client's log that name something the code asks for and the default data set lacks: a skin file, a
// child widget, a message box, an image, a dictionary text, a font file.
inline const char* const kMissingMarks[] = {"unable to find property file", "Unknown child name", "Config not found",
                                     "error loading image",          "Invalid image passed", "was null!",
                                     "error loading file",           "ARGS not found",       "while opening file"};

inline void checkLogNamesNothingMissing(const Walk& w)
{
    std::istringstream in(w.log());
    for (std::string line; std::getline(in, line);)
        for (const char* mark : kMissingMarks)
            EXPECT_EQ(std::string::npos, line.find(mark)) << line;
}

// The script was played to its end and the run left nothing: the run script ended with 0 after the script's close
// step, every await step saw its pixel and no step found the client still busy; every process the run had is gone and
// the map service's and the tile server's ports are closed.
inline void expectPlayedWithNothingLeft(const Walk& w)
{
    ASSERT_TRUE(w.ended) << w.log();
    const std::string log = w.log();
    EXPECT_EQ(0, w.script->exitCode()) << log;
    EXPECT_NE(std::string::npos, log.find(": close\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    EXPECT_EQ(std::string::npos, log.find("still busy")) << log;
    for (pid_t child : w.children)
        EXPECT_FALSE(running(child)) << child;
    ASSERT_GT(w.servicePort, 0);
    ASSERT_GT(w.tilesPort, 0);
    EXPECT_FALSE(ProgramProcess::stillListening(w.servicePort, w.serviceSockets));
    EXPECT_FALSE(ProgramProcess::stillListening(w.tilesPort, w.tilesSockets));
}

// How often part stands in text.
inline int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
