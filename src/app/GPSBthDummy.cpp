// The simulated GPS receiver: its modes, the announcing thread and the sentences of each mode.
#include "app/GPSBthDummy.h"

#include <cstdio>

#include "mbase/ClassIds.h"
#include "mbase/Log.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int SINK_LEVEL = 2;
constexpr int WAIT_SLICE_MS = 10;
// The validity letter of an RMC sentence ("$GPRMC,hhmmss.sss,A").
constexpr int STATUS_LETTER_AT = 18;
// Counts in the linear position's unit, which nextLinear multiplies by 100 before printing, so one
// step moves the printed longitude by 0.02.
constexpr double LINEAR_STEP_DEGREES = 0.0002;

const char* const BUILT_IN[] = {
    "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32",
    "$GPRMC,114602.000,A,5032.1220,N,00703.3620,E,28.14,221.24,140705,,*3A",
    "$GPRMC,114603.000,A,5032.1160,N,00703.3540,E,28.55,220.86,140705,,*35",
    "$GPRMC,114604.000,A,5032.1100,N,00703.3460,E,28.97,220.39,140705,,*3D",
    "$GPRMC,114606.000,A,5032.0980,N,00703.3290,E,29.22,220.55,140705,,*32",
    "$GPRMC,114607.000,A,5032.0920,N,00703.3210,E,29.14,220.94,140705,,*39",
    "$GPRMC,114608.000,A,5032.0860,N,00703.3130,E,29.23,221.13,140705,,*38",
};
constexpr int BUILT_IN_COUNT = sizeof BUILT_IN / sizeof BUILT_IN[0];

struct ModeName {
    const MCHAR* name;
    int mode;
};

// Both queryDevices and selectDevice read this table, so a name listed here is at once offered and
// accepted.
const ModeName MODE_NAMES[] = {
    {u"dummy", GPSBthDummy::PERFECT},
    {u"dummy_tunnel", GPSBthDummy::ALTERNATING},
    {u"dummy_lowbattery", GPSBthDummy::DISCONNECTING},
    {u"dummy_badquality", GPSBthDummy::BAD_QUALITY},
    {u"dummy_linear", GPSBthDummy::LINEAR},
};
constexpr int MODE_COUNT = sizeof MODE_NAMES / sizeof MODE_NAMES[0];

const MCHAR* runText(int mode)
{
    switch (mode) {
    case GPSBthDummy::PERFECT: return u"run Perfect";
    case GPSBthDummy::ALTERNATING: return u"run Alternating";
    case GPSBthDummy::DISCONNECTING: return u"run Disconnecting";
    case GPSBthDummy::LINEAR: return u"run Linear";
    default: return u"run unknown device";
    }
}

}  // namespace

// The list holds heap copies of the literals because the bad-quality mode later overwrites a
// letter in them, which the constant texts do not allow.
GPSBthDummy::GPSBthDummy(MGPSListener* listener, GpsMessageSink* sink)
    : NmeaGpsDevice(listener, sink), Thread(String(u"GPSBthDummy")), sentences(BUILT_IN_COUNT), noDataText(u"unsinn")
{
    for (const char* text : BUILT_IN)
        sentences.addElement(new String(text));
}

GPSBthDummy::~GPSBthDummy() { sentences.removeAllElements(true); }

bool GPSBthDummy::instanceof(int id) const { return id == OID_LISTENER; }

// The thread works on this object's members, so the object may be deleted only after the thread
// has been joined. The pointer is invalid for the caller afterwards.
void GPSBthDummy::dispose()
{
    close();
    requestStop();
    joinOrFail(LAST_WAIT_MS);
    delete this;
}

bool GPSBthDummy::canAutoConnect(int) { return false; }

void GPSBthDummy::autoConnect() {}

// False until selectDevice has matched a name once; a later unknown name does not turn it false
// again, because the mode is then kept.
bool GPSBthDummy::hasDevice() { return mode != NONE; }

bool GPSBthDummy::loadDeviceCfg(const MCHAR*, MCHAR*, int)
{
    message(u"GPSBthDummy::loadDeviceCfg:NYI");
    return true;
}

void GPSBthDummy::storeDeviceCfg(const MCHAR*, const MCHAR*) { message(u"GPSBthDummy::storeDeviceCfg:NYI"); }

MCHAR** GPSBthDummy::queryDevices(int)
{
    // One entry more than there are names, for the null that ends the list: five names take six
    // entries. The caller owns the array and its texts and returns both through freeDeviceList,
    // which stops at that null.
    MCHAR** list = new MCHAR*[MODE_COUNT + 1];
    for (int i = 0; i < MODE_COUNT; ++i)
        list[i] = String(MODE_NAMES[i].name).toCharArray();
    list[MODE_COUNT] = nullptr;
    return list;
}

bool GPSBthDummy::selectDevice(const MCHAR* name)
{
    // The phases restart before the name is looked at, so a null or unknown name restarts them
    // too, while the mode stays as it was. The lock is needed because the thread and
    // getSentenceText read the same clock.
    textLock.lock();
    phaseClock.start();
    textLock.unlock();
    if (!name)
        return false;
    const String text(name);
    for (const ModeName& m : MODE_NAMES) {
        if (text.equals(m.name)) {
            mode = m.mode;
            return true;
        }
    }
    return false;
}

