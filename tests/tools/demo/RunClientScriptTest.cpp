// test-timeout: 600
// The run script: it stages the device folder, starts the demo peers, writes their ports into the staged settings
// and skins and the GPS feeder's line into the device description, starts the client, and leaves no peer, no bound
// port and no open pseudo-terminal behind however the client ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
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
#include "support/TempDir.h"

namespace {

// Staging copies the data set the build made, or draws it with external tools, which a busy machine makes slow:
// wider bounds than the usual 5 s.
template <class F> bool withinSeconds(int seconds, F cond)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!cond() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return cond();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The value of key in a key=value text; empty when missing.
std::string setting(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return "";
}

// The children of a process, as the kernel lists them.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t child; in >> child;)
        out.push_back(child);
    return out;
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

// Whether the process runs and has not ended; one that ended but nobody reaped counts as ended.
bool alive(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// A stand-in for the client: records its arguments, its environment and the staged settings it was started on,
// says it is ready, and runs until the test leaves a "stop" file beside it (or it is killed).
const char* const kStandIn = R"(#!/bin/sh
here=$(dirname "$0")
echo $$ > "$here/client.pid"
{
  echo "args=$*"
  echo "root=$OSTREL_DEVICE_ROOT"
  echo "display=$OSTREL_DISPLAY"
  echo "seconds=$OSTREL_RUN_SECONDS"
  echo "screenshot=$OSTREL_SCREENSHOT"
} > "$here/seen.txt"
cp "$OSTREL_DEVICE_ROOT/Program Files/Ostrel/peloxmc_prv.ini" "$here/settings.txt"
cp "$OSTREL_DEVICE_ROOT/device.ini" "$here/description.txt" 2>/dev/null || true
touch "$here/ready"
while [ ! -f "$here/stop" ]; do sleep 0.05; done
exit 3
)";

// A stand-in for the client that, like the client, starts the staged intro program and does not wait for it.
const char* const kIntroStarter = R"(#!/bin/sh
here=$(dirname "$0")
echo $$ > "$here/client.pid"
"$OSTREL_DEVICE_ROOT/Program Files/Ostrel/VantlyDlg" < /dev/null > "$here/intro.log" 2>&1 &
echo $! > "$here/intro.pid"
touch "$here/ready"
while [ ! -f "$here/stop" ]; do sleep 0.05; done
exit 3
)";

// A stand-in for the client that restarts as the client does after a change of language or map in its settings: the
// first start starts the staged program of the client's name anew with "restart" and ends; the new one says it is
// ready and runs until the test leaves a "stop" file beside it. folder: where both write.
std::string restartingStandIn(const std::string& folder)
{
    return "#!/bin/sh\nfolder='" + folder + "'\n" + R"(if [ "$1" != restart ]; then
  echo $$ > "$folder/client.pid"
  app="$OSTREL_DEVICE_ROOT/Program Files/Ostrel"
  cp "$0" "$app/Ostrel"
  "$app/Ostrel" restart < /dev/null > /dev/null 2>&1 &
  exit 0
fi
echo $$ > "$folder/restarted.pid"
touch "$folder/ready"
while [ ! -f "$folder/stop" ]; do sleep 0.05; done
exit 0
)";
}

class RunClientScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work.write("client.sh", kStandIn);
        ::chmod(work.file("client.sh").c_str(), 0755);
        ::mkdir(work.file("home").c_str(), 0700);
        // Both the run's own environment and what a user might have set: no display, an empty home.
        setenv("HOME", work.file("home").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("OSTREL_DISPLAY");
        unsetenv("OSTREL_RUN_SECONDS");
        unsetenv("OSTREL_SCREENSHOT");
        unsetenv("XDG_CACHE_HOME");
        setenv("OSTREL_CLIENT", work.file("client.sh").c_str(), 1);
    }
    void TearDown() override { unsetenv("OSTREL_CLIENT"); }

    void start(const std::string& buildDir = OSTREL_BINARY_DIR, const std::vector<std::string>& parameters = {})
    {
        std::vector<std::string> argv{"bash", std::string(OSTREL_SOURCE_DIR) + "/scripts/run-client.sh", buildDir,
                                      runDir()};
        argv.insert(argv.end(), parameters.begin(), parameters.end());
        script = std::make_unique<ChildProcess>(argv, work.file("script.log"));
    }
    std::string runDir() const { return work.file("run"); }

    // Once the stand-in runs: the peers (the script's children other than the client) and their ports.
    void waitUntilReady()
    {
        ASSERT_TRUE(withinSeconds(60, [&] { return exists(work.file("ready")) || script->ended(); }))
            << readFile(work.file("script.log"));
        ASSERT_TRUE(exists(work.file("ready"))) << readFile(work.file("script.log"));
        client = std::stoi(readFile(work.file("client.pid")));
        for (pid_t child : childrenOf(script->pid))
            if (child != client)
                peers.push_back(child);
        servicePort = std::atoi(readFile(runDir() + "/service.port").c_str());
        tilesPort = std::atoi(readFile(runDir() + "/tiles.port").c_str());
        gpsLine = setting(readFile(work.file("description.txt")), "COM7:");
        serviceSockets = ProgramProcess::listeningSockets(servicePort);
        tilesSockets = ProgramProcess::listeningSockets(tilesPort);
        EXPECT_FALSE(serviceSockets.empty()) << servicePort;
        EXPECT_FALSE(tilesSockets.empty()) << tilesPort;
    }

    // After the end: the script ended with code, no peer runs (so the feeder's pseudo-terminal is closed), no socket
    // of theirs listens, nothing was written at home.
    void expectAllGone(int code)
    {
        EXPECT_TRUE(withinSeconds(60, [&] { return script->ended(); }));
        EXPECT_EQ(code, script->exitCode()) << readFile(work.file("script.log"));
        for (pid_t peer : peers)
            EXPECT_FALSE(running(peer)) << peer;
        EXPECT_FALSE(running(client));
        EXPECT_FALSE(ProgramProcess::stillListening(servicePort, serviceSockets));
        EXPECT_FALSE(ProgramProcess::stillListening(tilesPort, tilesSockets));
        EXPECT_EQ(0, std::system(("test -z \"$(ls -A '" + work.file("home") + "')\"").c_str()))
            << "the run wrote into the home folder";
    }

    TempDir work;
    std::unique_ptr<ChildProcess> script;
    // The feeder's pseudo-terminal, as the device description named it when the client started.
    std::string gpsLine;
    pid_t client = 0;
    std::vector<pid_t> peers;
    int servicePort = 0;
    int tilesPort = 0;
    // The peers' own listening sockets while they ran.
    std::vector<std::string> serviceSockets;
    std::vector<std::string> tilesSockets;
};

