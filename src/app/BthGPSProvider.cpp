// The Bluetooth GPS receiver: the inquiry, the device configuration file, the connection and the line reader.
#include "app/BthGPSProvider.h"

#include <vector>

#include "mbase/ClassIds.h"
#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "mbase/OutputStream.h"
#include "mbase/WholeFile.h"
#include "platform/phone/BluetoothInquiry.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int KNOWN_CAPACITY = 50;
constexpr double KNOWN_LOAD_FACTOR = 1.5;
constexpr int READER_PRIORITY = 3;
constexpr int READ_CHUNK = 64;
// Enough for the longest name a configuration file may hold and the fields behind it.
constexpr int MAX_CONFIG_BYTES = 4 + 2 * BthDevice::MAX_CONFIG_NAME + 2 + 8;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

}  // namespace

// The semaphore starts at 0, so after its first connection attempt the thread waits in run until
// open or dispose releases it.
BthGPSProvider::BthGPSProvider(MGPSListener* listener, GpsMessageSink*)
    : Thread(String(u"BTGPS")), listener(listener), knownDevices(KNOWN_CAPACITY, KNOWN_LOAD_FACTOR), wakeSemaphore(0)
{
}

BthGPSProvider::~BthGPSProvider()
{
    // The selected device is a copy made by selectDevice, not an entry of the table, so it is
    // deleted on its own.
    knownDevices.clear(true, true);
    delete selectedDevice;
}

bool BthGPSProvider::instanceof(int id) const { return id == OID_LISTENER; }

// Ends the reader and deletes the provider, which must therefore come from new and not be used
// afterwards. The stop is requested before the semaphore is released: a reader woken by it then
// leaves run instead of connecting again.
void BthGPSProvider::dispose()
{
    socket.close();
    requestStop();
    wakeSemaphore.release(1);
    if (wasStarted)
        joinOrFail(LAST_WAIT_MS);
    delete this;
}

bool BthGPSProvider::canAutoConnect(int) { return false; }

void BthGPSProvider::autoConnect() {}

bool BthGPSProvider::hasDevice()
{
    devicesLock.lock();
    const bool selected = selectedDevice != nullptr;
    devicesLock.unlock();
    return selected;
}

// Makes the file's device known under its name and hands that name back; choosing it for the
// connection is left to selectDevice.
bool BthGPSProvider::loadDeviceCfg(const MCHAR* path, MCHAR* buffer, int size)
{
    uint8_t bytes[MAX_CONFIG_BYTES];
    Exception* err = nullptr;
    const int count = WholeFile::readAtMost(String(path ? path : u""), bytes, MAX_CONFIG_BYTES, err);
    // Null either because the read failed, with err set, or because the bytes describe no device,
    // with err null; the message below covers both.
    BthDevice* device = err ? nullptr : BthDevice::fromConfig(bytes, count);
    if (!device) {
        logError(String(u"BthGPSProvider::loadDeviceCfg unable to load config ") +
                 (err ? err->getMessage() : String(u" IO-error")));
        delete err;
        return false;
    }
    // Copied before the table takes the device over, so that the rest can work without the lock.
    const String name = device->name;
    devicesLock.lock();
    remember(device);
    devicesLock.unlock();
    // The closing 0 needs a place too: a buffer of 10 takes a name of at most 9 characters. With a
    // longer name the buffer is not written, yet the answer is true because the device is already
    // known.
    if (!buffer || name.length() >= size) {
        logError(String(u"BthGPSProvider::loadDeviceCfg device->name '") + name + u"' to long");
        return true;
    }
    for (int i = 0; i < name.length(); ++i)
        buffer[i] = name[i];
    buffer[name.length()] = 0;
    return true;
}

