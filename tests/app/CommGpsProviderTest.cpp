// test-labels: threads
// The serial GPS receiver over pseudo-terminals that the test feeds with NMEA lines: port names, device selection
// and the port kept in the client configuration, the port search, the reader thread's events, a silent port, a port
// that goes away and comes back, and a reader that stops in bounded time.
#include "app/CommGpsProvider.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "peloxmc/ClientConfig.h"
#include "support/LoggedRuntimeTest.h"
#include "support/PseudoTerminal.h"

namespace {

// Ends in CR LF. ReaderReportsConnectionAndSentences expects the sentence text to be this line
// less those two characters.
const char* const RMC_LINE = "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32\r\n";
// A complete NMEA line that is not RMC: it lets a port talk without counting as a find in the
// search.
const char* const GSV_LINE = "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";

// Polls cond until it holds or ms have passed (the reads of a silent port take seconds).
template <class F> bool within(int ms, F cond)
{
    // The steady clock keeps the limit true when the wall clock is set. The condition is tested
    // before the deadline on each round, so it is tried at least once even with ms = 0, and a
    // success during the last sleep still counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string narrow(const String& s)
{
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// The events a device sends, in order, and the threads they came on.
class Events : public MGPSListener {
public:
    // Takes the address of the fixture's device pointer, not its value: the listener has to exist
    // before make() can build the provider, so the pointer is still null here and is read anew on
    // each call.
    explicit Events(GpsDevice** device = nullptr) : device(device) {}
    void gpsCall(int event, int flag, int, int) override
    {
        std::string text;
        // The command tells a failed connection from a lost one by the state the device is in meanwhile.
        const int state = device && *device ? (*device)->getConnectionState() : -1;
        // As the GPS command does: the sentence is fetched inside the call.
        if (event == SENTENCE && device && *device) {
            String sentence;
            (*device)->getSentenceText(sentence);
            text = narrow(sentence);
            quality = (*device)->getFixQuality();
        }
        // Locked only after the calls into the device, so the device is never entered with this
        // lock held. The three vectors grow together under it, which keeps index i the same call
        // in each.
        std::lock_guard<std::mutex> held(lock);
        seen.emplace_back(event, flag);
        states.push_back(state);
        threads.push_back(std::this_thread::get_id());
        // An empty text leaves the last sentence in place, so events of other kinds do not wipe
        // what text() returns.
        if (!text.empty())
            lastText = text;
    }
    // Hands out a copy, so callers can walk the events while the reader thread adds more.
    std::vector<std::pair<int, int>> all()
    {
        std::lock_guard<std::mutex> held(lock);
        return seen;
    }
    // Must not take the lock itself: all() does, and std::mutex cannot be locked twice by one
    // thread. The same holds for count().
    bool has(int event, int flag)
    {
        for (const auto& e : all())
            if (e.first == event && e.second == flag)
                return true;
        return false;
    }
    // The device's connection state during the first call of event, -2 when none came.
    int stateAt(int event)
    {
        std::lock_guard<std::mutex> held(lock);
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].first == event)
                return states[i];
        // Differs from -1, which gpsCall stores when there is no device to ask.
        return -2;
    }
    int count(int event)
    {
        int n = 0;
        for (const auto& e : all())
            n += e.first == event;
        return n;
    }
    std::string text()
    {
        std::lock_guard<std::mutex> held(lock);
        return lastText;
    }

    GpsDevice** device;
    // Atomic because gpsCall writes it before taking the lock; -1 means that no sentence has been
    // fetched yet.
    std::atomic<int> quality{-1};
    std::mutex lock;
    std::vector<std::pair<int, int>> seen;
    std::vector<int> states;
    std::vector<std::thread::id> threads;
    std::string lastText;
};

// Writes a line to a pseudo-terminal every 20 ms from a thread of its own until it goes.
class Feeder {
public:
    // The thread keeps a reference to the terminal and starts writing at once, so the terminal
    // must outlive the feeder. The tests declare the terminal first for that reason.
    Feeder(PseudoTerminal& pty, std::string line)
        : thread([this, &pty, line] {
              while (!done) {
                  if (feeding)
                      pty.write(line);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~Feeder()
    {
        // The flag has to be set before the join, or the loop would never end; the join then waits
        // at most for the current write and the 20 ms sleep.
        done = true;
        thread.join();
    }
    std::atomic<bool> feeding{true};

private:
    // Both flags are declared before the thread. Members are initialized in this order, so the
    // loop never reads a flag that is not set up yet.
    std::atomic<bool> done{false};
    std::thread thread;
};

class CommGpsProviderTest : public LoggedRuntimeTest {
protected:
    // Disposes of the provider before the base fixture is taken down. A test that never called
    // make() leaves the pointer null.
    void TearDown() override
    {
        if (provider)
            provider->dispose();
        provider = nullptr;
        LoggedRuntimeTest::TearDown();
    }
    // Each line maps a port name to a path, for example COM7:=/dev/pts/3. The key is the text
    // portName gives for that port, colon included, and the mapping must be written before the
    // port is tried.
    void describe(const std::string& lines) { root.write("device.ini", lines); }
    void make(MGPSListener* listener)
    {
        provider = new CommGpsProvider(listener, nullptr);
        // A second pointer of the base type, because Events takes a GpsDevice** and a
        // CommGpsProvider** does not convert to that.
        device = provider;
    }
    // Gives the first entry only; an empty string stands for both a null list and a list without
    // entries.
    static std::string name(MCHAR** list) { return list && list[0] ? narrow(String(list[0])) : std::string(); }

    CommGpsProvider* provider = nullptr;
    GpsDevice* device = nullptr;
};

// Records the port texts the provider tells its listeners.
class PortListener : public Listener {
public:
    int notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD, MWORD, MWORD, MWORD) override
    {
        // The event carries the address of a String in w2. The text is copied during the call, so
        // nothing here depends on how long that String lives.
        if (w1 == CommGpsProvider::EVENT_PORT && w2)
            ports.push_back(narrow(*reinterpret_cast<String*>(w2)));
        return 0;
    }
    std::vector<std::string> ports;
};

struct PortNameRow {
    // Becomes the suffix of the test's name, so it has to be unique among the rows and hold only
    // letters and digits.
    const char* name;
    int port;
    const char16_t* text;
};

class CommGpsPortNameTest : public ::testing::TestWithParam<PortNameRow> {};

TEST_P(CommGpsPortNameTest, NamesThePort)
{
    EXPECT_TRUE(CommGpsProvider::portName(GetParam().port).equals(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Rows, CommGpsPortNameTest,
                         ::testing::Values(PortNameRow{"Zero", 0, u"COM0:"}, PortNameRow{"Three", 3, u"COM3:"},
                                           PortNameRow{"Nine", 9, u"COM9:"},
                                           PortNameRow{"Ten", 10, u"\\\\.\\COM10"},
                                           PortNameRow{"Eleven", 11, u"\\\\.\\COM11"},
                                           PortNameRow{"Twelve", 12, u""}, PortNameRow{"Negative", -1, u""}),
                         [](const ::testing::TestParamInfo<PortNameRow>& info) { return std::string(info.param.name); });

TEST_F(CommGpsProviderTest, AnswersItsClassIdAndCannotAutoConnect)
{
    make(nullptr);
    EXPECT_TRUE(provider->instanceof(OID_COMMGPSPROVIDER));
    EXPECT_FALSE(provider->instanceof(256));
    EXPECT_FALSE(provider->canAutoConnect(0));
    EXPECT_FALSE(provider->hasDevice());
    // No port text exists before a selection or a search. After a search that finds nothing it is
    // "-1" instead, as FindsNothing checks.
    EXPECT_EQ(provider->getPort(), nullptr);
    EXPECT_FALSE(provider->loadDeviceCfg(u"x", nullptr, 0));
    provider->storeDeviceCfg(u"x", u"COM PORT 1");
    EXPECT_NE(logText().find("loadDeviceCfg Feature is not supported"), std::string::npos);
    EXPECT_NE(logText().find("storeDeviceCfg Feature is not supported"), std::string::npos);
}

TEST_F(CommGpsProviderTest, SelectedPortReachesTheClientConfiguration)
{
    make(nullptr);
    ClientConfig config;
    PortListener ports;
    provider->setListener(&config, true);
    // Adds to the first listener instead of replacing it: one selection must reach both the
    // configuration and the recorder.
    provider->setListener(&ports, true);
    ASSERT_TRUE(provider->selectDevice(u"COM PORT 7"));
    EXPECT_TRUE(provider->hasDevice());
    ASSERT_NE(provider->getPort(), nullptr);
    EXPECT_TRUE(provider->getPort()->equals(u"7"));
    ASSERT_EQ(ports.ports, std::vector<std::string>{"7"});
    ASSERT_NE(config.readGpsComPort(), nullptr);
    EXPECT_TRUE(config.readGpsComPort()->equals(u"7"));
    // The listeners are locals that end with this body, while the provider lives on until
    // TearDown, so they have to be taken off first.
    provider->removeAllListeners();
}

struct RefusedNameRow {
    const char* name;
    const char16_t* device;
    const char* logged;
};

class CommGpsRefusedNameTest : public CommGpsProviderTest, public ::testing::WithParamInterface<RefusedNameRow> {};

TEST_P(CommGpsRefusedNameTest, IsRefusedAndLogged)
{
    make(nullptr);
    PortListener ports;
    provider->setListener(&ports, true);
    // A refused name leaves everything as it was: no device is selected and the listeners hear of
    // no port.
    EXPECT_FALSE(provider->selectDevice(GetParam().device));
    EXPECT_FALSE(provider->hasDevice());
    EXPECT_TRUE(ports.ports.empty());
    EXPECT_NE(logText().find(GetParam().logged), std::string::npos) << logText();
    provider->removeAllListeners();
}

// Twelve has the right form but lies above 11, the highest port that gets a name; NoBlank has a
// number in range but lacks the "COM PORT " form.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommGpsRefusedNameTest,
    ::testing::Values(RefusedNameRow{"Null", nullptr, "Device name is null"},
                      RefusedNameRow{"Twelve", u"COM PORT 12", "Unsupported port name/number: COM PORT 12"},
                      RefusedNameRow{"NoBlank", u"COMPORT7", "Unsupported port name/number: COMPORT7"}),
    [](const ::testing::TestParamInfo<RefusedNameRow>& info) { return std::string(info.param.name); });

TEST_F(CommGpsProviderTest, SearchFindsThePresetPortFirst)
{
    PseudoTerminal seven;
    PseudoTerminal three;
    ASSERT_TRUE(seven.ok() && three.ok());
    // Both ports deliver good sentences, so the answer depends on the search order alone: 7 comes
    // before 3 until 3 is preset.
    describe("COM7:=" + seven.slavePath() + "\nCOM3:=" + three.slavePath() + "\n");
    Feeder feedSeven(seven, RMC_LINE);
    Feeder feedThree(three, RMC_LINE);
    make(nullptr);
    MCHAR** list = provider->queryDevices(0);
    EXPECT_EQ(name(list), "COM PORT 7");
    provider->freeDeviceList(list);
    String preset(u"3");
    provider->setPort(&preset);
    list = provider->queryDevices(0);
    EXPECT_EQ(name(list), "COM PORT 3");
    provider->freeDeviceList(list);
    EXPECT_EQ(provider->getConnectionState(), GpsDevice::IDLE);
}

struct MissRow {
    const char* name;
    const char* key;
    const char* line;
};

class CommGpsSearchMissTest : public CommGpsProviderTest, public ::testing::WithParamInterface<MissRow> {};

TEST_P(CommGpsSearchMissTest, FindsNothing)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    describe(std::string(GetParam().key) + "=" + pty.slavePath() + "\n");
    Feeder feed(pty, GetParam().line);
    make(nullptr);
    MCHAR** list = provider->queryDevices(0);
    EXPECT_EQ(list, nullptr);
    // The list is null here, so this also checks that freeing a null list is accepted.
    provider->freeDeviceList(list);
    EXPECT_FALSE(provider->hasDevice());
    ASSERT_NE(provider->getPort(), nullptr);
    EXPECT_TRUE(provider->getPort()->equals(u"-1"));
}

// Each row fails for one reason only: a good sentence on a port outside the search, whole lines of
// the wrong kind, and the start of an RMC sentence that is repeated but never ends in a line feed.
INSTANTIATE_TEST_SUITE_P(Rows, CommGpsSearchMissTest,
                         ::testing::Values(MissRow{"PortElevenIsNeverTried", "COM11:", RMC_LINE},
                                           MissRow{"OnlySatellitesInView", "COM7:", GSV_LINE},
                                           MissRow{"NoLineFeed", "COM7:", "$GPRMC,114601.000,A,5032.1280,N,00703"}),
                         [](const ::testing::TestParamInfo<MissRow>& info) { return std::string(info.param.name); });

TEST_F(CommGpsProviderTest, AutoConnectWithoutReceiverReportsNotFound)
{
    Events events;
    make(&events);
    provider->autoConnect();
    // Checked without waiting, so the event must have been delivered by the time autoConnect
    // returns, and it must be the only one.
    EXPECT_EQ(events.all(), (std::vector<std::pair<int, int>>{{MGPSListener::NOT_FOUND, 1}}));
}

TEST_F(CommGpsProviderTest, ReaderReportsConnectionAndSentences)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    describe("COM4:=" + pty.slavePath() + "\n");
    Feeder feed(pty, RMC_LINE);
    Events events(&device);
    make(&events);
    ASSERT_TRUE(provider->selectDevice(u"COM PORT 4"));
    provider->open(0);
    ASSERT_TRUE(within(10000, [&] { return events.count(MGPSListener::SENTENCE) >= 2; }));
    const auto seen = events.all();
    // Guards the two index accesses below. CONNECTING and CONNECTED have to come first, ahead of
    // any sentence.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(int(MGPSListener::CONNECTING), 1));
    EXPECT_EQ(seen[1], std::make_pair(int(MGPSListener::CONNECTED), 1));
    EXPECT_EQ(events.text(), std::string(RMC_LINE).substr(0, std::string(RMC_LINE).size() - 2));
    EXPECT_EQ(events.quality.load(), 2);
    EXPECT_EQ(provider->getConnectionState(), GpsDevice::CONNECTED);
    {
        // The reader is still running and may add events, so the lock is held while the vector is
        // walked. Even CONNECTING must not come on the thread that called open.
        std::lock_guard<std::mutex> held(events.lock);
        for (const auto& id : events.threads)
            EXPECT_NE(id, std::this_thread::get_id());
    }
    provider->close();
    // The state is idle as soon as close returns, before the reader has been joined.
    EXPECT_EQ(provider->getConnectionState(), GpsDevice::IDLE);
    // The reader calls the listener from its own thread, so it has to have ended before events
    // goes out of scope.
    EXPECT_TRUE(provider->join(5000));
}

// A reader still ending when the device is opened again must not make the new opening come to nothing.
TEST_F(CommGpsProviderTest, OpenRightAfterCloseConnectsAgain)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    describe("COM4:=" + pty.slavePath() + "\n");
    Feeder feed(pty, RMC_LINE);
    Events events(&device);
    make(&events);
    ASSERT_TRUE(provider->selectDevice(u"COM PORT 4"));
    provider->open(0);
    ASSERT_TRUE(within(10000, [&] { return events.count(MGPSListener::SENTENCE) >= 1; }));
    provider->close();
    // There is no join after the close on purpose: the first reader may still be ending. The
    // second CONNECTED shows that the new opening took effect.
    provider->open(0);
    ASSERT_TRUE(within(10000, [&] { return events.count(MGPSListener::CONNECTED) == 2; }));
    EXPECT_EQ(logText().find("repeatedly called"), std::string::npos);
    provider->close();
    EXPECT_TRUE(provider->join(5000));
}

TEST_F(CommGpsProviderTest, PortThatCannotOpenFailsTheConnection)
{
    // The port is mapped, but to a path that does not exist, so selecting it succeeds and only the
    // opening fails.
    describe("COM4:=" + root.file("no-such-device") + "\n");
    Events events;
    make(&events);
    ASSERT_TRUE(provider->selectDevice(u"COM PORT 4"));
    provider->open(2);
    // Flag 1 marks a connection that never came about; a port lost after connecting reports the
    // same event with flag 0.
    ASSERT_TRUE(within(5000, [&] { return events.has(MGPSListener::CONNECTION_FAILED, 1); }));
    EXPECT_TRUE(provider->join(5000));
    EXPECT_EQ(provider->getConnectionState(), GpsDevice::IDLE);
    // The failure also drops the selection made above, so the device has to be selected again
    // before another try.
    EXPECT_FALSE(provider->hasDevice());
    EXPECT_NE(logText().find("No GPS device available at com port 4"), std::string::npos);
}

struct FailedConnectionRow {
    const char* name;
    // The port is there but says nothing, so the check of a port not seen delivering fails.
    bool portExists;
};

class CommGpsFailedConnectionTest : public CommGpsProviderTest,
                                    public ::testing::WithParamInterface<FailedConnectionRow> {};

// The GPS command shows a failed connection only for a failure that comes while the device is still connecting;
// one that comes later is a lost receiver. The device is idle once the reader has ended.
TEST_P(CommGpsFailedConnectionTest, IsReportedWhileStillConnecting)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    describe("COM4:=" + (GetParam().portExists ? pty.slavePath() : root.file("no-such-device")) + "\n");
    Events events(&device);
    make(&events);
    ASSERT_TRUE(provider->selectDevice(u"COM PORT 4"));
    provider->open(2);
    ASSERT_TRUE(within(5000, [&] { return events.has(MGPSListener::CONNECTION_FAILED, 1); }));
    EXPECT_EQ(events.stateAt(MGPSListener::CONNECTION_FAILED), GpsDevice::CONNECTING);
    EXPECT_TRUE(provider->join(5000));
    EXPECT_EQ(provider->getConnectionState(), GpsDevice::IDLE);
    EXPECT_FALSE(events.has(MGPSListener::CONNECTED, 1));
}

