// Ending the program at once: the process ends with the code and without its exit handlers; tests record instead.
#include "platform/os/ProcessExit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

void sayGoodbye() { std::fputs("exit handler ran", stderr); }

TEST(ProcessExit, EndsAtOnceWithTheCodeAndNoExitHandler)
{
    EXPECT_EXIT(
        {
            std::atexit(sayGoodbye);
            plat::exitProcess(7);
        },
        ::testing::ExitedWithCode(7), "^$");
}

TEST(ProcessExit, RecordedEndsReturn)
{
    plat::setProcessExitsRecordedOnly(true);
    plat::clearRecordedProcessExits();
    plat::exitProcess(0);
    plat::exitProcess(3);
    EXPECT_EQ((std::vector<int>{0, 3}), plat::recordedProcessExits());
    plat::clearRecordedProcessExits();
    EXPECT_TRUE(plat::recordedProcessExits().empty());
    plat::setProcessExitsRecordedOnly(false);
}

} // namespace
