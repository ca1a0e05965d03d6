// test-labels: threads
// The GPS command and the map panel's GPS handler over the pen panel, headless: the command's states with their
// message boxes as a table, the ways connect finds a receiver, the filtering of the receiver's sentences on the
// test clock (the 500 ms throttle, the third good fix of a single position, a latitude of 0, the 30 s signal-loss
// time-out and its fallback, three minutes without data), tracking with the simulated receiver on its own thread,
// and the map following the position once it leaves the margins.
#include "app/UIGPS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CommGpsProvider.h"
#include "app/GPSBthDummy.h"
#include "app/GpsDevice.h"
#include "app/GpsObjectHandler.h"
#include "app/NmeaSentence.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mwt/Label.h"
#include "peloxmc/MGpsState.h"
#include "peloxmc/PeloxMCObjectHandler.h"
#include "peloxmc/PenDialogFixture.h"
#include "platform/os/Clock.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"

namespace {

std::string narrow(const MCHAR* s)
{
    std::string out;
    for (; s && *s; ++s)
        out += static_cast<char>(*s);
    return out;
}

// A receiver the test scripts: the names it finds, whether one is selected, the stored name, the names it accepts,
// its connection state and the sentence it holds; it records what it is asked to do.
class ScriptedDevice : public GpsDevice {
public:
    void dispose() override { delete this; }
    bool canAutoConnect(int) override { return autoConnects; }
    void autoConnect() override { record("autoConnect"); }
    bool hasDevice() override { return selected; }
    bool loadDeviceCfg(const MCHAR* path, MCHAR* buffer, int size) override
    {
        record("load " + narrow(path));
        for (int i = 0; i < size && i < static_cast<int>(stored.size()); ++i)
            buffer[i] = stored[i];
        return !stored.empty();
    }
    void storeDeviceCfg(const MCHAR* path, const MCHAR* name) override
    {
        record("store " + narrow(path) + " " + narrow(name));
    }
    MCHAR** queryDevices(int) override
    {
        record("query");
        if (names.empty())
            return nullptr;
        MCHAR** list = new MCHAR*[names.size() + 1];
        for (size_t i = 0; i < names.size(); ++i)
            list[i] = String(names[i].c_str()).toCharArray();
        list[names.size()] = nullptr;
        return list;
    }
    bool selectDevice(const MCHAR* name) override
    {
        record("select " + narrow(name));
        if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), std::u16string(name)) == accepted.end())
            return false;
        selected = true;
        return true;
    }
    void open(unsigned int interval) override { record("open " + std::to_string(interval)); }
    void close() override
    {
        record("close");
        state = IDLE;
    }
    bool requestPosition() override { return false; }
    void getSentenceText(String& out) override
    {
        ++reads;
        out = text;
    }
    void getPosition(double& longitude, double& latitude) override
    {
        longitude = sentence.longitude;
        latitude = sentence.latitude;
    }
    int getFixQuality() override { return sentence.status; }
    NmeaSentence* getSentence() override { return &sentence; }
    int getConnectionState() override { return state; }

    // A sentence of the fix status at the position (degrees), as long as a real one.
    void hold(int status, double latitude, double longitude)
    {
        text = "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32";
        sentence.status = status;
        sentence.latitude = latitude;
        sentence.longitude = longitude;
    }
    // A text too short to be a sentence.
    void holdNothing() { text = "$GPRMC,,V,,,,*00"; }
    std::vector<std::string> takeCalls()
    {
        std::lock_guard<std::mutex> held(lock);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::vector<std::u16string> names;
    bool selected = false;
    bool autoConnects = false;
    std::u16string stored;
    // Empty: every name.
    std::vector<std::u16string> accepted;
    std::atomic<int> state{IDLE};
    String text;
    NmeaSentence sentence;
    std::atomic<int> reads{0};

private:
    ~ScriptedDevice() override = default;
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> held(lock);
        calls.push_back(call);
    }
    std::mutex lock;
    std::vector<std::string> calls;
};

