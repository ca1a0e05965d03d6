// The protocol and session packages' start and exit hooks: called in the application's order, they change nothing.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/SessionModule.h"
#include "protocol/VorlinkModule.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class VorlinkModuleTest : public LoggedRuntimeTest {};

TEST_F(VorlinkModuleTest, HooksInStartAndExitOrderLeaveTheRuntimeAsItWas) {
    std::vector<Singleton*> before = globalSlots();
    VorlinkModule::init();
    SessionModule::init();
    EXPECT_EQ(before, globalSlots());
    SessionModule::deinit();
    VorlinkModule::deinit();
    EXPECT_EQ(before, globalSlots());
    EXPECT_EQ("", logText());
}

} // namespace
