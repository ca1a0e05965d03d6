// test-labels: threads
// The Bluetooth GPS receiver over the device description's devices in range, each device's serial stream a
// pseudo-terminal the test feeds: the inquiry, device selection, the configuration file, the reader thread's events
// and lines, failed connections, a silent device, a close while the reader waits, and a device that goes away.
#include "app/BthGPSProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoggedRuntimeTest.h"
#include "support/PseudoTerminal.h"
#include "support/Within.h"

namespace {

const char* const GGA_LINE = "$GPGGA,114601.000,5032.1280,N,00703.3710,E,1,09,1.0,120.0,M,47.0,M,,0000*5A\r\n";
const char* const RMC_LINE = "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32\r\n";

// Cuts each unit to one byte, so it is only good for the plain ASCII names and sentences used
// here.
std::string narrow(const String& s)
{
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// The fourth argument of gpsCall is not kept. The comparison lets a test check a whole sequence of
// events at once, including that nothing extra came.
struct Call {
    int event;
    int flag;
    int error;
    bool operator==(const Call& o) const { return event == o.event && flag == o.flag && error == o.error; }
};

// The events in order; as the GPS command does, the sentence text is fetched inside the call.
class Events : public MGPSListener {
public:
    // Runs on the reader's thread while the test thread looks at the results. The sentence is
    // fetched before the lock is taken, so this class never holds its lock while it calls into the
    // provider.
    void gpsCall(int event, int flag, int error, int) override
    {
        std::string text;
        // Read once into a local, because the test thread may set the member to null between the
        // check and the use.
        GpsDevice* asked = device;
        if (event == SENTENCE && asked) {
            String sentence;
            asked->getSentenceText(sentence);
            text = narrow(sentence);
        }
        std::lock_guard<std::mutex> held(lock);
        seen.push_back({event, flag, error});
        if (event == SENTENCE)
            texts.push_back(text);
    }
    // Returns a copy made under the lock, so the caller can go through it while the reader adds
    // further events.
    std::vector<Call> all()
    {
        std::lock_guard<std::mutex> held(lock);
        return seen;
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> held(lock);
        return texts;
    }
    // Works on the copy from all() and must not hold the lock itself: all() takes it, and a
    // std::mutex cannot be locked twice by one thread.
    size_t count(int event)
    {
        size_t n = 0;
        for (const Call& e : all())
            n += e.event == event;
        return n;
    }

    // Atomic because the test thread sets it while the reader's thread may be in gpsCall. While it
    // is null, events are still recorded, with an empty text for a sentence.
    std::atomic<GpsDevice*> device{nullptr};

private:
    // Guards both lists below.
    std::mutex lock;
    std::vector<Call> seen;
    std::vector<std::string> texts;
};

// Each test gets a fresh pseudo-terminal, listener and provider. TearDown disposes of the provider
// before the members are destroyed, so the listener and the terminal are still there while the
// reader ends.
class BthGPSProviderTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        ASSERT_TRUE(pty.ok());
        provider = new BthGPSProvider(&events, nullptr);
        events.device = provider;
    }
    void TearDown() override
    {
        dispose();
        LoggedRuntimeTest::TearDown();
    }
    // Detaches the listener first, so that an event arriving from now on does not start a call
    // into a provider that is going away. The pointer is then cleared, so TearDown can call this
    // again after a test has done so itself.
    void dispose()
    {
        events.device = nullptr;
        if (provider)
            provider->dispose();
        provider = nullptr;
    }
    // Writes the description as a whole, so every call has to name all devices and the radio state
    // that are to hold from then on.
    void describe(const std::string& lines) { root.write("device.ini", lines); }
    // The receiver in range on channel 1, its stream the pseudo-terminal.
    void describeReceiver(const std::string& extra = "")
    {
        // The fields are address, channel, stream and name. The extra lines come first, so a
        // device given there is listed before the receiver.
        describe(extra + "bluetoothDevice=00:0B:0D:88:6A:1F,1," + pty.slavePath() + ",GPS Receiver\n");
    }
    // The list ends with a null entry, and a null list gives no names. The names are copied before
    // the list is freed, and freeing must also clear the caller's pointer.
    std::vector<std::string> query()
    {
        MCHAR** list = provider->queryDevices(0);
        std::vector<std::string> names;
        for (int i = 0; list && list[i]; ++i)
            names.push_back(narrow(String(list[i])));
        provider->freeDeviceList(list);
        EXPECT_EQ(nullptr, list);
        return names;
    }
    // Selects the described receiver and opens: connected at the end.
    void connectReceiver()
    {
        describeReceiver();
        // selectDevice finds only devices the provider already knows, from an inquiry or a loaded
        // configuration, so the inquiry has to come first.
        query();
        ASSERT_TRUE(provider->selectDevice(u"GPS Receiver"));
        provider->open(1);
        // open does not report the result itself; the event comes from the reader's thread and has
        // to be waited for. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(within5s([&] { return events.count(MGPSListener::CONNECTED) == 1; }));
        EXPECT_EQ(GpsDevice::CONNECTED, provider->getConnectionState());
    }
    // Searches the whole log of the test so far, not only the newest message.
    bool logged(const std::string& text) { return logText().find(text) != std::string::npos; }

