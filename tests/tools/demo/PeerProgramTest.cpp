// The demo programs' shared parts: the command line, the port file written whole, the log lines, a parent's end.
#include "demo/PeerProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ProgramProcess.h"
#include "support/TempDir.h"

namespace {

// What PeerProgram::log writes to standard error while it runs.
std::string loggedBy(const PeerProgram& program, const std::string& line, const TempDir& folder) {
    const std::string path = folder.file("stderr");
    // O_TRUNC empties the file on each call, so a caller looping over rows with one folder reads
    // back only the latest line.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Keeps the real standard error open under another number so it can be put back; until then
    // everything the test process writes to descriptor 2 lands in the file.
    const int kept = ::dup(2);
    ::dup2(file, 2);
    program.log(line);
    ::dup2(kept, 2);
    ::close(kept);
    ::close(file);
    return folder.read("stderr");
}

bool parse(PeerProgram& program, std::vector<std::string> args, std::string& error) {
    // The name takes the place of argv[0]. It goes in before any pointer is taken, since inserting
    // moves the strings and would leave pointers to them stale.
    args.insert(args.begin(), program.name);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return program.parse(static_cast<int>(argv.size()), argv.data(), error);
}

} // namespace

TEST(PeerProgramTest, ReadsItsOptionsAndRefusesOthers) {
    PeerProgram program("demo");
    std::string error;
    ASSERT_TRUE(parse(program, {"--parent", "4711", "--port-file", "/tmp/p"}, error)) << error;
    EXPECT_EQ("/tmp/p", program.portFile);
    EXPECT_EQ(4711, program.parent);
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* reason;
    } rows[] = {
        {"nothing", {}, "no port file given"},
        {"an option without its value", {"--port-file"}, "missing value of --port-file"},
        {"a negative parent", {"--port-file", "p", "--parent", "-3"}, "not a process id: -3"},
        {"a parent past the range", {"--port-file", "p", "--parent", "99999999999"}, "not a process id"},
        {"an empty parent", {"--port-file", "p", "--parent", ""}, "not a process id"},
        {"an unknown option", {"--port-file", "p", "--host", "0.0.0.0"}, "unknown option --host"},
    };
    for (const auto& row : rows) {
        // A fresh program for each row, so that a port file or parent accepted earlier cannot hide
        // a missing one.
        PeerProgram other("demo");
        EXPECT_FALSE(parse(other, row.args, error)) << row.name;
        EXPECT_NE(std::string::npos, error.find(row.reason)) << row.name << ": " << error;
        EXPECT_NE(std::string::npos, error.find("usage: demo --port-file <path>")) << row.name;
    }
}

TEST(PeerProgramTest, ThePortFileIsWrittenWholeReplacingAnOldOneAndRemovedOnlyWhileItIsOurs) {
    TempDir folder;
    PeerProgram program("demo");
    program.portFile = folder.write("port", "1\n");
    std::string error;
    ASSERT_TRUE(program.writePortFile(40123, error)) << error;
    EXPECT_EQ("40123\n", folder.read("port"));
    struct stat st;
    ASSERT_EQ(0, ::stat(program.portFile.c_str(), &st));
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // Only the port file is left: the temporary one was renamed.
    EXPECT_NE(0, ::access(folder.file("port." + std::to_string(::getpid()) + ".tmp").c_str(), F_OK));

    // A later run's port file is not removed by this one.
    folder.write("port", "40999\n");
    // The file now says 40999 while this program last wrote 40123, so the removal must leave it
    // alone.
    program.removePortFile();
    EXPECT_EQ("40999\n", folder.read("port"));
    // Writing again makes the file this program's own, so the same call now deletes it.
    ASSERT_TRUE(program.writePortFile(40123, error));
    program.removePortFile();
    EXPECT_NE(0, ::access(program.portFile.c_str(), F_OK));
}

TEST(PeerProgramTest, LogLinesShowControlCharactersAndLongLinesCut) {
    TempDir folder;
    PeerProgram program("demo");
    // A line break is written as the four characters \x0A, so text from outside cannot start a log
    // line of its own. Bytes beyond ASCII are escaped one by one, which turns the two-byte é into
    // \xC3\xA9. A cut line ends with its full length, here MAX_LOGGED + 5, not the length kept.
    const struct {
        const char* name;
        std::string line;
        std::string written;
    } rows[] = {
        {"plain text", "open map \"demo\"", "demo: open map \"demo\"\n"},
        {"a forged line", "a\nb: refused\r", "demo: a\\x0Ab: refused\\x0D\n"},
        {"bytes beyond ASCII", "caf\xC3\xA9\x7F", "demo: caf\\xC3\\xA9\\x7F\n"},
        {"a long line", std::string(PeerProgram::MAX_LOGGED + 5, 'x'),
         "demo: " + std::string(PeerProgram::MAX_LOGGED, 'x') + "... (" +
             std::to_string(PeerProgram::MAX_LOGGED + 5) + " bytes)\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.written, loggedBy(program, row.line, folder)) << row.name;
}

TEST(PeerProgramTest, AProcessIsGoneOnceEndedEvenBeforeItIsReaped) {
    EXPECT_FALSE(PeerProgram::processGone(::getpid()));
    ChildProcess child({"sleep", "300"});
    ASSERT_GT(child.pid, 0);
    EXPECT_FALSE(PeerProgram::processGone(child.pid));
    ASSERT_EQ(0, ::kill(child.pid, SIGKILL));
    // The killed child stays a zombie until its parent waits for it, and its process id still
    // exists meanwhile. processGone must already report it as gone in that state.
    EXPECT_TRUE(within5s([&] { return PeerProgram::processGone(child.pid); }));
    // ended() reaps the child, so the last check covers the other case, an id that no longer
    // belongs to it.
    EXPECT_TRUE(within5s([&] { return child.ended(); }));
    EXPECT_TRUE(PeerProgram::processGone(child.pid));
}
