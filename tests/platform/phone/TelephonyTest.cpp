// The phone's telephony: line devices and the handset's numbers from the device description, read into records
// sized as the caller asks, steps a test makes fail, and calls appended to the outbox's call record.
#include "platform/phone/Telephony.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/Clock.h"
#include "support/DeviceRootScope.h"

using namespace plat;

namespace {

// Takes telephony from initialising through opening a line to shutting down, and checks what each
// step reads from device.ini. Records are filled in two rounds: the first call reports the size
// needed, the second, given that size, brings the text. TelephonyScript makes chosen steps fail
// and counts what is open, while TestClock fixes the time written to the call record. Both are
// reached through static calls, so the fixture puts them back after each test.
class TelephonyTest : public ::testing::Test {
protected:
    void SetUp() override { TelephonyScript::reset(); }
    void TearDown() override
    {
        TelephonyScript::reset();
        TestClock::clear();
    }

    // The text a record locates, without its terminator.
    static std::u16string text(const void* record, uint32_t size, uint32_t offset)
    {
        // Sizes count bytes with the terminator: 28 bytes give 28 / 2 - 1 = 13 characters. A size
        // of 0 would wrap around to a huge length without this return.
        if (size < 2)
            return u"";
        // The offset counts bytes from the start of the record, hence the step through a byte
        // pointer.
        const auto* start = reinterpret_cast<const char16_t*>(static_cast<const uint8_t*>(record) + offset);
        return std::u16string(start, size / 2 - 1);
    }

