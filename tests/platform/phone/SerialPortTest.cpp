// Serial ports over pseudo-terminals: the device description's port map, line settings and time-outs, reads bounded
// by the time-outs, the modem status of a device whose other end is there or gone, and ports that cannot open.
#include <gtest/gtest.h>

#include <string>

#include "platform/phone/SerialPort.h"
#include "support/DeviceRootScope.h"
#include "support/PseudoTerminal.h"

using namespace plat;

namespace {

// Runs SerialPort on one end of a pseudo-terminal while the test plays the device at the other. A
// test maps a port name to a path in device.ini, then opens the port by that name. Settings and
// time-outs belong to the open port, and the time-outs decide how long a read waits. The later
// tests write bytes from the other end, hang it up to see the modem lines drop, and open a closed
// port again.
class SerialPortTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs without a
    // terminal.
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
    void mapPort(const std::string& name, const std::string& path)
    {
        // The remark ahead of the entry makes the lookup pass a line that maps nothing.
        root.write("device.ini", "# serial ports\n" + name + "=" + path + "\n");
    }
    // Short time-outs, so that a silent read ends at once.
    static SerialTimeouts quick()
    {
        // The multipliers keep their defaults. Tests that expect bytes raise readConstant from 20
        // to 5000.
        SerialTimeouts t;
        t.readInterval = 10;
        t.readConstant = 20;
        return t;
    }

    DeviceRootScope root;
    PseudoTerminal pty;
};

// The key is written to device.ini and portName is what gets opened, so a row can show two
// spellings meeting.
struct NameRow {
    const char* name;
    const char* portName;
    const char* key;
};

class SerialPortNameTest : public SerialPortTest, public ::testing::WithParamInterface<NameRow> {};

TEST_P(SerialPortNameTest, NameMapsThroughTheDescription)
{
    mapPort(GetParam().key, pty.slavePath());
    EXPECT_EQ(SerialPort::hostPath(GetParam().portName), pty.slavePath());
    SerialPort port;
    EXPECT_TRUE(port.open(GetParam().portName));
    EXPECT_TRUE(port.isOpen());
}