void BthGPSProvider::storeDeviceCfg(const MCHAR* path, const MCHAR* name)
{
    const String wanted(name ? name : u"");
    devicesLock.lock();
    BthDevice* device = known(wanted);
    // The bytes are made under the lock, as the device belongs to the table; the slow file write
    // then runs without it.
    const std::vector<uint8_t> bytes = device ? device->toConfig() : std::vector<uint8_t>();
    devicesLock.unlock();
    if (!device) {
        logError(String(u"BthGPSProvider::storeDeviceCfg unknow device ") + wanted);
        return;
    }
    Exception* err = nullptr;
    WholeFile::write(
        String(path ? path : u""),
        [&bytes](OutputStream* out, Exception*& error) {
            out->write(bytes.data(), 0, static_cast<int>(bytes.size()), error);
        },
        err);
    if (!err)
        return;
    logError(String(u"BthGPSProvider::storeDeviceCfg failed ") + err->getMessage());
    delete err;
}

MCHAR** BthGPSProvider::queryDevices(int)
{
    std::vector<plat::FoundBluetoothDevice> found;
    int error = 0;
    if (!plat::bluetoothInquiry(MAX_RESPONSES, found, error)) {
        logError(String(u"WSALookupServiceBegin failed: ") + error + u"/" + error + u" please check bluetooth stack");
        logError(String(u"WSALookupServiceBegin failed - Hint for Windows-XP: Activate Microsoft (not Widcom) "
                        u"Buetooth stack and create a COM device."));
        return nullptr;
    }
    // One place more than devices found, for the null that ends the list and by which
    // freeDeviceList finds its end.
    MCHAR** list = new MCHAR*[found.size() + 1];
    int listed = 0;
    devicesLock.lock();
    for (const plat::FoundBluetoothDevice& f : found) {
        const String name = f.name.empty() ? String(u"unknow")
                                           : String(f.name.c_str(), static_cast<int>(f.name.size()));
        remember(new BthDevice(name, f.address));
        list[listed++] = name.toCharArray();
    }
    devicesLock.unlock();
    list[listed] = nullptr;
    return list;
}

// Sets the caller's pointer to null, so a second call with it does nothing.
void BthGPSProvider::freeDeviceList(MCHAR**& list)
{
    if (!list)
        return;
    for (int i = 0; list[i]; ++i)
        delete[] list[i];
    delete[] list;
    list = nullptr;
}

bool BthGPSProvider::selectDevice(const MCHAR* name)
{
    if (!name)
        return false;
    devicesLock.lock();
    const BthDevice* device = known(String(name));
    if (device) {
        delete selectedDevice;
        // A copy, so the selection does not depend on what later happens to the table's entry. A
        // connection already made is not touched; the next connect uses the new address.
        selectedDevice = new BthDevice(device->name, device->address);
    }
    devicesLock.unlock();
    return device != nullptr;
}

void BthGPSProvider::open(unsigned int)
{
    // Only the first call finds the flag false and starts the thread, which connects at once.
    // Later calls wake it for another attempt; one made during a live connection stays counted in
    // the semaphore and leads to a new attempt when that connection ends. A device should be
    // selected first, else the attempt fails.
    if (!opened.exchange(true)) {
        start();
        return;
    }
    wakeSemaphore.release(1);
}

void BthGPSProvider::close()
{
    if (!hasDevice() || !socket.isOpen())
        return;
    // Only the connection ends here; the thread stays and waits for the next open.
    socket.close();
    connectionState = IDLE;
}

bool BthGPSProvider::requestPosition() { return false; }

void BthGPSProvider::getSentenceText(String& out)
{
    // The reader rebuilds the text character by character, so it is copied under the same lock.
    textLock.lock();
    out = sentenceText;
    textLock.unlock();
}

void BthGPSProvider::getPosition(double&, double&) {}

int BthGPSProvider::getFixQuality() { return 0; }

NmeaSentence* BthGPSProvider::getSentence() { return nullptr; }

int BthGPSProvider::getConnectionState() { return connectionState; }

void BthGPSProvider::run()
{
    // One attempt for each wake-up: after a failed connect or a lost link nothing is retried until
    // open is called again.
    while (!isStopRequested()) {
        if (connect())
            readLoop();
        // Until open asks again; the slices let a stop through.
        while (!isStopRequested() && !wakeSemaphore.wait(WAIT_SLICE_MS)) {
        }
    }
}

