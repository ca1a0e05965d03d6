// The handset's description file: its entries in order and the value of one key.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fs/DeviceDescription.h"
#include "support/DeviceRootScope.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes small device.ini files into a DeviceRootScope and checks what the readers make of them:
// plain entries, the value of one key, Bluetooth device lines and the radio switch. entriesOf
// collects the callback's pairs, so that order and repeats can be compared in one step. It is
// given a path; the other readers take none and find device.ini through the device root, so the
// scope must outlive their calls.
Entries entriesOf(const std::string& path)
{
    Entries seen;
    plat::forEachDescriptionEntry(path, [&](const std::string& key, const std::string& value) {
        seen.emplace_back(key, value);
    });
    return seen;
}

TEST(DeviceDescriptionTest, EntriesComeTrimmedInFileOrderWithoutCommentsOrBareLines)
{
    DeviceRootScope root;
    const std::string path = root.write("device.ini",
                                        "# screen = none\r\n"
                                        "  screenWidth =  240 \r\n"
                                        "no separator here\n"
                                        "\n"
                                        "\t# indented = comment\n"
                                        "url=http://a/b?c=d\n"
                                        "empty=\n"
                                        "screenWidth=320");
    // A line splits at its first equals sign, so the url keeps its second one. An empty value
    // still makes an entry, a repeated key stays twice, and the last line counts without a line
    // break.
    const Entries expected = {{"screenWidth", "240"}, {"url", "http://a/b?c=d"}, {"empty", ""}, {"screenWidth", "320"}};
    EXPECT_EQ(expected, entriesOf(path));
    EXPECT_TRUE(entriesOf(root.file("missing.ini")).empty());
}

TEST(DeviceDescriptionTest, AKeyGivesItsLastValueOrTheFallback)
{
    DeviceRootScope root;
    // No device.ini exists yet, so the fallback comes back. The file written next must be seen by
    // the following call, so this answer may not be kept.
    EXPECT_EQ("up", plat::deviceDescriptionValue("dataConnection", "up"));
    root.write("device.ini", "dataConnection = down\nother=1\ndataConnection=slow\n");
    EXPECT_EQ("slow", plat::deviceDescriptionValue("dataConnection", "up"));
    EXPECT_EQ("x", plat::deviceDescriptionValue("missing", "x"));
}

TEST(DeviceDescriptionTest, BluetoothDeviceLinesReadAddressChannelPathAndName)
{
    DeviceRootScope root;
    root.write("device.ini",
               "bluetoothDevice = 00:0b:0D:88:6A:1F , 1 , /dev/pts/7 , GPS, Receiver \n"
               "bluetoothDevice=FFFFFFFFFFFFFFFF,30,/dev/null,\n"
               "bluetoothDevice=12:34,1,/dev/null\n"
               "bluetoothDevice=12::34,1,/dev/null,double colon\n"
               "bluetoothDevice=1FFFFFFFFFFFFFFFF,1,/dev/null,seventeen digits\n"
               "bluetoothDevice=G1,1,/dev/null,not hexadecimal\n"
               "bluetoothDevice=1,one,/dev/null,channel no number\n"
               "bluetoothDevice=1,1,,no path\n");
    const std::vector<plat::DescribedBluetoothDevice> devices = plat::describedBluetoothDevices();
    // Two of the eight lines hold. The name is all that follows the third comma, so it may contain
    // commas or be empty, but the comma itself must be there: the third line lacks it and is
    // dropped.
    ASSERT_EQ(2u, devices.size());
    EXPECT_EQ(0x000B0D886A1FULL, devices[0].address);
    EXPECT_EQ(1, devices[0].channel);
    EXPECT_EQ("/dev/pts/7", devices[0].hostPath);
    EXPECT_EQ("GPS, Receiver", devices[0].name);
    // Sixteen hexadecimal digits fill the 64 bits; the line with seventeen is refused, not cut.
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFULL, devices[1].address);
    EXPECT_EQ(30, devices[1].channel);
    EXPECT_EQ("", devices[1].name);
}

TEST(DeviceDescriptionTest, TheBluetoothRadioIsOnUnlessTheDescriptionTurnsItOff)
{
    DeviceRootScope root;
    EXPECT_TRUE(plat::bluetoothRadioOn());
    root.write("device.ini", "bluetooth=off\n");
    EXPECT_FALSE(plat::bluetoothRadioOn());
}

}  // namespace
