// The component runtime's start-ups and ends: counted, nested, and an end without a start-up changes nothing.
#include "platform/os/ComRuntime.h"

#include <gtest/gtest.h>

namespace {

TEST(ComRuntimeTest, StartUpsAreEndedOneByOne)
{
    const int before = plat::comInitializations();
    EXPECT_TRUE(plat::initializeCom());
    EXPECT_TRUE(plat::initializeCom());
    EXPECT_EQ(before + 2, plat::comInitializations());
    plat::uninitializeCom();
    EXPECT_EQ(before + 1, plat::comInitializations());
    plat::uninitializeCom();
    EXPECT_EQ(before, plat::comInitializations());
}

TEST(ComRuntimeTest, AnEndWithoutAStartUpIsIgnored)
{
    while (plat::comInitializations() > 0)
        plat::uninitializeCom();
    plat::uninitializeCom();
    EXPECT_EQ(0, plat::comInitializations());
    EXPECT_TRUE(plat::initializeCom());
    EXPECT_EQ(1, plat::comInitializations());
    plat::uninitializeCom();
}

} // namespace