TEST_F(RunClientScriptTest, PeersListenAndTheirPortsAreInTheStagedSettingsWhenTheClientStarts)
{
    start();
    ASSERT_NO_FATAL_FAILURE(waitUntilReady());
    ASSERT_EQ(4u, peers.size()) << "the map service, the tile server, the image server and the GPS feeder";
    for (pid_t peer : peers)
        EXPECT_TRUE(running(peer));
    ASSERT_GT(servicePort, 0);
    ASSERT_GT(tilesPort, 0);
    EXPECT_NE(servicePort, tilesPort);
    for (int port : {servicePort, tilesPort}) {
        EXPECT_TRUE(ProgramProcess::listening(port)) << port;
        EXPECT_EQ(std::vector<std::string>{"0100007F"}, ProgramProcess::listenAddresses(port)) << port;
    }

    const std::string settings = readFile(work.file("settings.txt"));
    EXPECT_EQ(std::to_string(servicePort), setting(settings, "port"));
    EXPECT_EQ("127.0.0.1", setting(settings, "tileprimaryhost"));
    EXPECT_EQ("127.0.0.1", setting(settings, "tilealternatehost"));
    EXPECT_EQ(std::to_string(tilesPort), setting(settings, "tileport"));
    EXPECT_EQ(std::to_string(tilesPort), setting(settings, "tilesecondport"));
    // The map service's host comes from the region list, which names loopback.
    EXPECT_NE(std::string::npos, setting(settings, "maplist").find("127.0.0.1"));

    const std::string seen = readFile(work.file("seen.txt"));
    EXPECT_EQ("UNZIPPEDRES=1", setting(seen, "args"));
    EXPECT_EQ(runDir() + "/device", setting(seen, "root"));
    EXPECT_EQ("headless", setting(seen, "display"));
    EXPECT_EQ("10", setting(seen, "seconds"));
    EXPECT_EQ(runDir() + "/screen.png", setting(seen, "screenshot"));
    // The staged data set the client reads: the satellite pictures' address names the image server's port, and the
    // handset has a serving cell.
    EXPECT_TRUE(exists(runDir() + "/device/Program Files/Ostrel/usrZov/config.txt"));
    // The serial receiver's port COM7: is the feeder's line, and the feeder says so in its port file.
    EXPECT_EQ(0u, gpsLine.find("/dev/pts/")) << gpsLine;
    EXPECT_TRUE(exists(gpsLine));
    EXPECT_EQ("7\n", readFile(runDir() + "/gps.port"));
    const int imagesPort = std::atoi(readFile(runDir() + "/images.port").c_str());
    ASSERT_GT(imagesPort, 0);
    EXPECT_TRUE(ProgramProcess::listening(imagesPort));
    for (const char* variant : {"default", "default.high"}) {
        const std::string skin =
            readFile(runDir() + "/device/Program Files/Ostrel/skins/" + variant + "/mappanel.all.prop");
        EXPECT_EQ("127.0.0.1:" + std::to_string(imagesPort) + "/satimage?service=aerial", setting(skin, "SATIMAGE"))
            << variant;
    }
    EXPECT_NE(std::string::npos, readFile(runDir() + "/device/device.ini").find("servingCell="));

    work.write("stop", "");
    expectAllGone(3);
}

// GPS=simulated keeps the client's simulated receiver: the client gets its own parameter for it and no feeder runs;
// another receiver is refused before anything starts.
TEST_F(RunClientScriptTest, GpsSimulatedKeepsTheSimulatedReceiverWithoutAFeeder)
{
    start(OSTREL_BINARY_DIR, {"GPS=simulated", "map=demo"});
    ASSERT_NO_FATAL_FAILURE(waitUntilReady());
    EXPECT_EQ(3u, peers.size()) << "the map service, the tile server and the image server only";
    EXPECT_EQ("UNZIPPEDRES=1 simulategps=1 map=demo", setting(readFile(work.file("seen.txt")), "args"));
    EXPECT_EQ("", gpsLine);
    EXPECT_FALSE(exists(runDir() + "/gps.port"));
    work.write("stop", "");
    expectAllGone(3);

    std::remove(work.file("ready").c_str());
    start(OSTREL_BINARY_DIR, {"GPS=bluetooth"});
    ASSERT_TRUE(withinSeconds(60, [&] { return script->ended(); }));
    EXPECT_EQ(2, script->exitCode());
    EXPECT_FALSE(exists(work.file("ready")));
    EXPECT_NE(std::string::npos, readFile(work.file("script.log")).find("Unknown GPS receiver: GPS=bluetooth"));
}

