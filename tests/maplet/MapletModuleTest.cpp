// The maplet package's hooks and version: the hooks change nothing, the version is the package's fixed text.
#include <gtest/gtest.h>

#include <vector>

#include "maplet/MapletModule.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class MapletModuleTest : public LoggedRuntimeTest {};

TEST_F(MapletModuleTest, HooksChangeNothingAndTheVersionIsFixed) {
    std::vector<Singleton*> before = globalSlots();
    mapletModuleInit();
    EXPECT_EQ("5.1.0.0", narrow(mapletModuleVersion()));
    mapletModuleExit();
    EXPECT_EQ(before, globalSlots());
    EXPECT_EQ("", logText());
}

} // namespace