// The handler with the test's receiver; it records the positions, the selection dialogs asked for and the lost
// signals.
class TestHandler : public GpsObjectHandler {
public:
    TestHandler(MPenPanel* panel, GpsDevice* device) : GpsObjectHandler(panel), device(device) {}
    ~TestHandler() override
    {
        if (command && command->getDevice())
            releaseDevice(command->getDevice());
    }
    GpsDevice* createGpsDevice(MGPSListener*, GpsMessageSink*) override { return device; }
    void showDeviceSelection(MCHAR** names) override
    {
        std::lock_guard<std::mutex> held(lock);
        std::vector<std::u16string> offered;
        for (int i = 0; names && names[i]; ++i)
            offered.push_back(names[i]);
        selections.push_back(offered);
    }
    void onPosition(NmeaSentence* sentence) override
    {
        {
            std::lock_guard<std::mutex> held(lock);
            positions.emplace_back(sentence->latitude, sentence->longitude);
        }
        GpsObjectHandler::onPosition(sentence);
    }
    void signalLost() override { lost.push_back(plat::wallClockMillis()); }
    void positionChanged(int x, int y, double, double) override
    {
        std::lock_guard<std::mutex> held(lock);
        points.emplace_back(x, y);
    }
    size_t positionCount()
    {
        std::lock_guard<std::mutex> held(lock);
        return positions.size();
    }
    std::pair<double, double> position(size_t i)
    {
        std::lock_guard<std::mutex> held(lock);
        return positions.at(i);
    }

    GpsDevice* device;
    std::mutex lock;
    std::vector<std::vector<std::u16string>> selections;
    std::vector<std::pair<double, double>> positions;
    std::vector<std::pair<int, int>> points;
    // The test clock at each lost signal (the receiver's calls come from the test's thread there).
    std::vector<int64_t> lost;
};

// The pen panel with message boxes of its own (plain widgets, recorded by key) that records the events posted to it.
class GpsPanel : public pentest::TestPenPanel {
public:
    ~GpsPanel() override
    {
        for (MWTComponent* box : open)
            delete box;
    }
    MWTComponent* showMsgBox(UICommand*, const String& key, const String*) override
    {
        std::lock_guard<std::mutex> held(boxLock);
        shown.push_back(key.c_str());
        open.push_back(new MWTComponent);
        openKeys.push_back(key.c_str());
        return open.back();
    }
    void closeDlg(MWTComponent* dialog, bool reshow) override
    {
        {
            std::lock_guard<std::mutex> held(boxLock);
            for (size_t i = 0; i < open.size(); ++i) {
                if (open[i] != dialog)
                    continue;
                delete dialog;
                open.erase(open.begin() + static_cast<long>(i));
                openKeys.erase(openKeys.begin() + static_cast<long>(i));
                return;
            }
        }
        TestPenPanel::closeDlg(dialog, reshow);
    }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == UIGPS::EVENT_CONNECT || id == UIGPS::EVENT_SEARCH) {
            std::lock_guard<std::mutex> held(boxLock);
            posted.push_back(id);
            postedX.push_back(x);
            return 1;
        }
        return TestPenPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    std::vector<std::u16string> boxes()
    {
        std::lock_guard<std::mutex> held(boxLock);
        return shown;
    }
    std::vector<std::u16string> openBoxes()
    {
        std::lock_guard<std::mutex> held(boxLock);
        return openKeys;
    }
    MWTComponent* topBox()
    {
        std::lock_guard<std::mutex> held(boxLock);
        return open.empty() ? nullptr : open.back();
    }
    std::vector<int> postedEvents()
    {
        std::lock_guard<std::mutex> held(boxLock);
        return posted;
    }
    // The first argument of each posted event.
    std::vector<int> postedArguments()
    {
        std::lock_guard<std::mutex> held(boxLock);
        return postedX;
    }

private:
    std::mutex boxLock;
    std::vector<std::u16string> shown;
    std::vector<MWTComponent*> open;
    std::vector<std::u16string> openKeys;
    std::vector<int> posted;
    std::vector<int> postedX;
};

// A handler whose receivers are of kind Device, reporting to the command they are made for.
template <class Device>
struct ReceiverHandler : TestHandler {
    using TestHandler::TestHandler;
    GpsDevice* createGpsDevice(MGPSListener* listener, GpsMessageSink* sink) override
    {
        return new Device(listener, sink);
    }
};

// The position image from the panel's strip, the status line with its label.
const char* const PANEL_SKIN = "C_OBJECTHANDLER=com.tarnwell.peloxmc,PeloxMCObjectHandler,#none,0,0,1\n"
                               "R_OBJECTHANDLER=0,0,1,1\nR_GPS_IMG=0,0,8,8\n"
                               "C_GPSSTATE=com.tarnwell.peloxmc,MGpsState,gpsstate,0,0,1\nR_GPSSTATE=20,20,160,16\n";