TEST_F(RunClientScriptTest, PeersAreStoppedHoweverTheClientEnds)
{
    enum End { CLIENT_ENDS, CLIENT_KILLED, CTRL_C, RUN_STOPPED };
    struct Case {
        const char* name;
        End end;
        int code;
    };
    const Case cases[] = {
        {"the client ends", CLIENT_ENDS, 3},
        {"the client is killed", CLIENT_KILLED, 128 + SIGKILL},
        {"Ctrl+C", CTRL_C, 130},
        {"the run is stopped", RUN_STOPPED, 143},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::remove(work.file("ready").c_str());
        std::remove(work.file("stop").c_str());
        peers.clear();
        start();
        ASSERT_NO_FATAL_FAILURE(waitUntilReady());
        ASSERT_EQ(4u, peers.size());
        switch (k.end) {
        case CLIENT_ENDS:
            work.write("stop", "");
            break;
        case CLIENT_KILLED:
            ::kill(client, SIGKILL);
            break;
        case CTRL_C:
            ::kill(script->pid, SIGINT);
            break;
        case RUN_STOPPED:
            ::kill(script->pid, SIGTERM);
            break;
        }
        expectAllGone(k.code);
        std::remove(work.file("stop").c_str());
    }
}

// A client that starts itself anew, as a restart from its settings does, is no child of the run: the run goes on with
// it, the peers serving it, until it ends; Ctrl+C ends it with the peers, as it is in the first client's group.
TEST_F(RunClientScriptTest, AClientStartedAnewGoesOnInTheRunAndEndsWithIt)
{
    work.write("client.sh", restartingStandIn(work.path()));
    struct Case {
        const char* name;
        bool ctrlC;
        int code;
    };
    const Case cases[] = {{"the new client ends", false, 0}, {"Ctrl+C", true, 130}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const char* file : {"ready", "stop", "restarted.pid"})
            std::remove(work.file(file).c_str());
        peers.clear();
        start();
        ASSERT_NO_FATAL_FAILURE(waitUntilReady());
        // The run's children are the peers, and whatever it runs for a moment while it watches the new client.
        const std::string tools = std::string(OSTREL_BINARY_DIR) + "/tools/";
        peers.erase(std::remove_if(peers.begin(), peers.end(),
                                   [&](pid_t p) {
                                       return readFile("/proc/" + std::to_string(p) + "/cmdline").rfind(tools, 0) != 0;
                                   }),
                    peers.end());
        ASSERT_EQ(4u, peers.size());
        const pid_t restarted = std::stoi(readFile(work.file("restarted.pid")));
        EXPECT_EQ(client, ::getpgid(restarted)) << "the first client's group";
        ASSERT_TRUE(withinSeconds(60, [&] { return !alive(client); })) << "the first client ended";
        EXPECT_FALSE(withinSeconds(2, [&] { return script->ended(); })) << readFile(work.file("script.log"));
        for (pid_t peer : peers)
            EXPECT_TRUE(running(peer)) << peer;
        if (k.ctrlC)
            ::kill(script->pid, SIGINT);
        else
            work.write("stop", "");
        expectAllGone(k.code);
        EXPECT_TRUE(withinSeconds(60, [&] { return !alive(restarted); }));
    }
}

