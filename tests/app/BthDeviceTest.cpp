// The Bluetooth receiver's configuration file: its byte layout, the round trip of names and addresses, and the files
// that are refused.
#include "app/BthDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Sets only the family and the device address, the two members the round trip compares. Anything
// else in the structure keeps its default.
plat::BluetoothSocketAddress addressOf(uint16_t family, uint64_t device)
{
    plat::BluetoothSocketAddress a;
    a.family = family;
    a.address = device;
    return a;
}

// Hands the raw pointer from fromConfig to an owner, so each test frees its device. A refused file
// comes back as null, which lets the tests use the result as a truth value.
std::unique_ptr<BthDevice> read(const std::vector<uint8_t>& bytes)
{
    return std::unique_ptr<BthDevice>(BthDevice::fromConfig(bytes.data(), static_cast<int>(bytes.size())));
}

TEST(BthDeviceTest, ConfigHoldsLengthNameFamilyAndAddressLittleEndian)
{
    const BthDevice device(String(u"A\u00e9"), addressOf(32, 0x0102030405060708ULL));
    // Four bytes of length (2 units), then 0x0041 and 0x00E9, then family 32 as 20 00, then the
    // address from its lowest byte 08 up to 01: 18 bytes in all.
    const std::vector<uint8_t> expected = {0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0xE9, 0x00, 0x20,
                                           0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(expected, device.toConfig());
}

TEST(BthDeviceTest, NamesAndAddressesComeBackUnchanged)
{
    struct Row {
        const char* name;
        std::u16string deviceName;
        uint16_t family;
        uint64_t address;
    };
    // The length counts UTF-16 units, not characters: the emoji in the third row is a surrogate
    // pair and takes two. That row's address has all 64 bits set, so a narrowed field would show.
    const Row rows[] = {
        {"Plain", u"GPS Receiver", 32, 0x000B0D886A1FULL},
        {"Empty", u"", 32, 0},
        {"WideCharacters", u"\u00dcbersicht \u4e2d \xd83d\xde00", 2, 0xFFFFFFFFFFFFFFFFULL},
        {"Longest", std::u16string(BthDevice::MAX_CONFIG_NAME, u'x'), 32, 42},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BthDevice device(String(row.deviceName.c_str(), static_cast<int>(row.deviceName.size())),
                               addressOf(row.family, row.address));
        std::vector<uint8_t> bytes = device.toConfig();
        // Ten bytes follow the name, two of family and eight of address. "GPS Receiver" with 12
        // units gives 4 + 24 + 10 = 38 bytes, the empty name 14.
        EXPECT_EQ(4 + 2 * row.deviceName.size() + 10, bytes.size());
        // Bytes behind the fields do not matter.
        bytes.push_back(0x55);
        const std::unique_ptr<BthDevice> back = read(bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->name.equals(&device.name));
        EXPECT_EQ(row.family, back->address.family);
        EXPECT_EQ(row.address, back->address.address);
    }
}

TEST(BthDeviceTest, ShortOrOversizedFilesAreRefused)
{
    // Three units make 4 + 6 + 10 = 20 bytes. The first 7 of them end in the middle of the second
    // unit.
    const std::vector<uint8_t> whole = BthDevice(String(u"GPS"), addressOf(32, 7)).toConfig();
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Lengths such as 0x80000000 become 0 when doubled in 32 bits, so a size check must not wrap.
    // The last row is complete at 18 bytes, which leaves the zero unit as the reason to refuse it.
    const Row rows[] = {
        {"Empty", {}},
        {"LengthCut", {0x03, 0x00, 0x00}},
        {"NameCut", std::vector<uint8_t>(whole.begin(), whole.begin() + 7)},
        {"AddressCut", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"NameLongerThanAllowed", {0x01, 0x01, 0x00, 0x00}},
        {"LengthAtTheLimitOfItsField", {0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00}},
        {"NegativeAsSigned", {0x00, 0x00, 0x00, 0x80}},
        {"ZeroInTheName", {0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x20, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(read(row.bytes));
    }
    // A size of 18 would be enough for a two-unit name, so the null pointer itself must be
    // refused.
    EXPECT_FALSE(BthDevice::fromConfig(nullptr, 18));
    EXPECT_TRUE(read(whole));
}

}  // namespace
