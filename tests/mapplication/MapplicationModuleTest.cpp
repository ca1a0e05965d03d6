// The application-base package's hooks and version: the hooks change nothing, the version is the package's fixed text.
#include <gtest/gtest.h>

#include <vector>

#include "mapplication/MapplicationModule.h"
#include "mbase/GlobalContext.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class MapplicationModuleTest : public LoggedRuntimeTest {};

TEST_F(MapplicationModuleTest, HooksChangeNothingAndTheVersionIsFixed) {
    std::vector<Singleton*> before;
    for (int n = GlobalContext::FIRST_SLOT; n <= GlobalContext::LAST_SLOT; ++n)
        before.push_back(GlobalContext::getSlot(n));
    mapplicationModuleInit();
    EXPECT_EQ("5.1.0.0", narrow(mapplicationModuleVersion()));
    mapplicationModuleExit();
    std::vector<Singleton*> after;
    for (int n = GlobalContext::FIRST_SLOT; n <= GlobalContext::LAST_SLOT; ++n)
        after.push_back(GlobalContext::getSlot(n));
    EXPECT_EQ(before, after);
    EXPECT_EQ("", logText());
}

} // namespace
