// The application's settings in the registry: the key path after the registry key name and the application's name,
// a missing or unreadable value read as the fallback, and a write that makes the keys on the way.
#include "intro/AppProfile.h"

#include <gtest/gtest.h>

#include "support/DeviceRootScope.h"

namespace {

class AppProfileTest : public ::testing::Test {
protected:
    DeviceRootScope root;
    AppProfile profile{u"Tool"};
    void SetUp() override { profile.setRegistryKey(u"Maker Name"); }
};

TEST_F(AppProfileTest, ANumberIsWrittenUnderTheKeyNameTheApplicationAndTheSection)
{
    EXPECT_EQ(-7, profile.getInt(u"SETTINGS", u"Count", -7));
    ASSERT_TRUE(profile.writeInt(u"SETTINGS", u"Count", 3));
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Maker Name\\Tool\\SETTINGS\tCount\t4\t3\n", root.read("registry.txt"));
    EXPECT_EQ(3, profile.getInt(u"SETTINGS", u"Count", -7));
    EXPECT_EQ(-7, profile.getInt(u"OTHER", u"Count", -7));
}

TEST_F(AppProfileTest, AValueThatIsNoNumberReadsAsTheFallback)
{
    root.write("registry.txt", "HKEY_CURRENT_USER\\Software\\Maker Name\\Tool\\SETTINGS\tCount\t1\t12\n"
                               "HKEY_CURRENT_USER\\Software\\Maker Name\\Tool\\SETTINGS\tBytes\t3\t0102\n"
                               "HKEY_CURRENT_USER\\Software\\Maker Name\\Tool\\SETTINGS\tLarge\t4\t-2\n");
    EXPECT_EQ(5, profile.getInt(u"SETTINGS", u"Count", 5));
    EXPECT_EQ(5, profile.getInt(u"SETTINGS", u"Bytes", 5));
    EXPECT_EQ(-2, profile.getInt(u"SETTINGS", u"Large", 5));
}

} // namespace
