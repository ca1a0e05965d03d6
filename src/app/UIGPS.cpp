// The GPS connection command.
#include "app/UIGPS.h"

#include "app/GpsDevice.h"
#include "app/GpsObjectHandler.h"
#include "app/NmeaSentence.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MPenPanel.h"
#include "platform/os/Threads.h"

namespace {

constexpr int LOG_ERROR = 4;
// The interval of a receiver opened by a search, and of one selected before.
constexpr int SEARCH_INTERVAL = 2;
constexpr int SELECTED_INTERVAL = 5;
// A good fix has a status above this.
constexpr int VOID_STATUS = 1;
// The receiver's thread waits this long between tries for the widget tree's lock.
constexpr int LOCK_RETRY_MS = 1;

// Closing from another thread: the receiver's calls leave the tree alone meanwhile.
class Closing {
public:
    explicit Closing(std::atomic<int>& count) : count(count) { ++count; }
    ~Closing() { --count; }
    Closing(const Closing&) = delete;
    Closing& operator=(const Closing&) = delete;

private:
    std::atomic<int>& count;
};

} // namespace

UIGPS::UIGPS(MPenPanel* panel, GpsObjectHandler* handler, int interval)
    : UIRequestCommand(panel), handler(handler), penPanel(panel), interval(interval)
{
    throttle.reset();
}

UIGPS::~UIGPS()
{
    // The withdrawal comes first, so that a step still posted cannot enter a state while the box
    // and the list are being taken down.
    withdraw();
    // A box still open would report to a command that is gone.
    closeDialog();
    freeList();
}

int UIGPS::currentState()
{
    lockCommand();
    const int s = state;
    unlockCommand();
    return s;
}

int UIGPS::process(int kind, MWORD a, MWORD, MWORD, MWORD)
{
    if (kind == KIND_ENTER)
        enter(static_cast<int>(a));
    else if (kind == KIND_EVENT)
        event(static_cast<int>(a));
    return 0;
}

void UIGPS::enter(int newState)
{
    closeDialog();
    state = newState;
    switch (newState) {
    case SEARCHING: {
        showMessage(u"WAIT_FOR_DEVICES");
        freeList();
        if (!device)
            return;
        if (device->hasDevice()) {
            device->open(SEARCH_INTERVAL);
            return;
        }
        deviceList = device->queryDevices(0);
        int count = 0;
        while (deviceList && deviceList[count])
            ++count;
        // A single name is taken without asking. IDLE has to be entered before the open, because
        // entering it closes the waiting box and would also close a receiver that is already
        // connecting. With two names or more the user chooses; with none, or with a null list,
        // NO_DEVICE follows.
        if (count == 1) {
            enter(IDLE);
            device->selectDevice(deviceList[0]);
            device->open(SEARCH_INTERVAL);
        } else {
            enter(count > 1 ? CHOOSING : NO_DEVICE);
        }
        return;
    }
    case CONNECTING:
        showMessage(u"GPS_COONECTING");
        return;
    case CONNECTED:
        Log::getLog()->log(String(u"-UIGPS_CONN_SUCCESS-"), LOG_ERROR);
        return;
    case CONNECTION_FAILED:
        showMessage(u"GPS_CONNECTION_FAILED");
        if (device)
            device->close();
        return;
    case NO_POSITION:
        showMessage(u"GPS_CANT_DETERMINE_POSITION");
        if (device)
            device->close();
        return;
    case CHOOSING:
        // The handler is shown the list itself; the command goes on owning it until freeList runs.
        handler->showDeviceSelection(deviceList);
        return;
    case NO_DEVICE:
        showMessage(u"GPS_DEVICE_FAILED");
        return;
    case IDLE: {
        // A cancelled connection stops; a receiver the user has just chosen goes on connecting.
        const bool keep = justSelected;
        justSelected = false;
        if (!keep && device && device->getConnectionState() == GpsDevice::CONNECTING)
            device->close();
        return;
    }
    default:
        return;
    }
}

