// One client per device folder, with real processes: a second client on the folder brings the first to the front
// and ends with 0 before any window, folder or log; a client on another folder runs; once the first is killed
// (SIGKILL) a new start runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AppMainFixture.h"
#include "app/AppMain.h"
#include "app/PeloxMCApplication.h"
#include "mawt/Frame.h"
#include "mbase/Log.h"
#include "platform/ui/WindowSystem.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// The client program of this build.
const std::string kClient = std::string(OSTREL_BINARY_DIR) + "/src/app/Ostrel";

// A sanitized client on a busy machine takes a while to start: a wider bound than 5 s.
template <class F> bool within60s(F cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cond() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return cond();
}

// The client started on a device folder with the command line's words, headless, its output into a file; killed
// and reaped at the end.
class ClientProcess {
public:
    ClientProcess(const std::string& program, const std::vector<std::string>& words, const std::string& deviceRoot,
                  const std::string& errorFile, const std::vector<std::string>& extra = {})
    {
        static const char* const own[] = {"OSTREL_DEVICE_ROOT=", "OSTREL_DISPLAY=", "OSTREL_INPUT_SCRIPT=",
                                          "OSTREL_SCREENSHOT=", "OSTREL_RUN_SECONDS=", "OSTREL_DEBUG_LOG=",
                                          "DISPLAY=", "WAYLAND_DISPLAY="};
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            bool skip = false;
            for (const char* name : own)
                skip = skip || std::strncmp(*e, name, std::strlen(name)) == 0;
            if (!skip)
                environment.push_back(*e);
        }
        environment.push_back("OSTREL_DEVICE_ROOT=" + deviceRoot);
        environment.push_back("OSTREL_DISPLAY=headless");
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        std::vector<std::string> args = {program};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ClientProcess() { kill(); }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Whether it has ended (and is reaped); looks once.
    bool ended()
    {
        if (pid <= 0 || reaped)
            return true;
        reaped = waitpid(pid, &status, WNOHANG) == pid;
        return reaped;
    }
    int exitCode() const { return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    void kill()
    {
        if (pid <= 0 || reaped)
            return;
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        reaped = true;
    }

    pid_t pid = -1;

private:
    bool reaped = false;
    int status = 0;
};

bool exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Whether a process holds the device folder's lock (flock(1) cannot take it).
bool lockHeld(const std::string& deviceRoot)
{
    const std::string lock = deviceRoot + "/Ostrel.lock";
    return exists(lock) && std::system(("flock -n '" + lock + "' true").c_str()) != 0;
}

using SingleInstanceTest = AppMainFixture;

// The first client is this process; the second is the client program on the same folder.
TEST_F(SingleInstanceTest, ASecondClientBringsTheFirstToTheFrontAndEndsWithZero)
{
    ASSERT_TRUE(exists(kClient)) << kClient;
    dataSet();
    start(u"UNZIPPEDRES=1 DPI=96");
    ASSERT_TRUE(main->started) << log();
    const plat::WindowHandle frame = main->app->frame->getWindowHandle();
    // Another program is in front.
    const plat::WindowHandle other = plat::createWindow(u"Static", u"Other", plat::WINDOW_VISIBLE, 0, 0, 10, 10, 0, 0);
    plat::setForegroundWindow(other);
    plat::pumpUntilIdle();
    ASSERT_NE(frame, plat::getActiveWindow());
    TempDir out;
    ClientProcess second(kClient, {"UNZIPPEDRES=1"}, root.path(), out.file("second.txt"),
                         {"OSTREL_RUN_SECONDS=1", "OSTREL_SCREENSHOT=" + out.file("shot.png")});
    ASSERT_GT(second.pid, 0);
    ASSERT_TRUE(within60s([&] { return second.ended(); }));
    EXPECT_EQ(0, second.exitCode()) << out.read("second.txt");
    EXPECT_EQ("", out.read("second.txt"));
    EXPECT_FALSE(exists(out.file("shot.png"))) << "it never ran a loop";
    EXPECT_FALSE(exists(root.file("usrZov"))) << "nor made a user folder";
    EXPECT_TRUE(within60s([&] {
        plat::pumpUntilIdle();
        return plat::getActiveWindow() == frame;
    })) << "the first came to the front";
}

// The first client is the client program; a start in this process on its folder ends before anything is made, one
// on another folder runs, and once the first is killed a start on its folder runs.
TEST_F(SingleInstanceTest, AClientKilledNeverBlocksAStartAndAnotherFolderRunsBeside)
{
    ASSERT_TRUE(exists(kClient)) << kClient;
    dataSet();
    const std::string staged = root.file("Program Files/Ostrel/Ostrel");
    std::filesystem::copy_file(kClient, staged);
    TempDir out;
    ClientProcess first(staged, {"UNZIPPEDRES=1", "DPI=96"}, root.path(), out.file("first.txt"));
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(within60s([&] { return lockHeld(root.path()) || first.ended(); })) << out.read("first.txt");
    ASSERT_FALSE(first.ended()) << first.exitCode() << " " << out.read("first.txt");

    start(u"UNZIPPEDRES=1 DPI=96");
    EXPECT_TRUE(main->anotherInstance);
    EXPECT_FALSE(main->started);
    EXPECT_EQ(nullptr, main->app);
    EXPECT_EQ(nullptr, main->logSink) << "no log";
    plat::WindowHandle windows[4];
    EXPECT_EQ(0, plat::getChildren(0, windows, 4)) << "no window";
    EXPECT_EQ(0, main->run());
    EXPECT_EQ(-1, main->shutDown());
    main = nullptr;

    // Beside it, on a folder of its own.
    TempDir otherRoot;
    ASSERT_TRUE(copyDefaultDataSet(otherRoot.file("Program Files/Ostrel"), ""));
    plat::setDeviceRoot(otherRoot.path());
    start(u"UNZIPPEDRES=1 DPI=96");
    EXPECT_TRUE(main->started) << log();
    EXPECT_EQ(0, main->shutDown());
    main = nullptr;

    // Killed, the first holds nothing any more.
    first.kill();
    plat::setDeviceRoot(root.path());
    start(u"UNZIPPEDRES=1 DPI=96");
    EXPECT_FALSE(main->anotherInstance);
    EXPECT_TRUE(main->started) << log();
}

} // namespace
