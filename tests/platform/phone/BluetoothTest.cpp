// test-labels: threads
// Bluetooth over the device description: the inquiry finds the devices it lists, an RFCOMM socket connects to a
// listed device's serial stream (a pseudo-terminal), receives within their time-outs, ends when the device goes
// away, and a close from another thread wakes a waiting receive.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/phone/BluetoothInquiry.h"
#include "platform/phone/RfcommSocket.h"
#include "support/DeviceRootScope.h"
#include "support/PseudoTerminal.h"
#include "support/Within.h"

using namespace plat;

namespace {

// Describes devices in a device.ini under a temporary device root and lets a pseudo-terminal play
// the receiver. A bluetoothDevice line holds the address, the channel, the path of the serial
// stream and the name. The inquiry lists these lines, and a socket that was opened first connects
// to the stream of the matching one. What the test writes to the pseudo-terminal is what the
// socket receives, and hanging it up stands for the device going away.
constexpr uint64_t GPS_ADDRESS = 0x000B0D886A1FULL;

class BluetoothTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
    void describe(const std::string& lines) { root.write("device.ini", lines); }
    // The receiver on channel 1 over the pseudo-terminal.
    void describeReceiver(const std::string& extra = "")
    {
        // Extra lines come before the receiver, so a test can add a setting or further devices in
        // front of it.
        describe(extra + "bluetoothDevice=00:0B:0D:88:6A:1F,1," + pty.slavePath() + ",GPS Receiver\n");
    }
    // Leaves the family at the default of the address type; the test for a foreign family changes
    // it afterwards.
    static BluetoothSocketAddress addressOf(uint64_t device, uint32_t channel)
    {
        BluetoothSocketAddress a;
        a.address = device;
        a.channel = channel;
        return a;
    }
    // An open socket connected to the receiver.
    void connectReceiver()
    {
        int error = 0;
        ASSERT_TRUE(socket.open(error));
        ASSERT_TRUE(socket.connect(addressOf(GPS_ADDRESS, 1), error)) << error;
    }

    // Members are destroyed in reverse order: the socket goes first, while the pseudo-terminal and
    // the device root still exist.
    DeviceRootScope root;
    PseudoTerminal pty;
    RfcommSocket socket;
};

TEST_F(BluetoothTest, InquiryFindsTheDescribedDevicesInOrderUpToTheLimit)
{
    // Covers short addresses, an empty name and a name with a comma. Only the first three commas
    // separate fields, so "Müller, Sohn" stays whole.
    describe("bluetoothDevice=00:0B:0D:88:6A:1F,1,/dev/null,GPS Receiver\n"
             "bluetoothDevice=1122334455,3,/dev/null,\n"
             "bluetoothDevice=AA,2,/dev/null,M\xc3\xbc"
             "ller, Sohn\n");
    std::vector<FoundBluetoothDevice> found;
    int error = 0;
    ASSERT_TRUE(bluetoothInquiry(16, found, error));
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(u"GPS Receiver", found[0].name);
    EXPECT_EQ(0x000B0D886A1FULL, found[0].address.address);
    EXPECT_EQ(1u, found[0].address.channel);
    EXPECT_EQ(BLUETOOTH_FAMILY, found[0].address.family);
    EXPECT_EQ(u"", found[1].name);
    EXPECT_EQ(0x1122334455ULL, found[1].address.address);
    EXPECT_EQ(3u, found[1].address.channel);
    EXPECT_EQ(u"M\u00fcller, Sohn", found[2].name);

    // The vector still holds three devices from the first inquiry; a size of 2 shows that the
    // result replaces them and stops at the limit.
    ASSERT_TRUE(bluetoothInquiry(2, found, error));
    EXPECT_EQ(2u, found.size());
}

TEST_F(BluetoothTest, InquiryFindsNothingWithoutDevicesAndFailsWithTheRadioOff)
{
    std::vector<FoundBluetoothDevice> found;
    int error = 0;
    EXPECT_TRUE(bluetoothInquiry(16, found, error));
    EXPECT_TRUE(found.empty());

    // The receiver is listed, so the failure comes from the radio setting alone. It stops the
    // opening of a socket with the same error.
    describeReceiver("bluetooth=off\n");
    EXPECT_FALSE(bluetoothInquiry(16, found, error));
    EXPECT_EQ(ENETDOWN, error);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(socket.open(error));
    EXPECT_EQ(ENETDOWN, error);
}