void UIGPS::event(int code)
{
    switch (state) {
    case SEARCHING:
    case CHOOSING:
    case NO_DEVICE:
        enter(IDLE);
        return;
    case CONNECTING:
        if (code == EVENT_NEGATIVE)
            enter(IDLE);
        else
            enter(CONNECTING);
        return;
    case CONNECTION_FAILED:
    case NO_POSITION:
        // IDLE closes the failure box first. The new search is asked for through the panel's event
        // and is not entered from here.
        enter(IDLE);
        if (code == EVENT_POSITIVE)
            handler->postPanelEvent(EVENT_SEARCH);
        return;
    default:
        return;
    }
}

void UIGPS::showMessage(const MCHAR* key)
{
    if (penPanel)
        dialog = penPanel->showMsgBox(this, String(key), nullptr);
}

void UIGPS::freeList()
{
    if (deviceList && device)
        device->freeDeviceList(deviceList);
    if (!deviceList)
        return;
    // Without a receiver the names are freed as it frees them.
    for (int i = 0; deviceList[i]; ++i)
        delete[] deviceList[i];
    delete[] deviceList;
    deviceList = nullptr;
}

void UIGPS::setMode(bool on, int seconds)
{
    timeoutMillis = seconds * 1000;
    timeoutEnabled = false;
    tracking = on;
    if (!on)
        closeDevice();
}

void UIGPS::enableTimeout(int seconds)
{
    timeoutMillis = seconds * 1000;
    timeoutEnabled = true;
    tracking = true;
}

void UIGPS::closeDevice()
{
    deviceOpen = false;
    handler->updatePositionImage();
    if (!device)
        return;
    // While this count is up, the receiver's thread gives up on the tree's lock, so the close can
    // wait for that thread even when the caller holds the lock.
    Closing held(closing);
    device->close();
}

void UIGPS::disposeDevice(GpsDevice* gone)
{
    Closing held(closing);
    const bool own = gone == device;
    // Only the command's own receiver is tied to the list of names. The list is freed before the
    // dispose, while the receiver can still free it.
    if (own) {
        lockCommand();
        freeList();
        unlockCommand();
    }
    // The receiver's thread ends inside dispose; only then does the command let go of it.
    gone->dispose();
    if (own)
        device = nullptr;
}

void UIGPS::connect()
{
    if (!device)
        return;
    // The first attempt that applies ends the method: the automatic connection, a receiver already
    // selected, the name stored in the user folder, and last a search. A stored name that is empty
    // or that the receiver refuses leads to the search.
    if (device->canAutoConnect(0)) {
        device->autoConnect();
        return;
    }
    if (device->hasDevice()) {
        device->open(SELECTED_INTERVAL);
        return;
    }
    String path;
    System::getUserDirectory(path);
    path.append(DEVICE_FILE);
    MCHAR name[DEVICE_NAME_LENGTH + 1] = {};
    if (device->loadDeviceCfg(path.c_str(), name, DEVICE_NAME_LENGTH) && name[0] && selectAndOpen(name))
        return;
    searchDevices();
}

bool UIGPS::selectAndOpen(const MCHAR* name)
{
    if (!device || !name || !device->selectDevice(name))
        return false;
    String path;
    System::getUserDirectory(path);
    path.append(DEVICE_FILE);
    device->storeDeviceCfg(path.c_str(), name);
    deviceOpen = true;
    handler->updatePositionImage();
    lockCommand();
    // Set before the open, because the dialog event that follows a choice enters IDLE, which would
    // otherwise close the receiver while it connects.
    justSelected = true;
    unlockCommand();
    device->open(static_cast<unsigned int>(interval));
    return true;
}

void UIGPS::searchDevices() { step(KIND_ENTER, SEARCHING, 0, 0, 0); }

bool UIGPS::lockTree()
{
    SkinRP* root = penPanel ? penPanel->getRootPanel() : nullptr;
    if (!root)
        return closing.load() == 0;
    for (;;) {
        // The count is looked at before each try. If a close begins between this check and the
        // try, the UI thread's hold on the lock makes the try fail, and the next round sees the
        // count and gives up. A blocking lock here would leave both threads waiting for each
        // other.
        if (closing.load() != 0)
            return false;
        if (root->tryLock())
            return true;
        plat::sleepMillis(LOCK_RETRY_MS);
    }
}