// The gesture library, the stroke library it loads and the intro program are staged beside the client. The intro
// shows until the client ends, when the run stops it with the client; once the user chose not to see it again, the
// registry that holds the choice outlives the fresh device folder of the next run, as the user's places do, and the
// intro ends at once.
TEST_F(RunClientScriptTest, TheClientsCompanionsAreStagedAndTheIntroKeepsTheUsersChoice)
{
    work.write("client.sh", kIntroStarter);
    // Longer than any wait here: a headless intro does not end by itself while the test looks.
    setenv("OSTREL_RUN_SECONDS", "3600", 1);
    const std::string device = runDir() + "/device";
    const std::string chosen = "HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\VantlyDlg\\SETTINGS\tDontShow\t4\t1\n";
    struct Row {
        const char* name;
        const char* registry;
    } rows[] = {{"the first run", nullptr}, {"the user chose not to see it again", chosen.c_str()}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* file : {"ready", "stop", "intro.pid"})
            std::remove(work.file(file).c_str());
        peers.clear();
        if (r.registry) {
            work.write("run/device/registry.txt", r.registry);
            work.write("run/device/Program Files/Ostrel/left-over.txt", "from the run before");
            work.write("run/device/Program Files/Ostrel/usrZov/Ostrel_bm.bm3", std::string("\0", 1));
        }
        start();
        ASSERT_NO_FATAL_FAILURE(waitUntilReady());
        for (const char* staged : {"Ostrel/libDravikGesture2.so", "Ostrel/libDravikStroke.so", "Ostrel/VantlyDlg"})
            EXPECT_TRUE(exists(device + "/Program Files/" + staged)) << staged;
        const pid_t intro = std::stoi(readFile(work.file("intro.pid")));
        if (r.registry) {
            EXPECT_TRUE(withinSeconds(60, [&] { return !alive(intro); })) << "ends at once, the client still running";
            EXPECT_TRUE(alive(client));
            EXPECT_EQ(r.registry, readFile(device + "/registry.txt"));
            EXPECT_FALSE(exists(device + "/Program Files/Ostrel/left-over.txt")) << "the device folder is fresh";
            EXPECT_EQ(std::string("\0", 1), readFile(device + "/Program Files/Ostrel/usrZov/Ostrel_bm.bm3"))
                << "the user's places stay";
        } else {
            EXPECT_TRUE(alive(intro)) << readFile(work.file("intro.log"));
        }
        work.write("stop", "");
        expectAllGone(3);
        EXPECT_TRUE(withinSeconds(60, [&] { return !alive(intro); })) << "the intro ends with the run";
    }
}

TEST_F(RunClientScriptTest, APeerThatWritesNoPortEndsTheRunBeforeTheClientStarts)
{
    // A build folder whose demo service ends at once: the run stops there and says why.
    TempDir build;
    build.write("tools/ostrel-demo-service", "#!/bin/sh\necho 'cannot listen' >&2\nexit 1\n");
    for (const char* peer : {"tools/ostrel-demo-tiles", "tools/ostrel-demo-images", "tools/ostrel-demo-gps"}) {
        build.write(peer, "#!/bin/sh\nexec sleep 300\n");
        ::chmod(build.file(peer).c_str(), 0755);
    }
    ::chmod(build.file("tools/ostrel-demo-service").c_str(), 0755);
    // This build made no data set: the run makes it before it starts the peers.
    start(build.path());
    ASSERT_TRUE(withinSeconds(240, [&] { return script->ended(); }));
    EXPECT_EQ(1, script->exitCode());
    EXPECT_FALSE(exists(work.file("ready")));
    EXPECT_NE(std::string::npos, readFile(work.file("script.log")).find("ended before it listened"));
    EXPECT_NE(std::string::npos, readFile(runDir() + "/service.log").find("cannot listen"));
}

TEST_F(RunClientScriptTest, TheClientOfTheBuildRunsOnTheStagedDataSetAndEndsTheRun)
{
    unsetenv("OSTREL_CLIENT");
    setenv("OSTREL_RUN_SECONDS", "2", 1);
    start();
    ASSERT_TRUE(withinSeconds(60, [&] { return script->ended(); })) << readFile(work.file("script.log"));
    EXPECT_EQ(0, script->exitCode()) << readFile(work.file("script.log"));
    EXPECT_TRUE(exists(runDir() + "/device/Program Files/Ostrel/Ostrel"));
    EXPECT_TRUE(exists(runDir() + "/device/Program Files/Ostrel/VantlyDlg"));
    EXPECT_NE(std::string::npos, readFile(runDir() + "/service.log").find("ending"));
    EXPECT_NE(std::string::npos, readFile(runDir() + "/tiles.log").find("ending"));
    EXPECT_NE(std::string::npos, readFile(runDir() + "/gps.log").find("ending"));
    EXPECT_NE(std::string::npos, readFile(runDir() + "/images.log").find("ending"));
    for (const char* port : {"service.port", "tiles.port", "images.port", "gps.port"})
        EXPECT_FALSE(exists(runDir() + "/" + port)) << port;
}

} // namespace
