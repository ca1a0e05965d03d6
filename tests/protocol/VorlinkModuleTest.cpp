// The protocol and session packages' start and exit hooks: called in the application's order, they change nothing.
#include <gtest/gtest.h>

#include <vector>

#include "mbase/GlobalContext.h"
#include "protocol/SessionModule.h"
#include "protocol/VorlinkModule.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class VorlinkModuleTest : public LoggedRuntimeTest {
protected:
    static std::vector<Singleton*> slots() {
        std::vector<Singleton*> all;
        for (int n = GlobalContext::FIRST_SLOT; n <= GlobalContext::LAST_SLOT; ++n)
            all.push_back(GlobalContext::getSlot(n));
        return all;
    }
};

TEST_F(VorlinkModuleTest, HooksInStartAndExitOrderLeaveTheRuntimeAsItWas) {
    std::vector<Singleton*> before = slots();
    VorlinkModule::init();
    SessionModule::init();
    EXPECT_EQ(before, slots());
    SessionModule::deinit();
    VorlinkModule::deinit();
    EXPECT_EQ(before, slots());
    EXPECT_EQ("", logText());
}

} // namespace