// Called from connect and readLoop, so the listener runs on the reader thread and holds up reading
// until it returns.
void BthGPSProvider::notify(int event, int flag, int error)
{
    if (listener)
        listener->gpsCall(event, flag, error, 0);
}

bool BthGPSProvider::connect()
{
    devicesLock.lock();
    const bool selected = selectedDevice != nullptr;
    // The address is copied so that the lock is not held while connecting, and selectDevice may
    // replace the device meanwhile.
    plat::BluetoothSocketAddress address = selected ? selectedDevice->address : plat::BluetoothSocketAddress();
    devicesLock.unlock();
    if (!selected) {
        logError(String(u"BthGPSProvider::open: no device selected"));
        notify(MGPSListener::CONNECTION_FAILED, 0);
        return false;
    }
    connectionState = CONNECTING;
    int error = 0;
    if (!socket.open(error)) {
        logError(String(u"Unable to create socket ") + error);
        // The state changes before the listener is told, so that getConnectionState already gives
        // the new one inside the call.
        connectionState = IDLE;
        notify(MGPSListener::CONNECTION_FAILED, 0, error);
        return false;
    }
    address.channel = CHANNEL;
    if (!socket.connect(address, error)) {
        logError(String(u"Unable to connect to device ") + error);
        socket.close();
        connectionState = IDLE;
        notify(MGPSListener::CONNECTION_FAILED, 0, error);
        return false;
    }
    connectionState = CONNECTED;
    notify(MGPSListener::CONNECTED, 1);
    return true;
}

void BthGPSProvider::readLoop()
{
    setPriority(READER_PRIORITY);
    // One more byte than a line keeps, as the line's buffer always had.
    uint8_t line[MAX_LINE + 1];
    // Kept across receives, as a sentence may arrive in pieces: "$GP" in one chunk and "GGA" with
    // the line feed in the next give "$GPGGA".
    int length = 0;
    while (!isStopRequested()) {
        uint8_t chunk[READ_CHUNK];
        int error = 0;
        // Waits one slice at most, so that a requested stop is noticed even when the receiver
        // sends nothing.
        const int got = socket.receive(chunk, READ_CHUNK, WAIT_SLICE_MS, error);
        if (got == plat::RfcommSocket::TIMED_OUT)
            continue;
        if (got <= 0) {
            // A link that ended, not a close here, is reported.
            const bool linkEnded = got == 0 && socket.isOpen();
            // Closed only after isOpen was read above, since afterwards a lost link could not be
            // told from a close made here.
            socket.close();
            if (linkEnded) {
                connectionState = LOST;
                notify(MGPSListener::LINK_CLOSED, 0);
            }
            return;
        }
        for (int i = 0; i < got; ++i) {
            const uint8_t b = chunk[i];
            // A '$' begins the line anew and drops whatever was unfinished before it.
            if (b == '$') {
                line[0] = b;
                length = 1;
            } else if (b == '\n') {
                textLock.lock();
                sentenceText.clear();
                for (int k = 0; k < length; ++k)
                    sentenceText.append(static_cast<MCHAR>(line[k]));
                textLock.unlock();
                // Told after the lock is released, so that the listener can fetch the text with
                // getSentenceText from within the call.
                notify(MGPSListener::SENTENCE, 0);
            } else if (length < MAX_LINE) {
                // Bytes beyond MAX_LINE are dropped: an overlong line is reported cut off at its
                // line feed.
                line[length++] = b;
            }
        }
    }
    // Reached when a stop was requested; a socket that is already closed needs no further report.
    if (!socket.isOpen())
        return;
    socket.close();
    connectionState = IDLE;
    notify(MGPSListener::LINK_CLOSED, 0);
}

// Null for an unknown name. The callers hold devicesLock here and in remember, and use the device
// only while they hold it.
BthDevice* BthGPSProvider::known(const String& name) { return static_cast<BthDevice*>(knownDevices.get(&name)); }

// The table gets its own copy of the name as key and takes the device over, so the caller must not
// delete it.
void BthGPSProvider::remember(BthDevice* device) { knownDevices.put(new String(device->name), device, true, true); }