// The prefixed COM10 has no colon yet finds the key COM10:, and com7: finds COM7:. The row's name
// becomes part of the test's name, so it must be one word and unique.
INSTANTIATE_TEST_SUITE_P(Rows, SerialPortNameTest,
                         ::testing::Values(NameRow{"Colon", "COM3:", "COM3:"},
                                           NameRow{"DevicePrefix", "\\\\.\\COM10", "COM10:"},
                                           NameRow{"LowerCase", "com7:", "COM7:"}),
                         [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

TEST_F(SerialPortTest, UnmappedOrMissingDevicesDoNotOpen)
{
    mapPort("COM4:", root.file("nothing-here"));
    SerialPort port;
    // COM5: has no entry, while COM4: has one whose path does not exist. Both end in a plain
    // false.
    EXPECT_FALSE(port.open("COM5:"));
    EXPECT_FALSE(port.open("COM4:"));
    EXPECT_FALSE(port.open("LPT1:"));
    EXPECT_FALSE(port.isOpen());
    uint32_t lines = 0;
    EXPECT_FALSE(port.modemStatus(lines));
    uint8_t b = 0;
    // An unopened port reads -1, unlike the 0 of an open but silent one.
    EXPECT_EQ(port.read(&b, 1), -1);
}

TEST_F(SerialPortTest, PlainFileIsNoPort)
{
    // The file exists and holds bytes, so its being there is not enough for a port.
    mapPort("COM4:", root.write("plain", "$GPRMC"));
    SerialPort port;
    EXPECT_FALSE(port.open("COM4:"));
}

TEST_F(SerialPortTest, LineSettingsAreKept)
{
    mapPort("COM1:", pty.slavePath());
    SerialPort port;
    ASSERT_TRUE(port.open("COM1:"));
    // The state is read first and then changed, so fields not named here keep the port's own
    // values.
    SerialState state;
    ASSERT_TRUE(port.getState(state));
    state.baudRate = 57600;
    state.byteSize = 8;
    state.parity = false;
    state.stopBits = 0;
    state.binary = true;
    state.parityCheck = true;
    ASSERT_TRUE(port.setState(state));
    SerialState back;
    ASSERT_TRUE(port.getState(back));
    EXPECT_EQ(back.baudRate, 57600u);
    EXPECT_EQ(back.byteSize, 8);
    EXPECT_FALSE(back.parity);
    EXPECT_EQ(back.stopBits, 0);
    EXPECT_TRUE(back.binary);
    EXPECT_TRUE(back.parityCheck);
    // 12345 is not one of the usual line rates, and it is refused rather than rounded to a near
    // one.
    state.baudRate = 12345;
    EXPECT_FALSE(port.setState(state));
}

TEST_F(SerialPortTest, TimeoutsAreKept)
{
    mapPort("COM1:", pty.slavePath());
    SerialPort port;
    ASSERT_TRUE(port.open("COM1:"));
    SerialTimeouts set;
    set.readInterval = 10;
    set.readMultiplier = 6;
    set.readConstant = 500;
    set.writeMultiplier = 6;
    set.writeConstant = 500;
    ASSERT_TRUE(port.setTimeouts(set));
    SerialTimeouts back;
    ASSERT_TRUE(port.getTimeouts(back));
    EXPECT_EQ(back.readInterval, 10u);
    EXPECT_EQ(back.readMultiplier, 6u);
    EXPECT_EQ(back.readConstant, 500u);
    EXPECT_EQ(back.writeMultiplier, 6u);
    EXPECT_EQ(back.writeConstant, 500u);
}

TEST_F(SerialPortTest, ReadGivesWhatCameAndNothingWhenSilent)
{
    mapPort("COM1:", pty.slavePath());
    SerialPort port;
    ASSERT_TRUE(port.open("COM1:"));
    ASSERT_TRUE(port.setTimeouts(quick()));
    uint8_t buffer[1024];
    // Silence is no error: the read waits out the short time-outs and gives 0.
    EXPECT_EQ(port.read(buffer, sizeof buffer), 0);
    const std::string line = "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32\r\n";
    ASSERT_TRUE(pty.write(line));
    SerialTimeouts waitLonger = quick();
    // The longer constant gives the bytes time to arrive on a slow machine. The read still returns
    // with the line alone, far short of the 1024 bytes asked for.
    waitLonger.readConstant = 5000;
    ASSERT_TRUE(port.setTimeouts(waitLonger));
    const int got = port.read(buffer, sizeof buffer);
    ASSERT_EQ(got, static_cast<int>(line.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), line);
}

TEST_F(SerialPortTest, ReadStopsAtTheAskedSize)
{
    mapPort("COM1:", pty.slavePath());
    SerialPort port;
    ASSERT_TRUE(port.open("COM1:"));
    ASSERT_TRUE(port.setTimeouts(quick()));
    ASSERT_TRUE(pty.write("0123456789"));
    uint8_t buffer[4];
    SerialTimeouts waitLonger = quick();
    waitLonger.readConstant = 5000;
    ASSERT_TRUE(port.setTimeouts(waitLonger));
    EXPECT_EQ(port.read(buffer, 4), 4);
    // Ten bytes were sent and four asked for, so the read gives the first four in order.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");
}

TEST_F(SerialPortTest, ModemLinesDropWhenTheOtherEndGoes)
{
    mapPort("COM1:", pty.slavePath());
    SerialPort port;
    ASSERT_TRUE(port.open("COM1:"));
    pty.releaseSlave();
    ASSERT_TRUE(port.setTimeouts(quick()));
    uint32_t lines = 0;
    ASSERT_TRUE(port.modemStatus(lines));
    EXPECT_NE(lines, 0u);
    pty.hangUp();
    // The call still succeeds after the hang-up. Lines at 0 tell that the device is gone, and the
    // read then gives -1 instead of 0.
    ASSERT_TRUE(port.modemStatus(lines));
    EXPECT_EQ(lines, 0u);
    uint8_t buffer[16];
    EXPECT_EQ(port.read(buffer, sizeof buffer), -1);
}

TEST_F(SerialPortTest, ClosedPortOpensAgain)
{
    mapPort("COM2:", pty.slavePath());
    SerialPort port;
    ASSERT_TRUE(port.open("COM2:"));
    port.close();
    EXPECT_FALSE(port.isOpen());
    // The same object takes the same port again, so close must leave nothing behind that blocks a
    // new open.
    EXPECT_TRUE(port.open("COM2:"));
}

}  // namespace
