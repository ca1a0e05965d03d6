// The GPS feeder's line, fed second by second by the test: nothing without a receiver, void sentences first for each
// receiver that opens it, its port in the device description.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "demo/GpsFeeder.h"
#include "support/DemoDrive.h"
#include "support/DemoMapLayers.h"
#include "support/TempDir.h"

namespace {

constexpr int64_t kUtc = 1700000000;

class GpsFeederTest : public ::testing::Test {
protected:
    GpsFeederTest() { mapservice::serveDemoTown(map, town); }
    // Opens the receiver's end as the serial port does.
    int openReceiver() const
    {
        return ::open(feeder.terminalPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    // What the receiver can read now.
    static std::string readAll(int fd)
    {
        std::string got;
        char bytes[512];
        for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0;)
            got.append(bytes, (size_t)n);
        return got;
    }

    const demo::DemoTown town;
    mapservice::MapServiceScript map;
    const DemoDrive drive{town, map};
    GpsFeeder feeder{drive};
};

}  // namespace

TEST_F(GpsFeederTest, EachReceiverStartsWithVoidSecondsAndNoneReadsOldOnes)
{
    std::string error;
    ASSERT_TRUE(feeder.open(error)) << error;
    EXPECT_FALSE(feeder.receiverConnected());
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(feeder.tick(kUtc + i)) << "nobody listens";

    for (const char* round : {"first receiver", "the same port opened again"}) {
        SCOPED_TRACE(round);
        const int fd = openReceiver();
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(feeder.receiverConnected());
        EXPECT_EQ("", readAll(fd)) << "nothing left from before";
        for (int64_t s = 0; s <= DemoDrive::VOID_SECONDS; s++) {
            ASSERT_TRUE(feeder.tick(kUtc + 10 + s));
            EXPECT_EQ(drive.sentences(s, kUtc + 10 + s), readAll(fd)) << "second " << s;
        }
        ::close(fd);
        EXPECT_FALSE(feeder.receiverConnected());
        EXPECT_FALSE(feeder.tick(kUtc + 20));
    }
    // Closed, the line hangs up on a receiver still holding it.
    const int fd = openReceiver();
    ASSERT_GE(fd, 0);
    feeder.close();
    // The hang-up reaches the receiver's end a moment later: a bounded wait for it.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(1, ::poll(&p, 1, 5000));
    EXPECT_NE(0, p.revents & POLLHUP);
    ::close(fd);
}

TEST_F(GpsFeederTest, ThePortReplacesItsOldLineAndKeepsTheOthers)
{
    TempDir folder;
    const struct {
        const char* name;
        const char* before;  // nullptr: no file yet
        const char* after;
    } rows[] = {
        {"no description yet", nullptr, "COM7:=/dev/pts/9\n"},
        {"other lines kept", "# phone\nlocale=en-GB\n", "# phone\nlocale=en-GB\nCOM7:=/dev/pts/9\n"},
        {"the old port replaced", "COM7:=/dev/null\nCOM4:=/dev/ttyS0\n", "COM4:=/dev/ttyS0\nCOM7:=/dev/pts/9\n"},
        {"spaces around the key", " COM7: = /dev/null\nlocale=fr\n", "locale=fr\nCOM7:=/dev/pts/9\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = folder.file(std::string(row.name) + ".ini");
        if (row.before)
            folder.write(std::string(row.name) + ".ini", row.before);
        std::string error;
        ASSERT_TRUE(GpsFeeder::describePort(file, 7, "/dev/pts/9", error)) << error;
        EXPECT_EQ(row.after, folder.read(std::string(row.name) + ".ini"));
    }
}