INSTANTIATE_TEST_SUITE_P(Rows, CommGpsFailedConnectionTest,
                         ::testing::Values(FailedConnectionRow{"PortThatCannotOpen", false},
                                           FailedConnectionRow{"PortWithoutSentences", true}),
                         [](const ::testing::TestParamInfo<FailedConnectionRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CommGpsProviderTest, ReaderWithoutListenerEndsAtOnce)
{
    make(nullptr);
    provider->open(1);
    EXPECT_TRUE(provider->join(5000));
    EXPECT_NE(logText().find("No MGPSListener available"), std::string::npos);
}

TEST_F(CommGpsProviderTest, SilentPortReportsNoSentenceAndStopsInBoundedTime)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    describe("COM5:=" + pty.slavePath() + "\n");
    Events events;
    make(&events);
    {
        // The feeder lives only in this block. The search has to see the port deliver, because a
        // port not seen delivering fails its check on opening; once the block ends the port is
        // silent.
        Feeder feed(pty, RMC_LINE);
        MCHAR** list = provider->queryDevices(0);
        ASSERT_EQ(name(list), "COM PORT 5");
        // The name belongs to the list, so it is used before the list is freed.
        ASSERT_TRUE(provider->selectDevice(list[0]));
        provider->freeDeviceList(list);
    }
    provider->open(0);
    ASSERT_TRUE(within(20000, [&] { return events.has(MGPSListener::NO_SENTENCE, 1); }));
    EXPECT_TRUE(events.has(MGPSListener::CONNECTED, 1));
    // Silence alone is not a lost port: the device stays connected and reports only the missing
    // sentences.
    EXPECT_FALSE(events.has(MGPSListener::CONNECTION_FAILED, 0));
    const auto asked = std::chrono::steady_clock::now();
    provider->close();
    // The join may take longer than the five seconds allowed below, so a reader that stops late is
    // still joined and shows up as a missed time limit.
    ASSERT_TRUE(provider->join(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
}

TEST_F(CommGpsProviderTest, PortThatGoesAwayIsReopenedWhenItComesBack)
{
    auto first = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(first->ok());
    // The port is mapped to a link, so another terminal can be put behind the same path without
    // touching device.ini.
    const std::string link = root.file("gps");
    ASSERT_EQ(symlink(first->slavePath().c_str(), link.c_str()), 0);
    describe("COM6:=" + link + "\n");
    Events events(&device);
    make(&events);
    auto feed = std::make_unique<Feeder>(*first, RMC_LINE);
    ASSERT_TRUE(provider->selectDevice(u"COM PORT 6"));
    provider->open(0);
    ASSERT_TRUE(within(10000, [&] { return events.count(MGPSListener::SENTENCE) >= 1; }));
    // The feeder writes to the first terminal through a reference, so it is stopped before that
    // terminal is hung up.
    feed.reset();
    first->releaseSlave();
    first->hangUp();
    ASSERT_TRUE(within(10000, [&] { return events.has(MGPSListener::CONNECTION_FAILED, 0); }));
    // Waited for, since the event may reach the listener before the state has changed.
    EXPECT_TRUE(within(5000, [&] { return provider->getConnectionState() == GpsDevice::LOST; }));
    const auto lost = events.all();
    auto fail = std::find(lost.begin(), lost.end(), std::make_pair(int(MGPSListener::CONNECTION_FAILED), 0));
    // Makes sure an event precedes the failure, so that stepping back one below stays inside the
    // vector.
    ASSERT_NE(fail, lost.begin());
    EXPECT_EQ(*(fail - 1), std::make_pair(int(MGPSListener::NO_SENTENCE), 1));
    EXPECT_NE(logText().find("CommModemStatus returned 0. Closing connection to GPS modem."), std::string::npos);

    PseudoTerminal second;
    ASSERT_TRUE(second.ok());
    // The old link has to go first, because symlink fails when the name already exists.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(second.slavePath().c_str(), link.c_str()), 0);
    Feeder again(second, RMC_LINE);
    // Sentences from the first terminal are already counted, so only a rise above this number
    // proves that the second one is being read.
    const int sentencesBefore = events.count(MGPSListener::SENTENCE);
    ASSERT_TRUE(within(10000, [&] { return events.count(MGPSListener::SENTENCE) > sentencesBefore; }));
    EXPECT_EQ(provider->getConnectionState(), GpsDevice::CONNECTED);
    // Coming back is shown by new sentences and the state, not by a second CONNECTED; only a new
    // open after a close brings that.
    EXPECT_EQ(events.count(MGPSListener::CONNECTED), 1);
    provider->close();
    EXPECT_TRUE(provider->join(5000));
}

TEST_F(CommGpsProviderTest, RequestPositionReadsOneSentence)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    describe("COM2:=" + pty.slavePath() + "\n");
    make(nullptr);
    // Without a selected port the request fails and says so in the log. With one it works without
    // a listener and without open, and the sentence can be fetched once it returns.
    EXPECT_FALSE(provider->requestPosition());
    EXPECT_NE(logText().find("No device (port) selected"), std::string::npos);
    // Started before the request, which needs a sentence to arrive while it is reading.
    Feeder feed(pty, RMC_LINE);
    ASSERT_TRUE(provider->selectDevice(u"COM PORT 2"));
    EXPECT_TRUE(provider->requestPosition());
    String text;
    provider->getSentenceText(text);
    EXPECT_TRUE(text.startsWith(u"$GPRMC,114601.000,A"));
    EXPECT_EQ(provider->getConnectionState(), GpsDevice::IDLE);
}

}  // namespace