    PseudoTerminal pty;
    Events events;
    BthGPSProvider* provider = nullptr;
};

TEST_F(BthGPSProviderTest, AnswersTheDeviceClassAndNeitherSearchesNorPolls)
{
    EXPECT_TRUE(provider->instanceof(OID_LISTENER));
    EXPECT_FALSE(provider->canAutoConnect(0));
    // Must do nothing: the state is still idle and no event has been recorded at the end.
    provider->autoConnect();
    EXPECT_FALSE(provider->requestPosition());
    EXPECT_FALSE(provider->hasDevice());
    EXPECT_EQ(GpsDevice::IDLE, provider->getConnectionState());
    EXPECT_TRUE(events.all().empty());
}

TEST_F(BthGPSProviderTest, InquiryListsTheDevicesInRangeAndAnUnnamedOneAsUnknow)
{
    // Nothing follows the last comma, so this device has no name. It is listed under the
    // placeholder "unknow" and can be selected by it like any other.
    describeReceiver("bluetoothDevice=1122334455,1,/dev/null,\n");
    const std::vector<std::string> names = query();
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("unknow", names[0]);
    EXPECT_EQ("GPS Receiver", names[1]);
    EXPECT_TRUE(provider->selectDevice(u"unknow"));
    EXPECT_TRUE(provider->hasDevice());
    EXPECT_FALSE(provider->selectDevice(u"Other"));
    EXPECT_FALSE(provider->selectDevice(nullptr));
}

TEST_F(BthGPSProviderTest, EveryListedNameIsFreedUpToTheInquiryLimit)
{
    std::string lines;
    // One device more than the limit, each with its own address and name. The last name expected
    // is "Receiver 15", so 16 are listed and "Receiver 16" is left out.
    for (int i = 0; i < BthGPSProvider::MAX_RESPONSES + 1; ++i)
        lines += "bluetoothDevice=" + std::to_string(100 + i) + ",1,/dev/null,Receiver " + std::to_string(i) + "\n";
    describe(lines);
    const std::vector<std::string> names = query();
    ASSERT_EQ(static_cast<size_t>(BthGPSProvider::MAX_RESPONSES), names.size());
    EXPECT_EQ("Receiver 15", names.back());
}

TEST_F(BthGPSProviderTest, InquiryWithTheRadioOffAnswersNothingAndSaysWhy)
{
    // The receiver stays described, so the missing answer comes from the radio and not from an
    // empty neighbourhood.
    describeReceiver("bluetooth=off\n");
    EXPECT_EQ(nullptr, provider->queryDevices(0));
    EXPECT_TRUE(logged("WSALookupServiceBegin failed: ")) << logText();
    EXPECT_TRUE(logged(" please check bluetooth stack")) << logText();
    // The failed inquiry has made no device known, so there is nothing to select.
    EXPECT_FALSE(provider->selectDevice(u"GPS Receiver"));
}

TEST_F(BthGPSProviderTest, StoredConfigurationLoadsTheSameDeviceIntoAnotherProvider)
{
    describeReceiver();
    query();
    provider->storeDeviceCfg(u"\\bth.cfg", u"GPS Receiver");
    const std::string bytes = root.read("bth.cfg");
    // Length field, 12 units of name, then family and address: 38 bytes.
    ASSERT_EQ(4u + 2 * 12 + 10, bytes.size());
    // The size is given because the zero bytes would otherwise end the string at the first one.
    EXPECT_EQ(std::string("\x0c\0\0\0G\0P\0S\0", 10), bytes.substr(0, 10));
    // 00:0B:0D:88:6A:1F is stored as a 64-bit number from its lowest byte, so 1F comes first and
    // the unused upper bytes are zero at the end.
    EXPECT_EQ(std::string("\x1f\x6a\x88\x0d\x0b\0\0\0", 8), bytes.substr(bytes.size() - 8));

    dispose();
    // This provider makes no inquiry, so the file is its only source for the device.
    provider = new BthGPSProvider(&events, nullptr);
    events.device = provider;
    MCHAR buffer[32] = {0};
    ASSERT_TRUE(provider->loadDeviceCfg(u"\\bth.cfg", buffer, 32));
    EXPECT_EQ("GPS Receiver", narrow(String(buffer)));
    // The loaded address reaches the receiver.
    ASSERT_TRUE(provider->selectDevice(buffer));
    provider->open(1);
    EXPECT_TRUE(within5s([&] { return events.count(MGPSListener::CONNECTED) == 1; }));
}