void GPSBthDummy::open(unsigned int newInterval)
{
    // An interval of 0 would make the period 0 ms, and the thread would announce without any
    // pause.
    interval = newInterval < 1 ? 1 : static_cast<int>(newInterval);
    message(u"GPSBthDummy::open:NI");
    // Has to come before start(): run() tests the flag first and would end at once on the 2 of a
    // device never opened or the 1 of a closed one.
    stopFlag = 0;
    start();
}

void GPSBthDummy::close()
{
    stopFlag = 1;
    // A listener called from run() may close the device on the simulation thread, which cannot
    // wait for its own end. The flag set above ends the loop after that call returns.
    if (Thread::currentThread() == this)
        return;
    // The thread leaves its period at once; only a listener still handling the last event can hold it up.
    if (!join(LAST_WAIT_MS))
        Log::getLog()->log(String(u"GPSBthDummy: the simulation thread did not end"), LOG_ERROR);
}

bool GPSBthDummy::requestPosition()
{
    message(u"GPSBthDummy::requestPosition:NYI");
    return false;
}

void GPSBthDummy::getSentenceText(String& out)
{
    // Held for the whole choice, because the stored sentences, the counter and the phase clock
    // have to stay consistent while a text is picked and copied to out.
    textLock.lock();
    switch (mode) {
    case ALTERNATING:
        // Seconds 0 to 9 after the selection deliver sentences, seconds 10 to 19 the no-data text,
        // and so on. The counter stands still in the odd phases, so the track resumes where it
        // paused.
        if (phase() % 2 == 1)
            out = noDataText;
        else
            out = nextSentence();
        break;
    case BAD_QUALITY: {
        String& sentence = nextSentence();
        // The letter is changed in the stored sentence itself, not in a copy. Even phases
        // therefore have to write the A back, or a sentence once marked V would keep it on the
        // next pass through the list.
        sentence.setCharAt(STATUS_LETTER_AT, phase() % 2 == 1 ? u'V' : u'A');
        out = sentence;
        break;
    }
    case LINEAR:
        nextLinear(out);
        break;
    default:
        out = nextSentence();
        break;
    }
    textLock.unlock();
}

void GPSBthDummy::run()
{
    while (stopFlag == 0) {
        // Read once per round, so that the logged mode and the one tested below are the same even
        // if selectDevice runs in between.
        const int current = mode;
        Log::getLog()->log(String(runText(current)), LOG_ERROR);
        if (current == DISCONNECTING) {
            textLock.lock();
            // Tested once per period: the first test at 10 s or later after the selection ends the
            // thread. stopFlag stays 0, since nobody closed the device.
            const bool empty = phase() % 2 == 1;
            textLock.unlock();
            // The receiver's battery is empty: the device stays open and silent.
            if (empty)
                return;
        }
        // Cleared before the announcement, so that a listener asking from within gpsCall does not
        // meet the mark of the previous round.
        parsed = false;
        // The period runs from before the announcement, so a clock step made after a listener saw it always counts.
        const Stopwatch period;
        if (listener)
            listener->gpsCall(MGPSListener::SENTENCE, 0, 0, 0);
        // An interval of 2 gives 1000 ms. The time the listener took is part of it: after a call
        // of 300 ms about 700 ms are left to wait.
        waitPeriod(period, interval * PERIOD_PER_INTERVAL_MS);
    }
}

void GPSBthDummy::message(const MCHAR* text)
{
    if (messageSink)
        messageSink->message(String(text), SINK_LEVEL);
}

// Whole phases since the last selection: 25000 ms / 10000 gives phase 2. Callers test for odd
// numbers, so phase 0 is always an ordinary one.
int GPSBthDummy::phase() { return phaseClock.elapsed() / (PHASE_SECONDS * 1000); }

String& GPSBthDummy::nextSentence()
{
    // The remainder makes the seven sentences a loop: counter 6 takes the last one and counter 7
    // the first again. The result refers to the stored text, so callers copy it before they
    // release textLock.
    String& sentence = *static_cast<String*>(sentences.elementAt(counter % BUILT_IN_COUNT));
    ++counter;
    return sentence;
}

void GPSBthDummy::nextLinear(String& out)
{
    char latitude[64];
    char longitude[64];
    // The first call prints 5004.7307 and 872.1248; the next one prints the same latitude and
    // 872.1448.
    std::snprintf(latitude, sizeof latitude, "%.4f", linearLatitude * 100);
    std::snprintf(longitude, sizeof longitude, "%.4f", linearLongitude * 100);
    generatedText = "$GPRMC,114601.000,A,";
    generatedText.append(latitude).append(",N,").append(longitude).append(",E,29.23,221.13,140705,,*38");
    linearLongitude += LINEAR_STEP_DEGREES;
    out = generatedText;
}

void GPSBthDummy::waitPeriod(const Stopwatch& period, int milliseconds)
{
    // Sleeping in slices of 10 ms lets close() end the wait after about one slice instead of a
    // whole period.
    while (stopFlag == 0 && period.elapsed() < milliseconds)
        Thread::sleep(WAIT_SLICE_MS);
}
