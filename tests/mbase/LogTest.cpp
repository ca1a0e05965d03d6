// test-labels: threads
// The process log: line format, thread and source columns, the default and debug logs, the file sinks,
// and whole lines when many threads log at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "RuntimeTestSupport.h"
#include "support/TempDir.h"
#include "mbase/AppendFileLog.h"
#include "mbase/DebugLog.h"
#include "mbase/DebugOutputStream.h"
#include "mbase/FileLog.h"
#include "mbase/Monitor.h"
#include "mbase/SystemContext.h"
#include "mbase/Thread.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Clock.h"

namespace {

// 2008-01-05 09:03:07.042 UTC.
constexpr int64_t kJan05 = 1199523787042LL;

// Lower-case hexadecimal without leading zeros, so the length varies and the tests have to work
// out the padding from it. A 32-bit value needs at most 8 digits and the terminator.
std::string hexId(uint32_t id) {
    char text[16];
    snprintf(text, sizeof text, "%x", id);
    return text;
}

// Sends the debug output to a file for the scope.
class DebugOutputFile {
public:
    // The old value is copied into a string before setenv, which may invalidate the pointer from
    // getenv. dir is declared before previous and so is ready when the body asks it for a path.
    DebugOutputFile() : previous(getenv("OSTREL_DEBUG_LOG") ? getenv("OSTREL_DEBUG_LOG") : "") {
        setenv("OSTREL_DEBUG_LOG", dir.file("debug.txt").c_str(), 1);
    }
    // Restores the variable before dir is destroyed. A variable that was set but empty cannot be
    // told from a missing one and ends up unset.
    ~DebugOutputFile() {
        if (previous.empty()) {
            unsetenv("OSTREL_DEBUG_LOG");
        } else {
            setenv("OSTREL_DEBUG_LOG", previous.c_str(), 1);
        }
    }
    // Reads the file anew on each call, so a test sees what has been written out so far and not
    // what a stream still holds back.
    std::string text() const { return dir.read("debug.txt"); }

private:
    TempDir dir;
    std::string previous;
};

}  // namespace

using LogTest = RuntimeTest;

// A thread without a name shows four dashes. The blanks fill up for short ids: with 4 digits there
// are 10 - 4 + 1 = 7, with 8 digits there are 3, so the text starts in the same column.
TEST_F(LogTest, lineFormatWithLevelTimeAndThreadColumn) {
    plat::TestClock::set(kJan05, 1000);
    System::setTimeBase();
    LogCapture capture;
    Log::getLog()->log(String("text"), 2);
    const std::string id = hexId(Thread::currentThreadID());
    const std::string blanks(10 - id.size() + 1, ' ');
    EXPECT_EQ("INFO ; Jan 05 09:03:07:042; ----[" + id + "]:" + blanks + "text\n", capture.text());
}

TEST_F(LogTest, levelNames) {
    struct Row {
        int level;
        const char* prefix;
    };
    // Short names are padded to five characters to keep the columns aligned. Levels outside 0 to 5
    // give an empty name and only the separator, so the level must be checked before it is used to
    // pick a name.
    const Row rows[] = {{0, "-----; "}, {1, "DEBUG; "}, {2, "INFO ; "}, {3, "WARN ; "},
                        {4, "ERROR; "}, {5, "FATAL; "}, {6, "; "},      {-1, "; "}};
    for (const Row& row : rows) {
        // A new capture for each row, so the text begins with this row's line.
        LogCapture capture;
        Log::getLog()->log(u"x", row.level);
        EXPECT_EQ(0u, capture.text().rfind(row.prefix, 0)) << row.level << ": " << capture.text();
    }
}

TEST_F(LogTest, valueForms) {
    LogCapture capture;
    Log::getLog()->log(-42, 4);
    // The cast selects the overload for a string pointer; a null pointer there is logged as the
    // word null.
    Log::getLog()->log(static_cast<const String*>(nullptr), 4);
    String s("string");
    Log::getLog()->log(&s, 4);
    const std::string text = capture.text();
    EXPECT_NE(std::string::npos, text.find(" -42\n"));
    EXPECT_NE(std::string::npos, text.find(" null\n"));
    EXPECT_NE(std::string::npos, text.find(" string\n"));
}

// The padding depends on the length of the id alone, so a one-letter name moves the text to the
// left compared with the four dashes of an unnamed thread.
TEST_F(LogTest, namedThreadColumn) {
    LogCapture capture;
    struct Logger : Runnable {
        void run() override {
            // Only the running thread can ask for its own id. It is read after join, when the
            // write is finished.
            id = Thread::currentThreadID();
            Log::getLog()->log(u"from S", 4);
        }
        uint32_t id = 0;
    } logger;
    Thread thread(&logger, String("S"));
    thread.start();
    ASSERT_TRUE(thread.join(-1));
    const std::string id = hexId(logger.id);
    EXPECT_NE(std::string::npos, capture.text().find("; S[" + id + "]:" + std::string(10 - id.size() + 1, ' ') + "from S\n"));
}

// These lines carry no level or time. "(unknown source)" has 16 characters, "(12):" has 5, and one
// blank makes 22. The long line has to come first, since the 17 blanks of the second rely on the
// width it left behind.
TEST_F(LogTest, sourceLineWithoutFileName) {
    LogCapture capture;
    Log::getLog()->log(nullptr, 12, u"text");
    Log::getLog()->log("a.cpp", 7, String("more"));
    // 22 characters widen the column to 27: 5 blanks; the next line keeps that width.
    EXPECT_EQ("(unknown source)(12):      text\na.cpp(7): " + std::string(27 - 10, ' ') + "more\n", capture.text());
}