TEST_F(BthGPSProviderTest, ConfigurationThatCannotBeLoadedOrStoredIsLogged)
{
    // The "k" is a marker: it must still be there after both failed loads.
    MCHAR buffer[8] = {u'k', 0};
    EXPECT_FALSE(provider->loadDeviceCfg(u"\\missing.cfg", buffer, 8));
    EXPECT_TRUE(logged("BthGPSProvider::loadDeviceCfg unable to load config ")) << logText();

    // The length says five units but only one follows, so the file is cut within the name.
    root.write("short.cfg", std::string("\x05\0\0\0A\0", 6));
    EXPECT_FALSE(provider->loadDeviceCfg(u"\\short.cfg", buffer, 8));
    // The ending "IO-error" tells this message from the one for the missing file, which is already
    // in the log.
    EXPECT_TRUE(logged("BthGPSProvider::loadDeviceCfg unable to load config  IO-error")) << logText();
    EXPECT_FALSE(provider->selectDevice(u"A"));
    EXPECT_EQ(u'k', buffer[0]);

    // An unknown name is refused before anything is written, so the file reads as empty below.
    provider->storeDeviceCfg(u"\\bth.cfg", u"Nobody");
    EXPECT_TRUE(logged("BthGPSProvider::storeDeviceCfg unknow device Nobody")) << logText();
    EXPECT_EQ("", root.read("bth.cfg"));
}

TEST_F(BthGPSProviderTest, NameThatDoesNotFitTheBufferIsKnownButNotCopied)
{
    // Eight units of name, family 32 and the address: 4 + 16 + 10 = 30 bytes.
    root.write("bth.cfg", std::string("\x08\0\0\0R\0e\0c\0e\0i\0v\0e\0r\0\x20\0\x1f\x6a\x88\x0d\x0b\0\0\0", 30));
    MCHAR buffer[8] = {u'k', 0};
    // True says that the device was loaded, not that its name was copied. Eight units plus the
    // terminator need nine places, one more than this buffer has.
    EXPECT_TRUE(provider->loadDeviceCfg(u"\\bth.cfg", buffer, 8));
    EXPECT_EQ(u'k', buffer[0]);
    EXPECT_TRUE(logged("BthGPSProvider::loadDeviceCfg device->name 'Receiver' to long")) << logText();
    EXPECT_TRUE(provider->selectDevice(u"Receiver"));

    // The smallest buffer that holds the name with its terminator.
    MCHAR wide[9] = {0};
    EXPECT_TRUE(provider->loadDeviceCfg(u"\\bth.cfg", wide, 9));
    EXPECT_EQ("Receiver", narrow(String(wide)));
}

TEST_F(BthGPSProviderTest, ReaderReportsTheConnectionAndEachLineInOrder)
{
    connectReceiver();
    // Bytes before the first "$" belong to no line.
    ASSERT_TRUE(pty.write(std::string("noise") + GGA_LINE + RMC_LINE));
    ASSERT_TRUE(within5s([&] { return events.count(MGPSListener::SENTENCE) == 2; }));
    // The flag is 1 only for the connection; the sentences carry 0.
    const std::vector<Call> expected = {{MGPSListener::CONNECTED, 1, 0},
                                         {MGPSListener::SENTENCE, 0, 0},
                                         {MGPSListener::SENTENCE, 0, 0}};
    EXPECT_EQ(expected, events.all());
    const std::string gga(GGA_LINE);
    const std::string rmc(RMC_LINE);
    // The carriage return stays, the line feed does not.
    EXPECT_EQ((std::vector<std::string>{gga.substr(0, gga.size() - 1), rmc.substr(0, rmc.size() - 1)}),
              events.lines());
    String text;
    provider->getSentenceText(text);
    // The provider keeps the latest sentence, so a listener that wants each one has to fetch it
    // within its event, as Events does.
    EXPECT_EQ(rmc.substr(0, rmc.size() - 1), narrow(text));
}

TEST_F(BthGPSProviderTest, LongLineKeepsItsFirst255Bytes)
{
    connectReceiver();
    std::string line = "$GPRMC,";
    // Each digit follows from its position, the first being "7" at index 7, so a lost or shifted
    // byte would show in the comparison.
    while (line.size() < 400)
        line += static_cast<char>('0' + line.size() % 10);
    ASSERT_TRUE(pty.write(line + "\n"));
    ASSERT_TRUE(within5s([&] { return events.count(MGPSListener::SENTENCE) == 1; }));
    EXPECT_EQ(line.substr(0, 255), events.lines().at(0));
}

