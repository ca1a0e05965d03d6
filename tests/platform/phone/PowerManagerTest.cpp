// The power manager keeps device requirements by handle and the system power state; tests can refuse requirements.
#include <gtest/gtest.h>

#include "platform/phone/PowerManager.h"

using namespace plat;

namespace {

// Drives device power requirements and the system power state, then checks the outcome through
// PowerScript and the state getter. A requirement is followed from its handle to its release, a
// refused one up to its error. PowerScript is reached through static calls, so the fixture resets
// it before and after each test, and no requirement, refusal or state passes to the next one.
class PowerManagerTest : public ::testing::Test {
protected:
    void SetUp() override { PowerScript::reset(); }
    void TearDown() override { PowerScript::reset(); }
};

}  // namespace

TEST_F(PowerManagerTest, RequirementsHoldUntilReleased) {
    EXPECT_EQ(-1, PowerScript::requiredState(u"BKL1:"));
    PowerRequirementHandle dim = 0, full = 0;
    ASSERT_EQ(0, setPowerRequirement(u"BKL1:", DEVICE_POWER_OFF, dim));
    ASSERT_EQ(0, setPowerRequirement(u"BKL1:", DEVICE_POWER_FULL, full));
    EXPECT_NE(0u, dim);
    EXPECT_NE(dim, full);
    EXPECT_EQ(DEVICE_POWER_FULL, PowerScript::requiredState(u"BKL1:"));
    EXPECT_EQ(-1, PowerScript::requiredState(u"AUD1:"));
    EXPECT_EQ(0, releasePowerRequirement(full));
    // Releasing one handle takes away that requirement alone: FULL goes and the OFF still held by
    // dim shows again.
    EXPECT_EQ(DEVICE_POWER_OFF, PowerScript::requiredState(u"BKL1:"));
    // A handle is good for one release. The repeat gives an error and leaves dim releasable.
    EXPECT_EQ(POWER_E_INVALID_HANDLE, releasePowerRequirement(full));
    EXPECT_EQ(0, releasePowerRequirement(dim));
    EXPECT_EQ(-1, PowerScript::requiredState(u"BKL1:"));
}

TEST_F(PowerManagerTest, RefusedRequirementsGiveTheErrorAndHoldNothing) {
    PowerScript::refuseRequirements(87);
    PowerRequirementHandle handle = 0;
    EXPECT_EQ(87, setPowerRequirement(u"BKL1:", DEVICE_POWER_FULL, handle));
    EXPECT_EQ(-1, PowerScript::requiredState(u"BKL1:"));
}

TEST_F(PowerManagerTest, SystemStateIsSetByNameOrByFlags) {
    std::u16string name;
    uint32_t flags = 0;
    getSystemPowerState(name, flags);
    EXPECT_EQ(u"on", name);
    EXPECT_EQ(POWER_STATE_ON, flags);
    PowerScript::setSystemState(u"unattended", POWER_STATE_UNATTENDED);
    getSystemPowerState(name, flags);
    EXPECT_EQ(u"unattended", name);
    EXPECT_EQ(POWER_STATE_UNATTENDED, flags);
    // The state before is unattended, so reading on afterwards proves this call changed it.
    setSystemPowerState(u"", POWER_STATE_ON);
    getSystemPowerState(name, flags);
    EXPECT_EQ(u"on", name);
    EXPECT_EQ(POWER_STATE_ON, flags);
    setSystemPowerState(u"backlightoff", 0x10000000);
    getSystemPowerState(name, flags);
    EXPECT_EQ(u"backlightoff", name);
    EXPECT_EQ(0x10000000u, flags);
}
