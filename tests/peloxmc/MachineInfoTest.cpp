// The handset's identity through the telephony: the serial and subscriber numbers of the cellular line, the device
// found by its line name, and each failing step with its own log line and the answer 0.
#include "peloxmc/MachineInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "mbase/String.h"
#include "platform/phone/Telephony.h"
#include "support/ByteStrings.h"
#include "support/LoggedRuntimeTest.h"

namespace {

using plat::TelephonyScript;

// TelephonyScript is called through static functions, so its devices, planned failures and open
// count outlast a single test. Resetting it on both sides keeps a failure planned in one test from
// reaching the next.
class MachineInfoTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        TelephonyScript::reset();
    }
    void TearDown() override
    {
        // The script is cleared before the base class tears down, the reverse of the order in
        // SetUp.
        TelephonyScript::reset();
        LoggedRuntimeTest::TearDown();
    }
};

TEST_F(MachineInfoTest, TheNumbersOfTheCellularLine)
{
    // The cellular line stands third, after two other devices, so the lookup has to walk past them
    // before it can open the line.
    root.write("device.ini", "lineDevices=Modem,IrDA,Cellular Line\nserialNumber=354012345678901\n"
                             "subscriberNumber=+41791234567\n");
    String serial, subscriber;
    EXPECT_EQ(1, GetMachineInfo(serial, subscriber));
    EXPECT_EQ("354012345678901", narrow(serial));
    EXPECT_EQ("+41791234567", narrow(subscriber));
    EXPECT_EQ(0, TelephonyScript::openCount()) << "the line closed and the telephony shut down";
    EXPECT_EQ(std::string::npos, logText().find("not found")) << logText();
}

// The device whose version cannot be agreed or whose capabilities cannot be read is passed over.
TEST_F(MachineInfoTest, TheLineDeviceIsFoundByItsExactName)
{
    root.write("device.ini", "lineDevices=Cellular Line 2,Cellular Line,Cellular Line\n");
    plat::LineAppHandle app = 0;
    uint32_t count = 0;
    ASSERT_EQ(0, plat::telephonyInitialize(app, count, plat::TELEPHONY_VERSION, 2));
    const uint32_t v = plat::TELEPHONY_VERSION;
    // Device 0 merely begins with the wanted name, so the answer is 1. Of two equal names the
    // lower number wins.
    EXPECT_EQ(1, FindLineDevice(app, count, v, v, "Cellular Line"));
    EXPECT_EQ(0, FindLineDevice(app, count, v, v, "Cellular Line 2"));
    EXPECT_EQ(-1, FindLineDevice(app, count, v, v, "Cellular"));
    // No device agrees to this version, so each is passed over and the answer is -1, the same as
    // for an unknown name.
    EXPECT_EQ(-1, FindLineDevice(app, count, 0x30000, 0x30000, "Cellular Line"));
    // Calls are counted from failStep on, not from the lookups above. The version is negotiated
    // once per device, so the second call belongs to device 1 and the search goes on to device 2.
    TelephonyScript::failStep(TelephonyScript::NEGOTIATE_VERSION, plat::LINE_E_OPERATIONFAILED, 2);
    EXPECT_EQ(2, FindLineDevice(app, count, v, v, "Cellular Line"));
    // Capabilities are read twice per device: reads 1 and 2 are for device 0, reads 3 and 4 for
    // device 1.
    TelephonyScript::failStep(TelephonyScript::DEVICE_CAPABILITIES, plat::LINE_E_OPERATIONFAILED, 4);
    EXPECT_EQ(2, FindLineDevice(app, count, v, v, "Cellular Line")) << "the second read of device 1 failed";
    EXPECT_EQ(0, plat::telephonyShutdown(app));
}

struct FailureRow {
    const char* name;
    const char* description;
    TelephonyScript::Step step;
    // Which call of the step fails, counted from 1. With 0 no failure is planned, step is ignored,
    // and the device description alone has to cause the failure.
    int call;
    // A part of the expected log line, searched for as a substring.
    const char* line;
};

class MachineInfoFailureTest : public MachineInfoTest, public ::testing::WithParamInterface<FailureRow> {};

// Each failure logs its own line, then "Unable to retrieve the serialnumber!", answers 0 and leaves nothing open.
TEST_P(MachineInfoFailureTest, AFailingStepLogsItsLineAndAnswersZero)
{
    const FailureRow& row = GetParam();
    root.write("device.ini", row.description);
    if (row.call > 0)
        TelephonyScript::failStep(row.step, plat::LINE_E_OPERATIONFAILED, row.call);
    String serial, subscriber;
    EXPECT_EQ(0, GetMachineInfo(serial, subscriber));
    // The caller's serial stays empty on failure, whichever step failed.
    EXPECT_EQ(0, serial.length());
    const std::string log = logText();
    const size_t own = log.find(row.line);
    ASSERT_NE(std::string::npos, own) << log;
    EXPECT_LT(own, log.find("Unable to retrieve the serialnumber!")) << log;
    EXPECT_EQ(0, TelephonyScript::openCount());
}

// No lineDevices entry is needed here: the lookup finds a cellular line without one, so these rows
// get as far as the step they fail.
const char* const kNumbers = "serialNumber=354012345678901\nsubscriberNumber=+41791234567\n";

// The number -2147483576 is LINE_E_OPERATIONFAILED, 0x80000048, printed as a signed 32-bit value.
// General info is fetched in two calls with separate log lines, hence the two rows that differ in
// the call number.
INSTANTIATE_TEST_SUITE_P(
    Steps, MachineInfoFailureTest,
    ::testing::Values(
        FailureRow{"NoCellularLine", "lineDevices=Modem\nserialNumber=1\n", TelephonyScript::INITIALIZE, 0,
                   "GetTSPLineDeviceID "},
        FailureRow{"Initialize", kNumbers, TelephonyScript::INITIALIZE, 1,
                   "GetMachineInfo::lineInitialize failed -2147483576"},
        FailureRow{"Open", kNumbers, TelephonyScript::OPEN, 1, "GetMachineInfo::lineOpen failed -2147483576"},
        FailureRow{"Extension", kNumbers, TelephonyScript::NEGOTIATE_EXTENSION, 1,
                   "GetMachineInfo::lineNegotiateExtVersion failed -2147483576"},
        FailureRow{"FirstGeneralInfo", kNumbers, TelephonyScript::GENERAL_INFO, 1,
                   "GetMachineInfo::lineGetGeneralInfo(I) failed -2147483576"},
        FailureRow{"SecondGeneralInfo", kNumbers, TelephonyScript::GENERAL_INFO, 2,
                   "GetMachineInfo::lineGetGeneralInfo(II) failed -2147483576"},
        FailureRow{"NoSerialNumber", "subscriberNumber=+41791234567\n", TelephonyScript::INITIALIZE, 0,
                   "SerialNumber not found!"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// Without a subscriber number the serial number is still read.
TEST_F(MachineInfoTest, ASerialNumberWithoutASubscriberNumber)
{
    root.write("device.ini", "serialNumber=354012345678901\n");
    String serial, subscriber;
    // Unlike a missing serial number, a missing subscriber number is logged but does not change
    // the answer 1.
    EXPECT_EQ(1, GetMachineInfo(serial, subscriber));
    EXPECT_EQ("354012345678901", narrow(serial));
    EXPECT_EQ(0, subscriber.length());
    EXPECT_NE(std::string::npos, logText().find("SubscriberNumber not found!"));
    EXPECT_EQ(std::string::npos, logText().find("Unable to retrieve"));
}

} // namespace