void UIGPS::unlockTree()
{
    if (SkinRP* root = penPanel ? penPanel->getRootPanel() : nullptr)
        root->unlock();
}

void UIGPS::logFailure(int error)
{
    String line(u"UIGPS::gpsCall open GPS device failed ");
    line.append(error);
    Log::getLog()->log(line, LOG_ERROR);
}

bool UIGPS::failureRunOpen(int64_t now)
{
    // The exchange stores now only when the value is 0, so a run keeps its first time. A run begun
    // at 1,000,000 ms still has that start when the next failure comes at 1,180,000 ms, and
    // 180,000 ms have passed.
    int64_t none = 0;
    return !firstFailureTime.compare_exchange_strong(none, now);
}

void UIGPS::gpsCall(int event, int, int error, int)
{
    if (event == MGPSListener::NOT_FOUND)
        return;
    if (!lockTree())
        return;
    switch (event) {
    case MGPSListener::CONNECTED:
        deviceOpen = true;
        firstFailureTime = 0;
        handler->updatePositionImage();
        step(KIND_ENTER, CONNECTED, 0, 0, 0);
        break;
    case MGPSListener::CONNECTING:
        step(KIND_ENTER, CONNECTING, 0, 0, 0);
        break;
    case MGPSListener::CONNECTION_FAILED:
        // A failure opens the failure box only while the receiver is connecting; at other times it
        // just clears the shown state.
        if (device && device->getConnectionState() == GpsDevice::CONNECTING) {
            deviceOpen = false;
            handler->updatePositionImage();
            logFailure(error);
            step(KIND_ENTER, CONNECTION_FAILED, 0, 0, 0);
        } else {
            handler->updateGpsState(nullptr);
        }
        break;
    case MGPSListener::LINK_CLOSED:
        deviceOpen = false;
        handler->updateGpsState(nullptr);
        handler->updatePositionImage();
        break;
    case MGPSListener::SENTENCE:
        sentenceArrived();
        break;
    case MGPSListener::NO_SENTENCE: {
        handler->updateGpsState(nullptr);
        const int64_t now = System::currentTimeMillis();
        // The first empty report only opens the run. At the limit the run is set back to 0, so
        // that a later loss is timed afresh.
        if (failureRunOpen(now) && now - firstFailureTime.load() >= NO_DATA_LIMIT_MS) {
            firstFailureTime = 0;
            deviceOpen = false;
            handler->updatePositionImage();
            logFailure(error);
            step(KIND_ENTER, CONNECTION_FAILED, 0, 0, 0);
        }
        break;
    }
    default:
        break;
    }
    unlockTree();
}

void UIGPS::sentenceArrived()
{
    if (!device)
        return;
    const int64_t now = System::currentTimeMillis();
    // Measured from the last sentence let through: after one at 1000 ms, one at 1300 ms is dropped
    // and one at 1500 ms passes. Dropped ones do not restart the clock, so a steady stream still
    // gets through.
    if (throttle.getStartTime() != 0 && now - throttle.getStartTime() < THROTTLE_MS)
        return;
    throttle.start();
    String text;
    device->getSentenceText(text);
    NmeaSentence* sentence = text.length() < SHORTEST_SENTENCE ? nullptr : device->getSentence();
    if (sentence) {
        handler->updateGpsState(sentence);
        // A latitude of exactly 0 is a receiver that has nothing yet: no position, no failure either.
        if (sentence->latitude == 0.0)
            return;
        if (sentence->getStatus() > VOID_STATUS) {
            if (tracking) {
                handler->onPosition(sentence);
            } else if (++goodFixCount > SINGLE_FIX_COUNT) {
                handler->onPosition(sentence);
                closeDevice();
            }
            firstFailureTime = 0;
            return;
        }
    }
    // Short texts, missing sentences and fixes without a good status all end here. The run is
    // opened even while the time-out is off, because that test comes second.
    if (!failureRunOpen(now) || !timeoutEnabled)
        return;
    const int limit = timeoutMillis;
    if (now - firstFailureTime.load() < limit)
        return;
    handler->signalLost();
    String line(u"Detected invalid GPS signal/read-failure since ");
    line.append(limit / 1000).append(u" seconds");
    Log::getLog()->log(line, LOG_ERROR);
}
