// The fatal-signal report: written once, mode 0600, from return addresses; the signal then goes on to the
// handler in place before, and the process dies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "platform/os/FatalReport.h"
#include "support/TempDir.h"

namespace {

// Raises real signals in the child processes of gtest's death tests and then reads, in the parent,
// the report file the child left behind. Handlers and the report path set inside a death test's
// block therefore never reach the test process. The path must be set before the signal is raised.
plat::FaultInfo captured;

void capture(const plat::FaultInfo& info) { captured = info; }

// Uses only write and _exit, which may be called inside a signal handler; printf and exit may not.
void previousHandler(int) {
    static const char text[] = "previous handler ran\n";
    (void)!write(2, text, sizeof text - 1);
    _exit(5);
}

}  // namespace

TEST(PlatFatalReportTest, signalWritesTheReportAndTheProcessDies) {
    TempDir dir;
    const std::string report = dir.file("ME_CE");
    // An earlier report with wider rights is replaced and narrowed.
    dir.write("ME_CE", "stale report that is longer than the new first line, stale stale stale stale stale\n");
    // Changes the mode of an existing file, so the later check for 0600 shows that the rights are
    // narrowed and not just set on creation.
    chmod(report.c_str(), 0644);
    EXPECT_DEATH(
        {
            plat::installFatalSignalReport(capture, 0xabc);
            plat::setFatalReportPath(report.c_str());
            raise(SIGFPE);
        },
        "");
    const std::string text = dir.read("ME_CE");
    // Searching backwards from position 0 can match only at the start, so 0 means the text begins
    // with this line. The number is the signal's: SIGFPE is 8.
    EXPECT_EQ(0u, text.rfind("Exception <0x8> occured at ", 0)) << text;
    EXPECT_NE(std::string::npos, text.find(", stack follows: <pointer abc marks entry to function ReportWindowsException() >\n"));
    EXPECT_EQ(std::string::npos, text.find("stale"));
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 2);
    struct stat st;
    ASSERT_EQ(0, stat(report.c_str(), &st));
    EXPECT_EQ(0600, static_cast<int>(st.st_mode & 0777));
}

TEST(PlatFatalReportTest, signalGoesOnToTheHandlerInPlaceBefore) {
    TempDir dir;
    const std::string report = dir.file("ME_CE");
    EXPECT_EXIT(
        {
            signal(SIGILL, previousHandler);
            plat::installFatalSignalReport(capture, 1);
            plat::setFatalReportPath(report.c_str());
            raise(SIGILL);
        },
        ::testing::ExitedWithCode(5), "previous handler ran");
    EXPECT_EQ(0u, dir.read("ME_CE").rfind("Exception <0x4> occured at ", 0));
}

TEST(PlatFatalReportTest, returnAddressesOfTheCaller) {
    uintptr_t addresses[8] = {};
    const int count = plat::captureReturnAddresses(addresses, 8);
    EXPECT_GT(count, 1);
    EXPECT_LE(count, 8);
    for (int i = 0; i < count; ++i) EXPECT_NE(0u, addresses[i]);
    // With room for no addresses the answer is 0.
    EXPECT_EQ(0, plat::captureReturnAddresses(addresses, 0));
}

TEST(PlatFatalReportTest, terminateEndsWithTheExitCode) {
    EXPECT_EXIT(plat::terminateProcess(3), ::testing::ExitedWithCode(3), "");
}