const char* const STATE_SKIN = "IMAGE=none\nF_FONT=DejaVu Sans,0,10\nC_LBL_TEXT=mwt,Label,#none,0,0,1\n"
                               "R_LBL_TEXT=2,2,-1,-1\nPRESHOW=LBL_TEXT\n";

class GpsCommandTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        extendSkin(PANEL_SKIN);
        root.write("app/skins/test/gpsstate.prop", STATE_SKIN);
        openPanel();
    }
    void TearDown() override
    {
        plat::TestClock::clear();
        handler.reset();
        PenDialogFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new GpsPanel; }
    // The root panel's worker, which runs the events posted to the panel, starts at the panel's first trigger step.
    void startWorker()
    {
        if (!panel->isAlive())
            fire(panel);
    }
    GpsPanel* gpsPanel() { return static_cast<GpsPanel*>(mapPanel); }
    // The handler over device, made and initialised as the panel does it, the test clock standing still.
    void makeHandler(GpsDevice* device)
    {
        installHandler([&] { return std::make_unique<TestHandler>(pen(), device); });
    }
    // The handler make() answers, initialised as the panel does it, the test clock standing still.
    template <class Make>
    void installHandler(Make make)
    {
        startWorker();
        plat::TestClock::set(1700000000000LL, 5000000);
        handler = make();
        panel->lock();
        handler->init();
        panel->unlock();
        command = handler->getCommand();
    }
    ScriptedDevice* scripted()
    {
        auto* device = new ScriptedDevice;
        makeHandler(device);
        return device;
    }
    // A device event as the receiver's thread sends it.
    void deviceEvent(int event) { command->gpsCall(event, 0, 7, 0); }
    // A new sentence after ms milliseconds.
    void sentenceAfter(int ms)
    {
        plat::TestClock::advance(ms);
        deviceEvent(MGPSListener::SENTENCE);
    }
    std::u16string statusText()
    {
        Label* label = handler->getStatusPanel() ? handler->getStatusPanel()->getLabel() : nullptr;
        return label && label->lineCount() > 0 ? label->lineAt(0).c_str() : u"";
    }

    std::unique_ptr<TestHandler> handler;
    UIGPS* command = nullptr;
};

// One step a row of the state table takes.
struct Step {
    enum Kind { SEARCH, DEVICE, DIALOG } kind;
    int value;
};
Step search() { return {Step::SEARCH, 0}; }
Step device(int event) { return {Step::DEVICE, event}; }
Step answer(int code) { return {Step::DIALOG, code}; }

struct StateRow {
    const char* name;
    std::vector<std::u16string> names;
    bool selected;
    int connectionState;
    std::vector<Step> steps;
    int state;
    std::vector<std::u16string> boxes;
    std::vector<std::u16string> openBoxes;
    std::vector<std::string> calls;
    std::vector<int> posted;
    size_t selections;
    bool deviceOpen;
};

constexpr int CONNECTING = GpsDevice::CONNECTING;
constexpr int CONNECTED = GpsDevice::CONNECTED;

