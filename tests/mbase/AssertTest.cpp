// Assertion failures: the logged text, the stack-trace report and the end of the process; fatal signals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "RuntimeTestSupport.h"
#include "support/TempDir.h"
#include "mbase/Assert.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DebugLog.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/FatalReport.h"

namespace {

// A runtime over a temporary device root whose user folder is \user.
class AssertTest : public RuntimeTest {
protected:
    // The device root is set before the runtime starts. Writing .keep makes the user folder exist
    // on disk, without which no report could be stored there.
    void SetUp() override {
        plat::setDeviceRoot(dir.path());
        dir.write("user/.keep", "");
        RuntimeTest::SetUp();
        System::setUserDirectory(String("\\user"));
    }
    // The root is reset only after the runtime is down, and before dir is destroyed together with
    // the fixture.
    void TearDown() override {
        RuntimeTest::TearDown();
        plat::setDeviceRoot("");
    }
    TempDir dir;
};

// Returns only the permission bits. A missing file gives -1, which can never equal an expected
// mode such as 0600.
int modeOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return st.st_mode & 0777;
}

}  // namespace

TEST_F(AssertTest, passingAssertionsDoNothing) {
    MASSERT(1 + 1 == 2);
    MASSERT_MSG(true, "never shown");
    SUCCEED();
}

TEST_F(AssertTest, failureLogsExpressionAndEndsAfterTheReport) {
    // The statement runs in a child process, so neither its log nor its exit touches this one. The
    // report is a file under dir and outlives the child, which is why it can be read below.
    EXPECT_EXIT(
        {
            new DebugLog;
            MASSERT(2 < 1);
        },
        ::testing::ExitedWithCode(3),
        "ERROR; .*assertion failed: 2 < 1\n(.|\n)*Writing stack trace to: \\\\user\\\\\\\\ME_CE\n(.|\n)*File written\n");
    const std::string report = dir.read("user/ME_CE");
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(0u, report.rfind("Exception <0x6> occured at ", 0)) << report;
    EXPECT_NE(std::string::npos, report.find(", stack follows: <pointer "));
    EXPECT_NE(std::string::npos, report.find(" marks entry to function ReportWindowsException() >\n"));
    // One line per return address after the first line.
    EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 2);
    // The report holds stack addresses, and only the owner may read or write it.
    EXPECT_EQ(0600, modeOf(dir.file("user/ME_CE")));
}

// The line break directly after the expression shows that no ": " was added. The expression
// appears as it is spelled in the source, here without a space before the operator.
TEST_F(AssertTest, emptyMessageAddsNoSeparator) {
    EXPECT_EXIT(
        {
            new DebugLog;
            const char* key = nullptr;
            MASSERT(key!= nullptr);
        },
        ::testing::ExitedWithCode(3), "assertion failed: key!= nullptr\n");
}

TEST_F(AssertTest, messageFollowsTheExpression) {
    EXPECT_EXIT(
        {
            new DebugLog;
            MASSERT_MSG(false, String("blocks left: ") + 3);
        },
        ::testing::ExitedWithCode(3), "assertion failed: false: blocks left: 3\n");
}

TEST_F(AssertTest, textIsCutAt99Characters) {
    // Longer than any room left for it: 18 + 1 + 2 + 78 = 99, so 122 of the 200 characters are
    // dropped. The line break comes after the cut and is not counted.
    const std::string message(200, 'm');
    // "assertion failed: " (18) + "x" (1) + ": " (2) leaves 78 characters of the message.
    EXPECT_EXIT(
        {
            new DebugLog;
            bool x = false;
            MASSERT_MSG(x, String(message.c_str()));
        },
        ::testing::ExitedWithCode(3), "\\]: +assertion failed: x: " + std::string(78, 'm') + "\n");
}

// The child installs no log, so the text has to reach stderr by another way.
TEST_F(AssertTest, failureWithoutAnInstalledLogStillLeavesItsText) {
    EXPECT_EXIT(MASSERT(0 == 1), ::testing::ExitedWithCode(3), "assertion failed: 0 == 1");
}

// A log kept in memory goes with the process: the text reaches the debug output as well.
TEST_F(AssertTest, failureUnderALogKeptInMemoryStillLeavesItsText) {
    EXPECT_EXIT(
        {
            new Log(new ByteArrayOutputStream);
            MASSERT(3 == 4);
        },
        ::testing::ExitedWithCode(3), "assertion failed: 3 == 4\n");
}

TEST_F(AssertTest, reportWithoutWordsHoldsOnlyTheFirstLine) {
    LogCapture capture;
    // A null pointer is accepted together with a count of 0.
    ReportWindowsException(nullptr, 0);
    const std::string report = dir.read("user/ME_CE");
    EXPECT_EQ(1, std::count(report.begin(), report.end(), '\n'));
    const std::string end = " marks entry to function ReportWindowsException() >\n";
    // The first place where the ending is found is also the end of the report, so nothing follows
    // it.
    EXPECT_EQ(report.size() - end.size(), report.find(end));
    // The stored user folder ends with a backslash, and the report name adds another.
    EXPECT_NE(std::string::npos, capture.text().find("Writing stack trace to: \\user\\\\ME_CE\n"));
    EXPECT_NE(std::string::npos, capture.text().find("File written\n"));
}

TEST_F(AssertTest, userFolderWithTrailingBackslashGivesTwoBackslashes) {
    System::setUserDirectory(String("\\user\\"));
    LogCapture capture;
    const uintptr_t words[] = {0x1234, 0xabcdef};
    ReportWindowsException(words, 2);
    EXPECT_NE(std::string::npos, capture.text().find("Writing stack trace to: \\user\\\\ME_CE\n"));
    const std::string report = dir.read("user/ME_CE");
    // Each word is written on its own line in lower-case hex, without prefix or padding: 0x1234
    // becomes 1234.
    EXPECT_NE(std::string::npos, report.find(">\n1234\nabcdef\n"));
}

TEST_F(AssertTest, reportThatCannotBeWrittenStillLogsFileWritten) {
    System::setUserDirectory(String("\\missing\\folder"));
    LogCapture capture;
    ReportWindowsException(nullptr, 0);
    EXPECT_NE(std::string::npos, capture.text().find("File written\n"));
}

TEST_F(AssertTest, fatalSignalWritesTheReportFromReturnAddresses) {
    EXPECT_DEATH(raise(SIGSEGV), "");
    const std::string report = dir.read("user/ME_CE");
    // SIGSEGV is signal 11 on Linux, hence 0xb. The signal is raised in a child process, and the
    // parent reads the file it left.
    EXPECT_EQ(0u, report.rfind("Exception <0xb> occured at ", 0)) << report;
    EXPECT_NE(std::string::npos, report.find(" marks entry to function ReportWindowsException() >\n"));
    EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 2);
    EXPECT_EQ(0600, modeOf(dir.file("user/ME_CE")));
}

TEST_F(AssertTest, faultRecordKeepsTheFirstFault) {
    plat::FaultInfo first;
    first.code = 11;
    first.address = 0x1000;
    first.stackPointer = 0x2000;
    FaultRecord* record = captureExceptionInfo(first);
    plat::FaultInfo second;
    second.code = 4;
    // A later fault gets the same record back unchanged, so code 4 is ignored and the three values
    // of the first fault remain. A fault during the handling of another therefore cannot hide the
    // original cause.
    EXPECT_EQ(record, captureExceptionInfo(second));
    EXPECT_EQ(11u, record->code);
    EXPECT_EQ(0x1000u, record->address);
    EXPECT_EQ(0x2000u, record->stackPointer);
}