TEST_F(LogTest, defaultLogDiscardsAndIsReplacedByTheFirstLog) {
    Log* first = Log::getLog();
    EXPECT_TRUE(first->isDefault());
    EXPECT_EQ(first, Log::getLog());
    first->log(u"nothing", 4);
    DebugOutputFile output;
    // The constructor installs the new log as the process log, which is why it is not passed to
    // setLog here.
    DebugLog* debug = new DebugLog;
    EXPECT_EQ(debug, Log::getLog());
    EXPECT_FALSE(debug->isDefault());
    debug->log(u"Logging Errors", 4);
    EXPECT_NE(std::string::npos, output.text().find("ERROR; "));
    EXPECT_NE(std::string::npos, output.text().find("]:"));
    // The position equals the total length minus the 15 characters of the message and its line
    // feed, so nothing may follow the message.
    EXPECT_EQ(output.text().size() - std::string("Logging Errors\n").size(), output.text().find("Logging Errors\n"));
}

// The stream gathers characters and passes them on in blocks. Of the 600 letters 512 go out and 88
// stay behind; flush does not move them, and the line feed sends 88 + 1, which makes 601.
TEST_F(LogTest, debugSinkPassesAtLineFeedOrAt512Characters) {
    DebugOutputFile output;
    DebugOutputStream sink;
    Exception* err = nullptr;
    for (int i = 0; i < 600; ++i) sink.write('a' + i % 26, err);
    EXPECT_EQ(512u, output.text().size());
    sink.flush(err);
    EXPECT_EQ(512u, output.text().size());
    sink.write('\n', err);
    EXPECT_EQ(601u, output.text().size());
    EXPECT_EQ(nullptr, err);
}

// Creating a second log replaces the first, so a pointer to the first must not be used afterwards.
// If its line were lost, find would answer npos, the largest value, and the comparison would fail.
TEST_F(LogTest, secondDebugLogDeletesAndFlushesTheFirst) {
    DebugOutputFile output;
    new DebugLog;
    Log::getLog()->log(u"one", 4);
    new DebugLog;
    Log::getLog()->log(u"two", 4);
    const std::string text = output.text();
    EXPECT_LT(text.find("one\n"), text.find("two\n"));
}

TEST_F(LogTest, setLogInstallsAndDeletesThePrevious) {
    LogCapture first;
    // Installing the log that is already installed must not delete it, or the next call would use
    // a dead object.
    Log::setLog(first.log);
    EXPECT_EQ(first.log, Log::getLog());
    Log::getLog()->log(u"still alive", 4);
    EXPECT_NE(std::string::npos, first.text().find("still alive\n"));
    LogCapture second;
    EXPECT_EQ(second.log, Log::getLog());
    // Null removes the current log and brings back the default one, so getLog still answers an
    // object.
    Log::setLog(nullptr);
    EXPECT_TRUE(Log::getLog()->isDefault());
}

TEST_F(LogTest, fileLogReplacesItsFile) {
    TempDir dir;
    // The root has to be set before the log is created, because the device path given to FileLog
    // is resolved below it.
    plat::setDeviceRoot(dir.path());
    dir.write("log.txt", "old contents\n");
    new FileLog(String("\\log.txt"));
    Log::getLog()->log(u"fresh", 4);
    // Deleting the log before reading means the check does not depend on when FileLog writes out
    // its lines.
    Log::deleteLog();
    const std::string text = dir.read("log.txt");
    EXPECT_EQ(std::string::npos, text.find("old contents"));
    EXPECT_NE(std::string::npos, text.find("fresh\n"));
    plat::setDeviceRoot("");
}

// The file is read while the log is still installed, so a line must have reached it by the time
// log returns. The old contents go when the log is created, before anything is logged.
TEST_F(LogTest, appendFileLogEmptiesAtStartAndAppendsEachLine) {
    TempDir dir;
    plat::setDeviceRoot(dir.path());
    dir.write("append.txt", "old\n");
    new AppendFileLog(String("\\append.txt"));
    EXPECT_EQ("", dir.read("append.txt"));
    Log::getLog()->log(u"first", 4);
    EXPECT_NE(std::string::npos, dir.read("append.txt").find("first\n"));
    Log::getLog()->log(u"second", 4);
    EXPECT_NE(std::string::npos, dir.read("append.txt").find("second\n"));
    Log::deleteLog();
    plat::setDeviceRoot("");
}

// The threads build their text alone and hand it over in one call, so log has to keep the prefix,
// text and line feed together. A mixed line fails the match of the whole line, and a lost one
// shows in the count of 8 * 200 = 1600.
TEST_F(LogTest, linesOfManyThreadsStayWhole) {
    LogCapture capture;
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    struct Writer : Runnable {
        void run() override {
            for (int i = 0; i < kLines; ++i) {
                String text("line ");
                text.append(i).append(" of writer ").append(number).append(" ends here");
                Log::getLog()->log(text, 4);
            }
        }
        int number = 0;
    } writers[kThreads];
    Thread* threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        writers[t].number = t;
        threads[t] = new Thread(&writers[t], String("L"));
        threads[t]->start();
    }
    for (int t = 0; t < kThreads; ++t) {
        // The writers are on the stack and the threads use them, so each thread is joined before
        // it is deleted and before the array goes away.
        ASSERT_TRUE(threads[t]->join(-1));
        delete threads[t];
    }
    const std::regex line(R"(ERROR; [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d:\d{3}; L\[[0-9a-f]+\]: +line \d+ of writer \d ends here)");
    std::istringstream lines(capture.text());
    std::string one;
    int count = 0;
    while (std::getline(lines, one)) {
        EXPECT_TRUE(std::regex_match(one, line)) << one;
        ++count;
    }
    EXPECT_EQ(kThreads * kLines, count);
}