const StateRow STATE_ROWS[] = {
    {"OneReceiverConnectsWithoutTheDialog", {u"COM1"}, false, 0, {search()}, UIGPS::IDLE,
     {u"WAIT_FOR_DEVICES"}, {}, {"query", "select COM1", "open 2"}, {}, 0, false},
    {"SeveralReceiversAreOffered", {u"COM1", u"COM4"}, false, 0, {search()}, UIGPS::CHOOSING,
     {u"WAIT_FOR_DEVICES"}, {}, {"query"}, {}, 1, false},
    {"ChoosingCancelledIsIdle", {u"COM1", u"COM4"}, false, 0, {search(), answer(0)}, UIGPS::IDLE,
     {u"WAIT_FOR_DEVICES"}, {}, {"query"}, {}, 1, false},
    {"NoReceiverFound", {}, false, 0, {search()}, UIGPS::NO_DEVICE, {u"WAIT_FOR_DEVICES", u"GPS_DEVICE_FAILED"},
     {u"GPS_DEVICE_FAILED"}, {"query"}, {}, 0, false},
    {"NoReceiverConfirmed", {}, false, 0, {search(), answer(4)}, UIGPS::IDLE,
     {u"WAIT_FOR_DEVICES", u"GPS_DEVICE_FAILED"}, {}, {"query"}, {}, 0, false},
    {"SelectedReceiverOpensAtOnce", {u"COM1"}, true, 0, {search()}, UIGPS::SEARCHING, {u"WAIT_FOR_DEVICES"},
     {u"WAIT_FOR_DEVICES"}, {"open 2"}, {}, 0, false},
    {"SearchCancelledIsIdle", {u"COM1"}, true, 0, {search(), answer(5)}, UIGPS::IDLE, {u"WAIT_FOR_DEVICES"}, {},
     {"open 2"}, {}, 0, false},
    {"ConnectingShowsItsBox", {}, false, CONNECTING, {device(1)}, UIGPS::CONNECTING, {u"GPS_COONECTING"},
     {u"GPS_COONECTING"}, {}, {}, 0, false},
    {"ConnectingCancelledClosesTheReceiver", {}, false, CONNECTING, {device(1), answer(5)}, UIGPS::IDLE,
     {u"GPS_COONECTING"}, {}, {"close"}, {}, 0, false},
    {"ConnectingAnsweredOtherwiseShowsItAgain", {}, false, CONNECTING, {device(1), answer(4)}, UIGPS::CONNECTING,
     {u"GPS_COONECTING", u"GPS_COONECTING"}, {u"GPS_COONECTING"}, {}, {}, 0, false},
    {"ConnectedLeavesTheBoxesAndOpens", {}, false, CONNECTED, {device(1), device(0)}, UIGPS::CONNECTED,
     {u"GPS_COONECTING"}, {}, {}, {}, 0, true},
    {"FailedWhileConnecting", {}, false, CONNECTING, {device(1), device(2)}, UIGPS::CONNECTION_FAILED,
     {u"GPS_COONECTING", u"GPS_CONNECTION_FAILED"}, {u"GPS_CONNECTION_FAILED"}, {"close"}, {}, 0, false},
    {"FailedThenSearchAgain", {}, false, CONNECTING, {device(2), answer(4)}, UIGPS::IDLE,
     {u"GPS_CONNECTION_FAILED"}, {}, {"close"}, {UIGPS::EVENT_SEARCH}, 0, false},
    {"FailedThenDeclined", {}, false, CONNECTING, {device(2), answer(5)}, UIGPS::IDLE, {u"GPS_CONNECTION_FAILED"},
     {}, {"close"}, {}, 0, false},
    {"LostWhileConnectedOnlyClearsTheQuality", {}, false, CONNECTED, {device(2)}, -1, {}, {}, {}, {}, 0, false},
    {"NotFoundIsIgnored", {}, false, CONNECTING, {device(5)}, -1, {}, {}, {}, {}, 0, false},
};

class GpsStateTableTest : public GpsCommandTest, public ::testing::WithParamInterface<StateRow> {};

// Each row: the receiver as scripted, the steps, then the state, every box shown and those still open, what the
// receiver was asked, the events posted to the panel, the selection dialogs asked for and whether the receiver
// counts as open.
TEST_P(GpsStateTableTest, StepsLeadToTheStateAndItsBoxes)
{
    const StateRow& r = GetParam();
    ScriptedDevice* dev = scripted();
    dev->names = r.names;
    dev->selected = r.selected;
    dev->state = r.connectionState;
    for (const Step& s : r.steps) {
        if (s.kind == Step::SEARCH)
            command->searchDevices();
        else if (s.kind == Step::DEVICE)
            deviceEvent(s.value);
        else
            command->handleEvent(s.value, 0, gpsPanel()->topBox());
    }
    EXPECT_EQ(r.state, command->currentState());
    EXPECT_EQ(r.boxes, gpsPanel()->boxes());
    EXPECT_EQ(r.openBoxes, gpsPanel()->openBoxes());
    EXPECT_EQ(r.calls, dev->takeCalls());
    if (!r.posted.empty())
        EXPECT_TRUE(within5s([&] { return gpsPanel()->postedEvents() == r.posted; }));
    pump();
    EXPECT_EQ(r.posted, gpsPanel()->postedEvents());
    EXPECT_EQ(r.selections, handler->selections.size());
    EXPECT_EQ(r.deviceOpen, command->isDeviceOpen());
}

INSTANTIATE_TEST_SUITE_P(Rows, GpsStateTableTest, ::testing::ValuesIn(STATE_ROWS),
                         [](const ::testing::TestParamInfo<StateRow>& info) { return info.param.name; });

