// test-labels: threads
// Program starts: "X.exe" runs the executable X of its folder with the command line's words, without waiting;
// tests can have starts only recorded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "platform/fs/DevicePath.h"
#include "platform/os/Process.h"
#include "support/TempDir.h"
#include "support/Within.h"

namespace {

// Runs small shell scripts as device programs and checks what reached them. A test writes a script
// into the temporary device root under a name without ".exe", sets its execute bit and starts it
// by device path. Since a start does not wait, the script answers through a file in its own
// folder, which the test polls for with within5s. The device root, the list of recorded starts and
// the recorded-only switch outlive a single test, so the fixture resets them around it.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::setDeviceRoot(root.path());
        plat::clearRecordedProcessStarts();
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT has ended the test body early, so a failed test cannot
        // leave later ones with starts that run nothing.
        plat::setProcessStartsRecordedOnly(false);
        plat::clearRecordedProcessStarts();
        plat::setDeviceRoot("");
    }

    TempDir root;
};

TEST_F(ProcessTest, AnExeNameRunsTheProgramOfItsFolderWithTheWords)
{
    // The script finds its folder through $0 and joins its arguments with single spaces. "restart
    // now", with two spaces, therefore comes back as "restart now" if it was split into two words;
    // passed on as one word it would keep both spaces.
    std::string script = root.write("apps/Writer", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n");
    chmod(script.c_str(), 0700);
    ASSERT_TRUE(plat::startProcess(u"\\apps\\Writer.exe", u"restart  now"));
    EXPECT_TRUE(within5s([&] { return root.read("apps/ran.txt") == "restart now\n"; }));
    // A start that really runs is recorded too, and the record keeps the command line as given,
    // with both spaces.
    auto starts = plat::recordedProcessStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, u"\\apps\\Writer.exe");
    EXPECT_EQ(starts[0].commandLine, u"restart  now");
}

// Whether this process has a child that has ended and was not reaped, left as a zombie.
bool hasEndedChild()
{
    // With no ended child, WNOHANG makes waitid return 0 and leaves si_pid at 0; with no children
    // at all the call fails. Both count as no zombie. WNOWAIT leaves a found child unreaped, so
    // looking does not remove what the test looks for.
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

TEST_F(ProcessTest, AProgramThatEndsLeavesNoZombieBehind)
{
    std::string script = root.write("apps/Quick", "#!/bin/sh\necho done > \"$(dirname \"$0\")/ran.txt\"\n");
    chmod(script.c_str(), 0700);
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(plat::startProcess(u"\\apps\\Quick.exe", u""));
        EXPECT_TRUE(within5s([&] { return root.read("apps/ran.txt") == "done\n"; }));
        EXPECT_TRUE(within5s([] { return !hasEndedChild(); }));
        // Empties the answer, so the next round cannot pass on the output of this one.
        root.write("apps/ran.txt", "");
    }
}

