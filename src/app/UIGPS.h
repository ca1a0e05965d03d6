// The GPS connection command: drives the receiver's connection through its message boxes, searches for and selects
// receivers, and takes the receiver's events, filtering its fixes and watching for a lost signal.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/MGPSListener.h"
#include "mbase/Stopwatch.h"
#include "peloxmc/GpsDeviceChooser.h"
#include "peloxmc/UIRequestCommand.h"

class GpsDevice;
class GpsObjectHandler;
class MPenPanel;

// Threads. gpsCall runs on the receiver's own thread and does its work there, under the widget tree's lock: it
// takes that lock only while the receiver is not being closed, so that a close from the UI thread (which holds the
// lock while it waits for the receiver's thread) never waits for a call that waits for the lock. Dialog events and
// the handler's operations arrive on the UI thread.
class UIGPS : public UIRequestCommand, public MGPSListener, public GpsDeviceChooser {
public:
    // States of process.
    enum State {
        SEARCHING = 1,
        CONNECTING = 2,
        CONNECTED = 3,
        CONNECTION_FAILED = 4,
        NO_POSITION = 5,
        CHOOSING = 6,
        NO_DEVICE = 7,
        IDLE = 8,
    };
    // Sentences closer together than this are dropped.
    static constexpr int THROTTLE_MS = 500;
    // Shorter texts are no sentence.
    static constexpr int SHORTEST_SENTENCE = 31;
    // A receiver without usable data for this long failed.
    static constexpr int NO_DATA_LIMIT_MS = 180000;
    // Good fixes shown in single-fix mode before the position: the third one.
    static constexpr int SINGLE_FIX_COUNT = 2;
    // The receiver's stored name: its file in the user folder, and its longest length.
    static constexpr const MCHAR* DEVICE_FILE = u"bth.cfg";
    static constexpr int DEVICE_NAME_LENGTH = 100;
    // The panel's events: connect, search again.
    static constexpr int EVENT_CONNECT = 2001;
    static constexpr int EVENT_SEARCH = 2002;

    // No receiver until the handler hands it over; interval: the reading interval after a selection.
    UIGPS(MPenPanel* panel, GpsObjectHandler* handler, int interval);
    // Withdraws the command, frees the last list of names; the receiver is the handler's to dispose.
    ~UIGPS() override;

    // kind 0 enters the state a (closing the message box first); kind 2 is a dialog event of code a. Answers 0.
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;
    // Tracking on shows every good fix, off a single one and closes the receiver; the signal-loss time-out is
    // seconds and stays off.
    virtual void setMode(bool tracking, int seconds);
    // Tracking, with the signal-loss time-out of seconds on.
    virtual void enableTimeout(int seconds);
    // Connects the receiver: by itself, the selected one, the stored one, or after a search.
    virtual void connect();
    virtual void searchDevices();
    // Selects the receiver of name, stores its name and opens it; false when the receiver refuses the name.
    bool selectAndOpen(const MCHAR* name) override;
    // The receiver's events, on its thread.
    void gpsCall(int event, int flag, int error, int unused) override;

    // The receiver, owned through the handler.
    void setDevice(GpsDevice* newDevice) { device = newDevice; }
    GpsDevice* getDevice() { return device; }
    bool isDeviceOpen() const { return deviceOpen.load(); }
    // Not open any more, the position image follows, the receiver closed.
    virtual void closeDevice();
    // Disposes the receiver (not null), which ends its thread; the command has none afterwards.
    void disposeDevice(GpsDevice* gone);
    bool isTracking() const { return tracking.load(); }
    bool isTimeoutEnabled() const { return timeoutEnabled.load(); }
    int getTimeoutMillis() const { return timeoutMillis.load(); }
    // The state under the command lock.
    int currentState();

private:
    // Under the command lock: enters the state.
    void enter(int newState);
    // Under the command lock: a dialog event of code.
    void event(int code);
    void showMessage(const MCHAR* key);
    void freeList();
    // A new sentence (event 4).
    void sentenceArrived();
    // The start of a failure run when none is open; answers whether one was open before.
    bool failureRunOpen(int64_t now);
    // Takes the widget tree's lock unless the receiver is being closed meanwhile; false when it gave up.
    bool lockTree();
    void unlockTree();
    void logFailure(int error);

    GpsDevice* device = nullptr;
    GpsObjectHandler* handler;
    MPenPanel* penPanel;
    int interval;
    std::atomic<bool> tracking{false};
    std::atomic<int> timeoutMillis{0};
    std::atomic<bool> timeoutEnabled{false};
    std::atomic<int> goodFixCount{0};
    // The receiver's thread alone.
    Stopwatch throttle;
    // Owned, null-terminated; the command lock guards it.
    MCHAR** deviceList = nullptr;
    std::atomic<bool> deviceOpen{false};
    std::atomic<int64_t> firstFailureTime{0};
    // A close from another thread is under way: the receiver's calls leave the tree alone.
    std::atomic<int> closing{0};
    // The selection just confirmed opened the receiver: the idle state leaves it open.
    bool justSelected = false;
};