TEST_F(BthGPSProviderTest, ConnectionsThatFailAreReported)
{
    struct Row {
        const char* name;
        std::string description;
        const char* logged;
        int error;
    };
    const std::string receiver = "bluetoothDevice=00:0B:0D:88:6A:1F,1," + pty.slavePath() + ",GPS Receiver\n";
    const Row rows[] = {
        {"NoDeviceSelected", "", "BthGPSProvider::open: no device selected", 0},
        {"OnlyOnAnotherChannel", "bluetoothDevice=00:0B:0D:88:6A:1F,2," + pty.slavePath() + ",GPS Receiver\n",
         "Unable to connect to device ", ECONNREFUSED},
        {"OutOfRange", "bluetoothDevice=42,1,/dev/null,Other\n", "Unable to connect to device ", EHOSTUNREACH},
        {"RadioOff", receiver + "bluetooth=off\n", "Unable to create socket ", ENETDOWN},
    };
    // Each row has its own provider and listener, so no selection or event carries over from the
    // row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Events failures;
        // The receiver is in range for the inquiry and the selection. The row's own description
        // replaces this one just before open, so the failure arises in connecting.
        describe(receiver);
        BthGPSProvider* device = new BthGPSProvider(&failures, nullptr);
        // Error 0 marks the row without a selected device; no system call has failed there, so
        // there is no code to report.
        if (row.error != 0) {
            MCHAR** list = device->queryDevices(0);
            device->freeDeviceList(list);
            ASSERT_TRUE(device->selectDevice(u"GPS Receiver"));
        }
        describe(row.description);
        device->open(1);
        EXPECT_TRUE(within5s([&] { return failures.count(MGPSListener::CONNECTION_FAILED) == 1; }));
        // Ends the reader before the events are compared, so a second report would be in the list
        // by then, and before the listener goes out of scope.
        device->dispose();
        EXPECT_EQ((std::vector<Call>{{MGPSListener::CONNECTION_FAILED, 0, row.error}}), failures.all());
        EXPECT_TRUE(logged(row.logged)) << logText();
    }
}

TEST_F(BthGPSProviderTest, CloseWhileTheReaderWaitsOnASilentDeviceEndsTheLinkAndOpenConnectsAgain)
{
    connectReceiver();
    // Nothing was sent, so the reader is waiting for input, and close has to end that wait. The
    // state afterwards is IDLE, not LOST as after a hang-up.
    provider->close();
    EXPECT_EQ(GpsDevice::IDLE, provider->getConnectionState());
    // A link closed here is not reported as closed by the receiver.
    EXPECT_EQ((std::vector<Call>{{MGPSListener::CONNECTED, 1, 0}}), events.all());

    // The selection survives close, so no new inquiry is needed. The listener still holds the
    // first connection, hence the count of two.
    provider->open(1);
    ASSERT_TRUE(within5s([&] { return events.count(MGPSListener::CONNECTED) == 2; }));
    ASSERT_TRUE(pty.write(RMC_LINE));
    EXPECT_TRUE(within5s([&] { return events.count(MGPSListener::SENTENCE) == 1; }));
}

TEST_F(BthGPSProviderTest, DeviceThatGoesAwayClosesTheLink)
{
    connectReceiver();
    ASSERT_TRUE(pty.write(RMC_LINE));
    ASSERT_TRUE(within5s([&] { return events.count(MGPSListener::SENTENCE) == 1; }));
    // The sentence has already arrived, so the hang-up cannot overtake it and the end of the link
    // is the only event left to come.
    pty.hangUp();
    ASSERT_TRUE(within5s([&] { return events.count(MGPSListener::LINK_CLOSED) == 1; }));
    EXPECT_EQ(GpsDevice::LOST, provider->getConnectionState());
    EXPECT_EQ(MGPSListener::LINK_CLOSED, events.all().back().event);
}

TEST_F(BthGPSProviderTest, DisposeWhileConnectedEndsTheReaderWithoutFurtherEvents)
{
    connectReceiver();
    // Disposed of here and not only in TearDown, so that the comparison sees everything the ending
    // reader might still have reported.
    dispose();
    EXPECT_EQ((std::vector<Call>{{MGPSListener::CONNECTED, 1, 0}}), events.all());
}

TEST_F(BthGPSProviderTest, SelectedDeviceOutlivesANewInquiryOfTheSameName)
{
    describeReceiver();
    query();
    ASSERT_TRUE(provider->selectDevice(u"GPS Receiver"));
    // The second inquiry lists the same name again, and open follows without another selectDevice.
    // The device chosen before must therefore still be usable.
    query();
    provider->open(1);
    EXPECT_TRUE(within5s([&] { return events.count(MGPSListener::CONNECTED) == 1; }));
}

}  // namespace