TEST_F(BluetoothTest, ConnectReachesOnlyADescribedDeviceOnItsChannel)
{
    // Device 42 is described, but its stream path names a file that does not exist.
    describeReceiver("bluetoothDevice=42,1," + root.file("no-such-device") + ",Gone\n");
    struct Row {
        const char* name;
        BluetoothSocketAddress address;
        int error;
    };
    // Address and channel are those of the reachable receiver, so the family alone can cause the
    // refusal.
    BluetoothSocketAddress otherFamily = addressOf(GPS_ADDRESS, 1);
    otherFamily.family = 2;
    // An address that no line describes is unreachable; a described one with the wrong channel or
    // a missing stream refuses the connection.
    const Row rows[] = {
        {"NotInRange", addressOf(0x99, 1), EHOSTUNREACH},
        {"OtherChannel", addressOf(GPS_ADDRESS, 2), ECONNREFUSED},
        {"StreamMissing", addressOf(0x42, 1), ECONNREFUSED},
        {"OtherFamily", otherFamily, EAFNOSUPPORT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RfcommSocket s;
        int error = 0;
        ASSERT_TRUE(s.open(error));
        EXPECT_FALSE(s.connect(row.address, error));
        EXPECT_EQ(row.error, error);
    }
    // This socket was not opened, and connect reports that before it gets to the device, which is
    // a valid one.
    RfcommSocket closed;
    int error = 0;
    EXPECT_FALSE(closed.connect(addressOf(GPS_ADDRESS, 1), error));
    EXPECT_EQ(ENOTSOCK, error);
}

TEST_F(BluetoothTest, ReceivesWhatTheDeviceSendsAndTimesOutWhenItIsSilent)
{
    describeReceiver();
    connectReceiver();
    uint8_t buffer[64];
    int error = 0;
    EXPECT_EQ(RfcommSocket::TIMED_OUT, socket.receive(buffer, sizeof buffer, 20, error));
    // A time-out of -1 must also come back as timed out here, not wait without end.
    EXPECT_EQ(RfcommSocket::TIMED_OUT, socket.receive(buffer, sizeof buffer, -1, error));

    ASSERT_TRUE(pty.write("$GPGGA\r\n"));
    std::string got;
    // The 8 bytes may arrive in several pieces, so they are gathered over repeated short receives;
    // a time-out on the way adds nothing.
    ASSERT_TRUE(within5s([&] {
        const int n = socket.receive(buffer, sizeof buffer, 20, error);
        if (n > 0)
            got.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        return got.size() >= 8;
    }));
    EXPECT_EQ("$GPGGA\r\n", got);
}

TEST_F(BluetoothTest, ADeviceThatGoesAwayEndsTheLink)
{
    describeReceiver();
    connectReceiver();
    pty.hangUp();
    uint8_t buffer[16];
    int error = 0;
    int n = RfcommSocket::TIMED_OUT;
    // The hang-up need not show in the first receive, so time-outs are passed over until another
    // result comes.
    ASSERT_TRUE(within5s([&] {
        n = socket.receive(buffer, sizeof buffer, 20, error);
        return n != RfcommSocket::TIMED_OUT;
    }));
    // 0 marks the end of the link, which differs from the result for a silent device.
    EXPECT_EQ(0, n);
}

TEST_F(BluetoothTest, CloseFromAnotherThreadWakesAWaitingReceive)
{
    describeReceiver();
    connectReceiver();
    // Starts with a value other than the expected 0, so a 0 must come from the receive itself.
    std::atomic<int> result{RfcommSocket::TIMED_OUT};
    std::atomic<bool> entering{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        uint8_t buffer[16];
        int error = 0;
        entering = true;
        // Far longer than the wait below: only the close can end it in time.
        result = socket.receive(buffer, sizeof buffer, 600000, error);
        done = true;
    });
    EXPECT_TRUE(within5s([&] { return entering.load(); }));
    socket.close();
    const bool ended = within5s([&] { return done.load(); });
    // If the close did not wake the reader, hanging up ends its receive, so that join returns and
    // the test fails instead of blocking.
    if (!ended)
        pty.hangUp();
    reader.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(0, result.load());
    EXPECT_FALSE(socket.isOpen());

    // Closed, the socket can be opened and connected again.
    connectReceiver();
    EXPECT_TRUE(socket.isOpen());
}

}  // namespace
