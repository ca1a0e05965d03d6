// ostrel-demo-gps as a child process: its port in the device description, the drive's sentences read from the
// pseudo-terminal as a receiver reads them, its end with the pseudo-terminal closed, and a bad command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ProgramProcess.h"
#include "support/DemoDrive.h"
#include "support/TempDir.h"

namespace {

const char* const PROGRAM = "ostrel-demo-gps";

// The receiver's end of the feeder's line, opened as the serial port does.
class Line {
public:
    explicit Line(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Line()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return fd >= 0; }
    // The next whole line (without its "\r\n"), waiting at most seconds; empty when none came or the line hung up.
    std::string next(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            const size_t end = pending.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return line;
            }
            if (!waitForBytes(deadline))
                return "";
        }
    }
    // Whether the line hangs up (its other end closed) before seconds have passed.
    bool hangsUpWithin(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (waitForBytes(deadline)) {
        }
        return hungUp;
    }

private:
    bool waitForBytes(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, (int)left.count()) <= 0)
            return false;
        char bytes[512];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0) {
            hungUp = true;
            return false;
        }
        pending.append(bytes, (size_t)n);
        return true;
    }

    int fd;
    std::string pending;
    bool hungUp = false;
};

// The value of key in the description text, "" when missing.
std::string described(const std::string& text, const std::string& key)
{
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
}

}  // namespace

// Started, it names its pseudo-terminal as COM7: beside the description's other lines and writes 7 as its port;
// a receiver reads void sentences, then fixes, every one with its checksum. Each way of ending it closes the line.
TEST(DemoGpsProcessTest, FeedsTheDriveOnItsLineAndClosesItAtTheEnd)
{
    const struct {
        const char* name;
        int signal;  // 0: the parent is killed
        const char* logged;
    } rows[] = {
        {"parent gone", 0, "has gone"},
        {"terminated", SIGTERM, "ending: terminated"},
        {"interrupted", SIGINT, "ending: interrupted"},
    };
    bool firstRun = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir device;
        device.write("device.ini", "# the test's phone\nlocale=en-GB\nCOM7:=/dev/null\n");
        ProgramProcess gps(PROGRAM, {"--device-description", device.file("device.ini"), "--serial-port", "7"});
        ASSERT_EQ(7, gps.port()) << gps.log();
        const std::string description = "\n" + device.read("device.ini");
        EXPECT_EQ("en-GB", described(description, "locale"));
        const std::string terminal = described(description, "COM7:");
        ASSERT_EQ(0u, terminal.find("/dev/pts/")) << description;
        Line line(terminal);
        ASSERT_TRUE(line.ok()) << terminal;

        if (firstRun) {
            // Void seconds first, a fix after them: within the void seconds and two more.
            int voids = 0;
            bool fixed = false;
            for (int i = 0; i < 2 * (DemoDrive::VOID_SECONDS + 2) && !fixed; i++) {
                const std::string s = line.next(3);
                ASSERT_FALSE(s.empty()) << "a sentence a second";
                const size_t star = s.find('*');
                ASSERT_NE(std::string::npos, star) << s;
                EXPECT_EQ(DemoDrive::sentence(s.substr(1, star - 1)), s + "\r\n");
                if (s.compare(0, 7, "$GPRMC,") != 0)
                    continue;
                const bool isVoid = s.find(",V,") != std::string::npos;
                if (isVoid)
                    ++voids;
                fixed = !isVoid;
                if (fixed)
                    EXPECT_NE(std::string::npos, s.find(",A,50")) << "near 50 degrees north: " << s;
            }
            EXPECT_TRUE(fixed);
            EXPECT_GE(voids, 1);
            firstRun = false;
        }

        ASSERT_EQ(0, ::kill(row.signal ? gps.child->pid : gps.parent.pid, row.signal ? row.signal : SIGKILL));
        ASSERT_TRUE(gps.endsWithin5s()) << gps.log();
        EXPECT_EQ(0, gps.child->exitCode());
        EXPECT_TRUE(line.hangsUpWithin(5)) << "the line closes with the feeder";
        EXPECT_TRUE(gps.folder.read("port").empty());
        EXPECT_NE(std::string::npos, gps.log().find(row.logged)) << gps.log();
    }
}

TEST(DemoGpsProcessTest, RefusesABadCommandLine)
{
    TempDir folder;
    const std::string program = std::string(OSTREL_BINARY_DIR) + "/tools/" + PROGRAM;
    const std::string ini = folder.file("device.ini");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* logged;
    } rows[] = {
        {"no serial port", {"--port-file", folder.file("p"), "--device-description", ini}, 2,
         "no --serial-port given"},
        {"no description", {"--port-file", folder.file("p"), "--serial-port", "7"}, 2,
         "no --device-description given"},
        {"a port beyond 9", {"--port-file", folder.file("p"), "--device-description", ini, "--serial-port", "12"}, 2,
         "not a serial port number"},
        {"a description in no folder",
         {"--port-file", folder.file("p"), "--device-description", folder.file("none/device.ini"), "--serial-port",
          "7"},
         1, "cannot create"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        ChildProcess child(argv, folder.file("log"));
        ASSERT_TRUE(within5s([&] { return child.ended(); })) << row.name;
        EXPECT_EQ(row.code, child.exitCode()) << row.name;
        EXPECT_NE(std::string::npos, folder.read("log").find(row.logged)) << row.name << ": " << folder.read("log");
    }
}
