// The application-base package's hooks and version: the hooks change nothing, the version is the package's fixed text.
#include <gtest/gtest.h>

#include <vector>

#include "mapplication/MapplicationModule.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class MapplicationModuleTest : public LoggedRuntimeTest {};

TEST_F(MapplicationModuleTest, HooksChangeNothingAndTheVersionIsFixed) {
    std::vector<Singleton*> before = globalSlots();
    mapplicationModuleInit();
    EXPECT_EQ("5.1.0.0", narrow(mapplicationModuleVersion()));
    mapplicationModuleExit();
    EXPECT_EQ(before, globalSlots());
    EXPECT_EQ("", logText());
}

} // namespace