// connect: a receiver that connects by itself, one already selected, the name stored in the user folder, and a
// search when the stored name is refused or none is stored.
TEST_F(GpsCommandTest, ConnectFindsTheReceiverTheWayItCan)
{
    struct Row {
        const char* name;
        bool autoConnects;
        bool selected;
        std::u16string stored;
        std::vector<std::u16string> accepted;
        std::vector<std::u16string> names;
        std::vector<std::string> calls;
        bool deviceOpen;
    };
    const Row rows[] = {
        {"by itself", true, false, u"", {}, {}, {"autoConnect"}, false},
        {"selected before", false, true, u"", {}, {}, {"open 5"}, false},
        {"stored", false, false, u"COM4", {}, {},
         {"load \\user\\bth.cfg", "select COM4", "store \\user\\bth.cfg COM4", "open 2"}, true},
        {"stored but refused", false, false, u"COM9", {u"COM1"}, {u"COM1"},
         {"load \\user\\bth.cfg", "select COM9", "query", "select COM1", "open 2"}, false},
        {"nothing stored", false, false, u"", {}, {}, {"load \\user\\bth.cfg", "query"}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScriptedDevice* dev = scripted();
        dev->autoConnects = r.autoConnects;
        dev->selected = r.selected;
        dev->stored = r.stored;
        dev->accepted = r.accepted;
        dev->names = r.names;
        command->connect();
        EXPECT_EQ(r.calls, dev->takeCalls());
        EXPECT_EQ(r.deviceOpen, command->isDeviceOpen());
        handler.reset();
    }
}

// At most one sentence in 500 ms is read; the first one always is.
TEST_F(GpsCommandTest, SentencesCloserThanHalfASecondAreDropped)
{
    ScriptedDevice* dev = scripted();
    dev->hold(2, 50.1, 8.6);
    command->setMode(true, 4);
    sentenceAfter(0);
    sentenceAfter(499);
    EXPECT_EQ(1, dev->reads.load());
    sentenceAfter(1);
    EXPECT_EQ(2, dev->reads.load());
    EXPECT_EQ(2u, handler->positionCount());
}

// A single position: the third good fix shows it and closes the receiver; the count goes on, so the next request's
// first fix shows at once. The status line tracks with each fix.
TEST_F(GpsCommandTest, TheThirdGoodFixShowsTheSinglePosition)
{
    ScriptedDevice* dev = scripted();
    dev->hold(2, 50.1, 8.6);
    sentenceAfter(0);
    sentenceAfter(500);
    EXPECT_EQ(0u, handler->positionCount());
    EXPECT_EQ(std::u16string(u"Tracking..."), statusText());
    EXPECT_EQ(std::vector<std::string>{}, dev->takeCalls());
    sentenceAfter(500);
    ASSERT_EQ(1u, handler->positionCount());
    EXPECT_DOUBLE_EQ(50.1, handler->position(0).first);
    EXPECT_DOUBLE_EQ(8.6, handler->position(0).second);
    EXPECT_EQ(std::vector<std::string>{"close"}, dev->takeCalls());
    // The next request opens the receiver again.
    dev->selected = true;
    command->connect();
    EXPECT_EQ(std::vector<std::string>{"open 5"}, dev->takeCalls());
    sentenceAfter(500);
    EXPECT_EQ(2u, handler->positionCount()) << "the next fix shows at once";
    EXPECT_EQ(std::vector<std::string>{"close"}, dev->takeCalls());
}

// Void sentences and texts that are no sentence start a failure run; a latitude of exactly 0 neither shows a
// position nor starts the run. With a 30 s time-out the fallback comes 30 s after the first void one, then on
// every handled event while the signal stays void; a good fix ends the run.
TEST_F(GpsCommandTest, ThirtySecondsOfVoidSignalStartTheFallback)
{
    ScriptedDevice* dev = scripted();
    handler->startPositioning(30);
    EXPECT_TRUE(within5s([&] { return gpsPanel()->postedEvents() == std::vector<int>{UIGPS::EVENT_CONNECT}; }))
        << "the closed receiver is connected first";
    EXPECT_TRUE(command->isTracking());
    EXPECT_TRUE(command->isTimeoutEnabled());
    EXPECT_EQ(30000, command->getTimeoutMillis());
    const int64_t start = plat::wallClockMillis();
    dev->hold(2, 0.0, 8.6);
    sentenceAfter(0);
    EXPECT_EQ(0u, handler->positionCount()) << "latitude 0 shows nothing";
    // From 1 s on: void fixes and texts that are no sentence, every half second.
    for (int t = 1000; t <= 32000; t += 500) {
        if (t % 1000 == 0)
            dev->hold(1, 50.1, 8.6);
        else
            dev->holdNothing();
        sentenceAfter(t == 1000 ? 1000 : 500);
    }
    const std::vector<int64_t> expected = {start + 31000, start + 31500, start + 32000};
    EXPECT_EQ(expected, handler->lost);
    EXPECT_EQ(0u, handler->positionCount());
    dev->hold(2, 50.1, 8.6);
    sentenceAfter(500);
    EXPECT_EQ(1u, handler->positionCount());
    dev->hold(1, 50.1, 8.6);
    sentenceAfter(500);
    EXPECT_EQ(3u, handler->lost.size()) << "a good fix ended the run";
}

// Without a time-out switched on, the void signal never starts the fallback.
TEST_F(GpsCommandTest, WithoutTheTimeOutTheVoidSignalOnlyWaits)
{
    ScriptedDevice* dev = scripted();
    command->setMode(true, 30);
    dev->hold(1, 50.1, 8.6);
    for (int i = 0; i < 80; ++i)
        sentenceAfter(500);
    EXPECT_TRUE(handler->lost.empty());
}

// Three minutes of "no usable data" fail the connection: the receiver is closed and the failure box shown.
TEST_F(GpsCommandTest, ThreeMinutesWithoutDataFailTheConnection)
{
    ScriptedDevice* dev = scripted();
    deviceEvent(MGPSListener::CONNECTED);
    ASSERT_TRUE(command->isDeviceOpen());
    deviceEvent(MGPSListener::NO_SENTENCE);
    plat::TestClock::advance(179999);
    deviceEvent(MGPSListener::NO_SENTENCE);
    EXPECT_TRUE(gpsPanel()->boxes().empty());
    EXPECT_TRUE(command->isDeviceOpen());
    EXPECT_EQ(std::u16string(u"Acquiring satellites..."), statusText());
    plat::TestClock::advance(1);
    deviceEvent(MGPSListener::NO_SENTENCE);
    EXPECT_EQ(std::vector<std::u16string>{u"GPS_CONNECTION_FAILED"}, gpsPanel()->boxes());
    EXPECT_EQ(UIGPS::CONNECTION_FAILED, command->currentState());
    EXPECT_FALSE(command->isDeviceOpen());
    EXPECT_EQ(std::vector<std::string>{"close"}, dev->takeCalls());
}

// Tracking switched on while the receiver is closed asks the panel to connect; switched off it closes the receiver.
TEST_F(GpsCommandTest, ToggleTrackingConnectsThenClosesTheReceiver)
{
    ScriptedDevice* dev = scripted();
    handler->toggleTracking();
    EXPECT_TRUE(command->isTracking());
    EXPECT_TRUE(within5s([&] { return gpsPanel()->postedEvents() == std::vector<int>{UIGPS::EVENT_CONNECT}; }));
    ASSERT_TRUE(command->selectAndOpen(u"COM1"));
    EXPECT_TRUE(handler->isContinuous());
    EXPECT_TRUE(handler->getStatusPanel()->isVisible());
    dev->takeCalls();
    handler->toggleTracking();
    EXPECT_FALSE(command->isTracking());
    EXPECT_FALSE(handler->isContinuous());
    EXPECT_FALSE(handler->getStatusPanel()->isVisible());
    EXPECT_EQ(std::vector<std::string>{"close"}, dev->takeCalls());
    pump();
    EXPECT_EQ(std::vector<int>{UIGPS::EVENT_CONNECT}, gpsPanel()->postedEvents()) << "no second connect";
}

// The worker runs the connect that tracking asks for later, and the user switched the receiver off meanwhile: the
// late connect opens nothing. One asked for after the switch-off connects.
TEST_F(GpsCommandTest, AConnectAskedForBeforeADisconnectOpensNothingWhenItRunsAfterIt)
{
    ScriptedDevice* dev = scripted();
    dev->selected = true;
    handler->toggleTracking();
    ASSERT_TRUE(within5s([&] { return gpsPanel()->postedEvents().size() == 1; }));
    handler->disconnect();
    dev->takeCalls();
    handler->connectPosted(gpsPanel()->postedArguments()[0]);
    EXPECT_EQ(std::vector<std::string>{}, dev->takeCalls());
    handler->toggleTracking();
    ASSERT_TRUE(within5s([&] { return gpsPanel()->postedEvents().size() == 2; }));
    handler->connectPosted(gpsPanel()->postedArguments()[1]);
    EXPECT_EQ(std::vector<std::string>{"open 5"}, dev->takeCalls()) << "the interval of a receiver chosen before";
}

// The simulated receiver on its own thread, driven by the test clock: the search offers its five modes, the mode
// chosen opens and every announcement shows the position (each read moves the simulation on, so the command sees
// every second sentence of the simulated drive); disconnecting ends the display and forgets the position.
TEST_F(GpsCommandTest, TrackingFollowsTheSimulatedReceiver)
{
    installHandler([&] { return std::make_unique<ReceiverHandler<GPSBthDummy>>(pen(), nullptr); });
    command->setMode(true, 4);
    command->searchDevices();
    ASSERT_EQ(1u, handler->selections.size());
    EXPECT_EQ((std::vector<std::u16string>{u"dummy", u"dummy_tunnel", u"dummy_lowbattery", u"dummy_badquality",
                                           u"dummy_linear"}),
              handler->selections[0]);
    ASSERT_TRUE(command->selectAndOpen(u"dummy"));
    EXPECT_TRUE(handler->isContinuous());
    ASSERT_TRUE(within5s([&] { return handler->positionCount() >= 1; }));
    // "$GPRMC,114602.000,A,5032.1220,N,00703.3620,E,...": the second sentence of the drive.
    EXPECT_NEAR(50 + 32.1220 / 60, handler->position(0).first, 1e-9);
    EXPECT_NEAR(7 + 3.3620 / 60, handler->position(0).second, 1e-9);
    plat::TestClock::advance(1000);
    ASSERT_TRUE(within5s([&] { return handler->positionCount() >= 2; }));
    EXPECT_NEAR(50 + 32.1100 / 60, handler->position(1).first, 1e-9);
    // The handler keeps the position once the test's record of it is made: it may follow a moment later.
    EXPECT_TRUE(within5s([&] { return std::abs(handler->getLastPosition().latitude - (50 + 32.1100 / 60)) < 1e-9; }))
        << handler->getLastPosition().latitude;
    EXPECT_EQ(std::u16string(u"Tracking..."), statusText());
    handler->disconnect();
    EXPECT_FALSE(handler->isContinuous());
    EXPECT_FALSE(handler->getStatusPanel()->isVisible());
    EXPECT_EQ(0.0, handler->getLastPosition().latitude);
    const size_t shown = handler->positionCount();
    plat::TestClock::advance(5000);
    pump();
    EXPECT_EQ(shown, handler->positionCount()) << "closed, the receiver announces nothing more";
}

// The serial receiver on a port that cannot be opened: the connecting box gives way to the failed connection's,
// and the position image counts the receiver as closed.
TEST_F(GpsCommandTest, ASerialPortThatCannotBeOpenedFailsTheConnection)
{
    root.write("device.ini", "COM4:=" + root.file("no-such-device") + "\n");
    installHandler([&] { return std::make_unique<ReceiverHandler<CommGpsProvider>>(pen(), nullptr); });
    ASSERT_TRUE(command->selectAndOpen(u"COM PORT 4"));
    // The reader has told its outcome once it has ended.
    ASSERT_TRUE(static_cast<CommGpsProvider*>(command->getDevice())->join(5000));
    EXPECT_EQ(GpsDevice::IDLE, command->getDevice()->getConnectionState());
    EXPECT_EQ(UIGPS::CONNECTION_FAILED, command->currentState());
    EXPECT_EQ((std::vector<std::u16string>{u"GPS_COONECTING", u"GPS_CONNECTION_FAILED"}), gpsPanel()->boxes());
    EXPECT_EQ(std::vector<std::u16string>{u"GPS_CONNECTION_FAILED"}, gpsPanel()->openBoxes());
    EXPECT_FALSE(command->isDeviceOpen());
}

// Counts the simulated receiver's calls before they reach the command.
class CountingListener : public MGPSListener {
public:
    void gpsCall(int event, int flag, int error, int unused) override
    {
        ++calls;
        if (to)
            to->gpsCall(event, flag, error, unused);
    }
    std::atomic<int> calls{0};
    MGPSListener* to = nullptr;
};

// The UI thread closes the receiver while holding the widget tree's lock, and the receiver's thread is in a call
// that needs that lock: the call gives up, so the close does not wait for it and the receiver's thread ends.
TEST_F(GpsCommandTest, ClosingUnderTheTreeLockDoesNotWaitForTheReceiversCall)
{
    CountingListener counting;
    GPSBthDummy* dummy = nullptr;
    struct CountedHandler : TestHandler {
        CountedHandler(MPenPanel* panel, CountingListener* counting, GPSBthDummy** made)
            : TestHandler(panel, nullptr), counting(counting), made(made)
        {
        }
        GpsDevice* createGpsDevice(MGPSListener* listener, GpsMessageSink* sink) override
        {
            counting->to = listener;
            *made = new GPSBthDummy(counting, sink);
            return *made;
        }
        CountingListener* counting;
        GPSBthDummy** made;
    };
    installHandler([&] { return std::make_unique<CountedHandler>(pen(), &counting, &dummy); });
    command->setMode(true, 4);
    ASSERT_TRUE(command->selectAndOpen(u"dummy"));
    ASSERT_TRUE(within5s([&] { return handler->positionCount() >= 1; }));
    panel->lock();
    const int before = counting.calls;
    {
        // The receiver's next call waits for the lock this thread holds. The clock keeps moving while this thread
        // looks, since the receiver may start its pause only after a single step of the clock.
        TestClockDriver clock(1000, 5);
        ASSERT_TRUE(within5s([&] { return counting.calls > before; }));
    }
    {
        // Should the close wait for the receiver's thread, its wait runs out on the test clock instead of hanging.
        TestClockDriver clock(1000, 5);
        handler->disconnect();
    }
    EXPECT_FALSE(dummy->isAlive()) << "the receiver's thread ended inside the close";
    panel->unlock();
    EXPECT_FALSE(command->isDeviceOpen());
}

// With the map open: a position inside the margins moves the image there and leaves the view; one beyond the
// right margin centres the view on it; with following off the view stays.
TEST_F(GpsCommandTest, TheMapFollowsThePositionOnceItLeavesTheMargins)
{
    ASSERT_NO_FATAL_FAILURE(showBlankMap());
    ScriptedDevice* dev = scripted();
    command->setMode(true, 4);
    VLKPMap* map = mapPanel->maplet->map;
    // Closer than the whole map, so that the view can move.
    MapTransform* closer = canvas()->getMapView();
    ASSERT_NE(nullptr, closer);
    closer->zoomToSize(map->rasterWidth / 8, map->rasterHeight / 8);
    showView(closer);
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    const int cx = view->centerX, cy = view->centerY;
    int left = 0, top = 0, right = 0, bottom = 0;
    handler->getMargins(left, top, right, bottom);
    EXPECT_EQ(5, left);
    EXPECT_EQ(5, top);
    EXPECT_EQ(mapPanel->bounds.width - 5, right);
    EXPECT_EQ(mapPanel->bounds.height - 20, bottom);
    // A map point at the screen point (sx, sy), as degrees.
    auto fixAt = [&](int sx, int sy, int& x, int& y) {
        view->screenToMap(sx, sy, x, y);
        dev->hold(2, map->yToWorld(y) / 60.0, map->xToWorld(x) / 60.0);
    };
    int x = 0, y = 0;
    int sx = 0, sy = 0;
    view->mapToScreen(cx, cy, 0, sx, sy);
    fixAt(sx + 10, sy, x, y);
    sentenceAfter(0);
    ASSERT_EQ(1u, handler->points.size());
    EXPECT_NEAR(x, handler->points[0].first, 1);
    EXPECT_NEAR(y, handler->points[0].second, 1);
    int ix = 0, iy = 0;
    ASSERT_TRUE(handler->getObjectLayer()->positionOf(handler->getImageId(), ix, iy));
    EXPECT_EQ(handler->points[0], std::make_pair(ix, iy)) << "the image moved there";
    pump();
    std::unique_ptr<MapTransform> now(canvas()->getMapView());
    EXPECT_EQ(cx, now->centerX) << "inside the margins the view stays";
    EXPECT_EQ(cy, now->centerY);

    handler->setFollow(false);
    fixAt(right + 10, sy, x, y);
    sentenceAfter(500);
    pump();
    now.reset(canvas()->getMapView());
    EXPECT_EQ(cx, now->centerX) << "not following";

    handler->setFollow(true);
    sentenceAfter(500);
    now.reset(canvas()->getMapView());
    EXPECT_NEAR(x, now->centerX, 1) << "centred on the position";
    EXPECT_NEAR(y, now->centerY, 1);
}

} // namespace
