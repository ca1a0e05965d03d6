// A simulated GPS receiver for demonstrations and indoor trials: five modes offered as devices, a thread
// "GPSBthDummy" that announces a sentence every period, and RMC sentences made up at each request.
#pragma once

#include <atomic>

#include "app/NmeaGpsDevice.h"
#include "mbase/Stopwatch.h"
#include "mbase/Thread.h"
#include "mbase/Vector.h"

class GPSBthDummy : public NmeaGpsDevice, public Thread {
public:
    enum Mode { NONE = 0, PERFECT = 1, ALTERNATING = 2, DISCONNECTING = 3, BAD_QUALITY = 4, LINEAR = 5 };
    // Length of one phase of the alternating, disconnecting and bad-quality modes.
    static constexpr int PHASE_SECONDS = 10;
    // One interval unit of the announcement period.
    static constexpr int PERIOD_PER_INTERVAL_MS = 500;

    GPSBthDummy(MGPSListener* listener, GpsMessageSink* sink);

    // Answers only the device class id.
    bool instanceof(int id) const override;

    // Not from the simulation thread: it waits for that thread's end.
    void dispose() override;
    bool canAutoConnect(int kind) override;
    void autoConnect() override;
    bool hasDevice() override;
    bool loadDeviceCfg(const MCHAR* path, MCHAR* buffer, int size) override;
    void storeDeviceCfg(const MCHAR* path, const MCHAR* name) override;
    // The five mode names.
    MCHAR** queryDevices(int kind) override;
    // Restarts the phases; sets the mode of one of the five names.
    bool selectDevice(const MCHAR* name) override;
    // Announces a sentence every interval × 500 ms (an interval below 1 counts 1).
    void open(unsigned int interval) override;
    // Stops the announcements and waits for the thread's end; on the simulation thread it only stops them.
    void close() override;
    bool requestPosition() override;
    // The mode's next sentence: every call moves the simulation on.
    void getSentenceText(String& out) override;

    void run() override;

    int getMode() const { return mode; }

private:
    ~GPSBthDummy() override;

    void message(const MCHAR* text);
    // Under textLock: the current phase number.
    int phase();
    // Under textLock: the next built-in sentence.
    String& nextSentence();
    // Under textLock: the linear mode's next sentence.
    void nextLinear(String& out);
    // Waits until the period has run for the given milliseconds on the clock; ends early once the device is closed.
    void waitPeriod(const Stopwatch& period, int milliseconds);

    std::atomic<int> mode{NONE};
    // Guards the sentences, counter, phaseClock and the linear position.
    Mutex textLock;
    Vector sentences;
    int counter = 0;
    Stopwatch phaseClock;
    String noDataText;
    double linearLatitude = 50.047307;
    double linearLongitude = 8.721248;
    String generatedText;
    // 2 never opened, 0 running, 1 closed.
    std::atomic<int> stopFlag{2};
    std::atomic<int> interval{1};
};