// A started program has a screen of its own: the input script and the screenshot of the run belong to the program
// the run started, while the rest of the environment (the run's length among it) is passed on.
TEST_F(ProcessTest, TheRunsInputScriptAndScreenshotStayWithTheStartingProgram)
{
    // The answer is written to env.tmp and then moved into place, so a non-empty env.txt is a
    // complete one. An unset and an empty variable both print as "[]".
    std::string script = root.write("apps/Env", "#!/bin/sh\n"
                                                "here=$(dirname \"$0\")\n"
                                                "echo \"[$OSTREL_INPUT_SCRIPT][$OSTREL_SCREENSHOT][$OSTREL_RUN_SECONDS]\" "
                                                "> \"$here/env.tmp\"\n"
                                                "mv \"$here/env.tmp\" \"$here/env.txt\"\n");
    chmod(script.c_str(), 0700);
    const char* names[] = {"OSTREL_INPUT_SCRIPT", "OSTREL_SCREENSHOT", "OSTREL_RUN_SECONDS"};
    std::string kept[3];
    // Tells an unset variable from one set to the empty string, so that the restore at the end
    // brings back the right one of the two.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        kept[i] = v ? v : "";
    }
    setenv("OSTREL_INPUT_SCRIPT", "/tmp/steps.txt", 1);
    setenv("OSTREL_SCREENSHOT", "/tmp/screen.png", 1);
    setenv("OSTREL_RUN_SECONDS", "7", 1);
    ASSERT_TRUE(plat::startProcess(u"\\apps\\Env.exe", u""));
    EXPECT_TRUE(within5s([&] { return !root.read("apps/env.txt").empty(); }));
    // The two variables of the screen arrive without their values, while the run's length of 7
    // comes through unchanged.
    EXPECT_EQ(root.read("apps/env.txt"), "[][][7]\n");
    EXPECT_STREQ(std::getenv("OSTREL_INPUT_SCRIPT"), "/tmp/steps.txt") << "the starting program keeps its own";
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], kept[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// A run can hold an input script for a program it starts, under a variable named after the program: that program
// gets it as its own input script, any other program none.
TEST_F(ProcessTest, AScriptNamedForTheStartedProgramBecomesItsInputScript)
{
    struct Row {
        const char* name;
        const char* program;
        const char* variable;
        const char* value;
        const char* seen;
    };
    // The starting program has /tmp/steps.txt as its own script in all rows, so "[]" also shows
    // that this one is not handed down. In the last row setenv accepts the hyphen, but a shell
    // variable name cannot hold one, and the program is expected to get no script.
    const Row rows[] = {
        {"named_for_it", "Intro", "OSTREL_INPUT_SCRIPT_Intro", "/tmp/intro.txt", "[/tmp/intro.txt]"},
        {"named_for_another", "Intro", "OSTREL_INPUT_SCRIPT_Other", "/tmp/other.txt", "[]"},
        {"empty", "Intro", "OSTREL_INPUT_SCRIPT_Intro", "", "[]"},
        {"name_no_variable_carries", "My-Intro", "OSTREL_INPUT_SCRIPT_My-Intro", "/tmp/intro.txt", "[]"},
    };
    const std::string own = std::getenv("OSTREL_INPUT_SCRIPT") ? std::getenv("OSTREL_INPUT_SCRIPT") : "";
    setenv("OSTREL_INPUT_SCRIPT", "/tmp/steps.txt", 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string program = std::string("apps/") + row.program;
        const std::string path = root.write(program, "#!/bin/sh\n"
                                                     "here=$(dirname \"$0\")\n"
                                                     "echo \"[$OSTREL_INPUT_SCRIPT]\" > \"$here/env.tmp\"\n"
                                                     "mv \"$here/env.tmp\" \"$here/env.txt\"\n");
        chmod(path.c_str(), 0700);
        // Clears the previous row's answer; otherwise the wait below could end at once on old
        // text.
        root.write("apps/env.txt", "");
        setenv(row.variable, row.value, 1);
        // The program names are plain ASCII, so widening char by char gives the right UTF-16 text.
        ASSERT_TRUE(plat::startProcess(u"\\apps\\" + std::u16string(row.program, row.program + strlen(row.program)) +
                                           u".exe",
                                       u""));
        EXPECT_TRUE(within5s([&] { return !root.read("apps/env.txt").empty(); }));
        EXPECT_EQ(root.read("apps/env.txt"), std::string(row.seen) + "\n");
        // Without this the script named for Intro would still be set in the next row, where only
        // the one for Other may be.
        unsetenv(row.variable);
    }
    EXPECT_STREQ(std::getenv("OSTREL_INPUT_SCRIPT"), "/tmp/steps.txt") << "the starting program keeps its own";
    if (own.empty())
        unsetenv("OSTREL_INPUT_SCRIPT");
    else
        setenv("OSTREL_INPUT_SCRIPT", own.c_str(), 1);
}

TEST_F(ProcessTest, AMissingProgramFails)
{
    EXPECT_FALSE(plat::startProcess(u"\\apps\\Nothing.exe", u""));
    // Writing x creates apps/Folder as a directory: the path exists, but a directory is not a
    // program to run.
    root.write("apps/Folder/x", "");
    EXPECT_FALSE(plat::startProcess(u"\\apps\\Folder", u""));
}

TEST_F(ProcessTest, RecordedOnlyStartsRunNothing)
{
    plat::setProcessStartsRecordedOnly(true);
    // The same missing program that fails above now succeeds, which shows that recording does not
    // look for the file.
    EXPECT_TRUE(plat::startProcess(u"\\apps\\Nothing.exe", u"restart"));
    ASSERT_EQ(plat::recordedProcessStarts().size(), 1u);
    EXPECT_EQ(plat::recordedProcessStarts()[0].commandLine, u"restart");
    plat::clearRecordedProcessStarts();
    EXPECT_TRUE(plat::recordedProcessStarts().empty());
}

} // namespace