    DeviceRootScope root;
};

TEST_F(TelephonyTest, LineDevicesAndTheirNamesComeFromTheDeviceDescription)
{
    // The blank after the comma is not part of the name, as the comparison with "Cellular Line"
    // below shows.
    root.write("device.ini", "lineDevices=Modem, Cellular Line\n");
    LineAppHandle app = 0;
    uint32_t count = 0;
    ASSERT_EQ(0, telephonyInitialize(app, count, TELEPHONY_VERSION, 2));
    EXPECT_EQ(2u, count);
    uint32_t version = 0;
    EXPECT_EQ(0, telephonyNegotiateVersion(app, 1, TELEPHONY_VERSION, TELEPHONY_VERSION, version));
    EXPECT_EQ(TELEPHONY_VERSION, version);
    EXPECT_EQ(LINE_E_INCOMPATIBLEVERSION, telephonyNegotiateVersion(app, 1, 0x30000, 0x30000, version));
    // Devices are numbered from 0, so with two of them 1 is the cellular line and 2 is the first
    // bad number.
    EXPECT_EQ(LINE_E_BADDEVICEID, telephonyNegotiateVersion(app, 2, TELEPHONY_VERSION, TELEPHONY_VERSION, version));
    // A record of the fixed size learns what the whole answer needs; one of that size gets the name.
    std::vector<uint64_t> store(64);
    // The store is 64 words of 8 bytes, 512 in all, which aligns the record and leaves room for
    // text behind its fixed part.
    auto* caps = reinterpret_cast<LineDeviceCapabilities*>(store.data());
    caps->head.totalSize = sizeof(LineDeviceCapabilities);
    ASSERT_EQ(0, lineDeviceCapabilities(app, 1, version, caps));
    EXPECT_EQ(0u, caps->lineNameSize);
    // The name adds 28 bytes: 13 letters and a terminator of 2 bytes each.
    EXPECT_EQ(sizeof(LineDeviceCapabilities) + sizeof(u"Cellular Line"), caps->head.neededSize);
    caps->head.totalSize = caps->head.neededSize;
    ASSERT_EQ(0, lineDeviceCapabilities(app, 1, version, caps));
    EXPECT_EQ(u"Cellular Line", text(caps, caps->lineNameSize, caps->lineNameOffset));
    // Lacking room for the text is a success with size 0, but one byte less than the fixed part is
    // an error.
    caps->head.totalSize = sizeof(LineDeviceCapabilities) - 1;
    EXPECT_EQ(LINE_E_STRUCTURETOOSMALL, lineDeviceCapabilities(app, 0, version, caps));
    EXPECT_EQ(0, telephonyShutdown(app));
    EXPECT_EQ(LINE_E_INVALHANDLE, telephonyShutdown(app));
}

TEST_F(TelephonyTest, TheGeneralInformationCarriesTheHandsetsNumbers)
{
    root.write("device.ini", "serialNumber=354012345678901\nsubscriberNumber=+41791234567\n");
    LineAppHandle app = 0;
    uint32_t count = 0;
    ASSERT_EQ(0, telephonyInitialize(app, count, TELEPHONY_VERSION, 2));
    ASSERT_EQ(1u, count) << "a handset has its cellular line";
    LineHandle line = 0;
    ASSERT_EQ(0, lineOpen(app, 0, line, TELEPHONY_VERSION, 4, 20));
    uint32_t extension = 0;
    EXPECT_EQ(0, lineNegotiateExtension(app, 0, TELEPHONY_VERSION, LINE_EXTENSION_VERSION, LINE_EXTENSION_VERSION,
                                        extension));
    EXPECT_EQ(LINE_EXTENSION_VERSION, extension);
    std::vector<uint64_t> store(64);
    auto* info = reinterpret_cast<LineGeneralInfo*>(store.data());
    info->head.totalSize = sizeof(LineGeneralInfo);
    // Pins the fixed part of the record, so a field added or widened shows up here.
    EXPECT_EQ(52u, sizeof(LineGeneralInfo));
    ASSERT_EQ(0, lineGeneralInfo(line, info));
    EXPECT_EQ(0u, info->serialNumberSize) << "no room for it yet";
    info->head.totalSize = info->head.neededSize;
    // totalSize tells the call how much it may fill, so a size beyond the 512 bytes of the store
    // must stop the test before the next call.
    ASSERT_LE(info->head.totalSize, store.size() * sizeof(uint64_t));
    ASSERT_EQ(0, lineGeneralInfo(line, info));
    EXPECT_EQ(u"354012345678901", text(info, info->serialNumberSize, info->serialNumberOffset));
    EXPECT_EQ(u"+41791234567", text(info, info->subscriberNumberSize, info->subscriberNumberOffset));
    // The description gives no manufacturer, and the field is then empty while the call succeeds.
    EXPECT_EQ(0u, info->manufacturerSize);
    // The count takes in the application and its line, one each.
    EXPECT_EQ(2, TelephonyScript::openCount());
    // The program's end closes its lines.
    EXPECT_EQ(0, telephonyShutdown(app));
    EXPECT_EQ(0, TelephonyScript::openCount());
    EXPECT_EQ(LINE_E_INVALHANDLE, lineGeneralInfo(line, info));
}

TEST_F(TelephonyTest, AStepATestNamesFailsOnItsCallOnce)
{
    // The last argument picks the call that fails: of the three below, the first and third succeed
    // and the second gives the error.
    TelephonyScript::failStep(TelephonyScript::GENERAL_INFO, LINE_E_OPERATIONFAILED, 2);
    LineAppHandle app = 0;
    uint32_t count = 0;
    ASSERT_EQ(0, telephonyInitialize(app, count, TELEPHONY_VERSION, 2));
    LineHandle line = 0;
    ASSERT_EQ(0, lineOpen(app, 0, line, TELEPHONY_VERSION, 4, 20));
    std::vector<uint64_t> store(64);
    auto* info = reinterpret_cast<LineGeneralInfo*>(store.data());
    info->head.totalSize = sizeof(LineGeneralInfo);
    EXPECT_EQ(0, lineGeneralInfo(line, info));
    EXPECT_EQ(LINE_E_OPERATIONFAILED, lineGeneralInfo(line, info));
    EXPECT_EQ(0, lineGeneralInfo(line, info));
    // Without a number the very next call of the step fails. The application opened earlier is
    // untouched and still shuts down.
    TelephonyScript::failStep(TelephonyScript::INITIALIZE, LINE_E_OPERATIONFAILED);
    LineAppHandle second = 0;
    EXPECT_EQ(LINE_E_OPERATIONFAILED, telephonyInitialize(second, count, TELEPHONY_VERSION, 2));
    EXPECT_EQ(0, telephonyShutdown(app));
}

// A call is one line of the call record, the time in UTC and the number; the record is the user's alone.
TEST_F(TelephonyTest, ACallIsAppendedToTheCallRecord)
{
    // 1717234200000 milliseconds after the epoch is 09:30:00 UTC on 1 June 2024. Advancing by
    // 60000 gives the 09:31:00 of the second line.
    TestClock::set(1717234200000LL, 1000);
    // The entry is looked up by library and name and comes back without its signature, so the cast
    // must match the real function.
    auto call = reinterpret_cast<MakeCallProc>(findTelephonyEntry("cellcore.dll", "tapiRequestMakeCallW"));
    ASSERT_NE(nullptr, call);
    EXPECT_EQ(0, call(u"+41441234567", nullptr, nullptr, nullptr));
    TestClock::advance(60000);
    EXPECT_EQ(0, call(u"0441234567p12", nullptr, nullptr, nullptr));
    EXPECT_EQ(callRecordPath(), root.file("outbox/calls.txt"));
    EXPECT_EQ("2024-06-01T09:30:00Z +41441234567\n2024-06-01T09:31:00Z 0441234567p12\n",
              root.read("outbox/calls.txt"));
    struct stat st {};
    ASSERT_EQ(0, stat(callRecordPath().c_str(), &st));
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // A number that would write a line of its own, and none at all, are no destination.
    EXPECT_EQ(CALL_E_INVALDESTADDRESS, call(u"+4144\n2024-06-01T09:32:00Z 0900", nullptr, nullptr, nullptr));
    EXPECT_EQ(CALL_E_INVALDESTADDRESS, call(u"", nullptr, nullptr, nullptr));
    TelephonyScript::failStep(TelephonyScript::MAKE_CALL, CALL_E_NOREQUESTRECIPIENT);
    EXPECT_EQ(CALL_E_NOREQUESTRECIPIENT, call(u"+41441234567", nullptr, nullptr, nullptr));
    const std::string record = root.read("outbox/calls.txt");
    // Two refused numbers and one failed step later, the record still has its two lines.
    EXPECT_EQ(2, std::count(record.begin(), record.end(), '\n'));
}

TEST_F(TelephonyTest, AHandsetWithoutTheCellularLineHasNoPhoneLibrary)
{
    EXPECT_NE(nullptr, findTelephonyEntry("cellcore.dll", "tapiRequestMakeCallW"));
    EXPECT_EQ(nullptr, findTelephonyEntry("cellcore.dll", "somethingElse"));
    EXPECT_EQ(nullptr, findTelephonyEntry("other.dll", "tapiRequestMakeCallW"));
    // The entry was found a moment ago, so the description is read anew at each lookup and not
    // kept from the first.
    root.write("device.ini", "lineDevices=Modem\n");
    EXPECT_EQ(nullptr, findTelephonyEntry("cellcore.dll", "tapiRequestMakeCallW"));
    root.write("device.ini", "lineDevices=\n");
    LineAppHandle app = 0;
    // Starting from 7 proves that the call writes the 0. A key with no names means no lines,
    // unlike a missing key, which gives one.
    uint32_t count = 7;
    ASSERT_EQ(0, telephonyInitialize(app, count, TELEPHONY_VERSION, 2));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(0, telephonyShutdown(app));
}

} // namespace
