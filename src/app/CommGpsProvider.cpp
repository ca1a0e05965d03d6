// The serial GPS receiver: the port search, the port settings, reading sentences and the reader thread.
#include "app/CommGpsProvider.h"

#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "peloxmc/ClientConfig.h"
#include "platform/text/Utf8.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int POLL_MS = 100;
constexpr int PAUSE_SLICE_MS = 10;
constexpr unsigned int PERIOD_PER_INTERVAL_MS = 400;
constexpr int MAX_PORT_ENTRIES = 12;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

bool isPositionSentence(int kind) { return kind == NmeaParser::KIND_GGA || kind == NmeaParser::KIND_RMC; }

}  // namespace

CommGpsProvider::CommGpsProvider(MGPSListener* listener, GpsMessageSink* sink)
    : NmeaGpsDevice(listener, sink), Thread(String(u"CommGpsProvider"))
{
}

CommGpsProvider::~CommGpsProvider() = default;

bool CommGpsProvider::instanceof(int id) const { return id == OID_COMMGPSPROVIDER; }

void CommGpsProvider::dispose()
{
    close();
    requestStop();
    joinOrFail(LAST_WAIT_MS);
    delete this;
}

bool CommGpsProvider::canAutoConnect(int) { return false; }

void CommGpsProvider::autoConnect()
{
    MCHAR** list = queryDevices(0);
    if (!list || !list[0]) {
        freeDeviceList(list);
        notify(MGPSListener::NOT_FOUND, 1);
        return;
    }
    selectDevice(list[0]);
    start();
    freeDeviceList(list);
}

bool CommGpsProvider::hasDevice() { return selectedPort >= 0; }

bool CommGpsProvider::loadDeviceCfg(const MCHAR*, MCHAR*, int)
{
    logError(String(u"loadDeviceCfg Feature is not supported"));
    return false;
}

void CommGpsProvider::storeDeviceCfg(const MCHAR*, const MCHAR*)
{
    logError(String(u"storeDeviceCfg Feature is not supported"));
}

MCHAR** CommGpsProvider::queryDevices(int)
{
    if (isAlive()) {
        logError(String(u"Can't query devices while thread still alive!"));
        return nullptr;
    }
    portLock.lock();
    closeHandle();
    portLock.unlock();
    connectionState = CONNECTING;
    int found = -1;
    for (int i = 0; i < MAX_PORT_ENTRIES && connectionState == CONNECTING; ++i) {
        const int entry = portTable[i];
        verifiedPort = entry;
        if (entry < 0)
            continue;
        std::unique_ptr<plat::SerialPort> handle = createPortHandle(entry, true);
        if (!handle)
            continue;
        const bool delivers = probePort(handle.get());
        handle->close();
        if (delivers) {
            found = entry;
            break;
        }
    }
    connectionState = IDLE;
    if (found < 0) {
        verifiedPort = -1;
        selectedPort = -1;
        setPortText(-1);
        return nullptr;
    }
    const String name = String(u"COM PORT ") + found;
    MCHAR** list = new MCHAR*[2];
    list[0] = name.toCharArray();
    list[1] = nullptr;
    return list;
}

bool CommGpsProvider::selectDevice(const MCHAR* name)
{
    if (!name) {
        logError(String(u"Device name is null"));
        return false;
    }
    const String text(name);
    const int blank = text.lastIndexOf(u' ');
    const int port = blank < 0 ? -1 : Integer::parseInt(text.substring(blank + 1));
    if (port < 0 || port > HIGHEST_PORT) {
        logError(String(u"Unsupported port name/number: ") + text);
        return false;
    }
    setSelectedPort(port);
    return true;
}

void CommGpsProvider::setPort(String* port)
{
    if (!port || port->length() == 0)
        return;
    const int n = Integer::parseInt(*port);
    if (n >= 0)
        portTable[0] = n;
    selectedPort = n;
}

String* CommGpsProvider::getPort()
{
    portLock.lock();
    String* text = portText.get();
    portLock.unlock();
    return text;
}

void CommGpsProvider::open(unsigned int interval)
{
    if (isAlive() || wasStarted || connectionState != IDLE) {
        close();
        // A reader still on its way out would refuse the new start; the reader itself cannot wait for its end.
        if (Thread::currentThread() != this)
            join(LAST_WAIT_MS);
    }
    readPeriod = interval * PERIOD_PER_INTERVAL_MS;
    start();
}

void CommGpsProvider::close()
{
    connectionState = IDLE;
    if (isAlive()) {
        readPeriod = 0;
        requestStop();
    }
    portLock.lock();
    closeHandle();
    portLock.unlock();
}

bool CommGpsProvider::requestPosition()
{
    if (selectedPort < 0) {
        logError(String(u"No device (port) selected"));
        return false;
    }
    if (!openPort(selectedPort))
        return false;
    // The single pass reads only while the provider counts as active.
    int expected = IDLE;
    connectionState.compare_exchange_strong(expected, CONNECTING);
    portLock.lock();
    sentenceText.clear();
    const int result = readModem(portHandle.get(), sentenceText, false, false);
    portLock.unlock();
    closePort();
    return result == 1;
}

void CommGpsProvider::getSentenceText(String& out)
{
    portLock.lock();
    out = sentenceText;
    portLock.unlock();
}

String CommGpsProvider::portName(int port)
{
    if (port < 0 || port > HIGHEST_PORT)
        return String();
    String name;
    if (port < 10)
        return name.append(u"COM").append(port).append(u':');
    return name.append(u"\\\\.\\COM").append(static_cast<int>(port * 0.1)).append(port % 10);
}

void CommGpsProvider::notify(int event, int flag)
{
    if (listener)
        listener->gpsCall(event, flag, 0, 0);
}

void CommGpsProvider::setSelectedPort(int port)
{
    selectedPort = port;
    String* text = setPortText(port);
    if (port >= 0)
        notifyListeners(EVENT_PORT, reinterpret_cast<MWORD>(text), 0, 0, 0, 0);
}

String* CommGpsProvider::setPortText(int port)
{
    portLock.lock();
    if (!portText)
        portText.reset(new String);
    portText->clear();
    portText->append(port);
    String* text = portText.get();
    portLock.unlock();
    return text;
}

bool CommGpsProvider::openPort(int port)
{
    if (port > HIGHEST_PORT) {
        logError(String(u"Port numbers higher than ") + HIGHEST_PORT + u" are not supported.");
        return false;
    }
    std::unique_ptr<plat::SerialPort> handle = createPortHandle(port, false);
    if (!handle) {
        logError(String(u"No GPS device available at com port ") + port);
        return false;
    }
    portLock.lock();
    portHandle = std::move(handle);
    portLock.unlock();
    setSelectedPort(port);
    return true;
}

std::unique_ptr<plat::SerialPort> CommGpsProvider::createPortHandle(int port, bool searching)
{
    std::unique_ptr<plat::SerialPort> handle(new plat::SerialPort);
    const String name = portName(port);
    if (name.length() == 0 || !handle->open(plat::toUtf8(name.c_str(), static_cast<size_t>(name.length())))) {
        logError(String(u"comPortHandle invalid: ") + port);
        return nullptr;
    }
    if (!setCommParameters(*handle, port, searching)) {
        logError(String(u"unable to setCommParameters") + port);
        handle->close();
        return nullptr;
    }
    return handle;
}

bool CommGpsProvider::setCommParameters(plat::SerialPort& handle, int port, bool searching)
{
    plat::SerialState state;
    if (!handle.getState(state))
        logError(String(u"Could not get DCB (com port state structure) PORT=") + port);
    state.baudRate = 57600;
    state.byteSize = 8;
    state.parity = false;
    state.stopBits = 0;
    state.binary = true;
    state.parityCheck = true;
    if (!handle.setState(state)) {
        logError(String(u"Could not set DCB (com port state structure) PORT=") + port);
        return false;
    }
    plat::SerialTimeouts timeouts;
    if (!handle.getTimeouts(timeouts))
        logError(String(u"Could not get COMMTIMEOUTS (com port timeout structure) PORT=") + port);
    // The search waits longer for each port to speak.
    const uint32_t perByte = searching ? 6 : 1;
    const uint32_t constant = searching ? 500 : 10;
    timeouts.readInterval = 10;
    timeouts.readMultiplier = perByte;
    timeouts.writeMultiplier = perByte;
    timeouts.readConstant = constant;
    timeouts.writeConstant = constant;
    if (!handle.setTimeouts(timeouts)) {
        logError(String(u"Could not set COMMTIMEOUTS (com port timeout structure) PORT=") + port);
        return false;
    }
    return true;
}

bool CommGpsProvider::closePort()
{
    connectionState = IDLE;
    portLock.lock();
    closeHandle();
    portLock.unlock();
    return true;
}

void CommGpsProvider::closeHandle()
{
    if (portHandle)
        portHandle->close();
    portHandle.reset();
}

bool CommGpsProvider::probePort(plat::SerialPort* handle)
{
    String text;
    if (readModem(handle, text, isAlive(), true) != 1)
        return false;
    const int most = text.length() < READ_SIZE ? text.length() : READ_SIZE;
    return isPositionSentence(NmeaParser::sentenceKind(text.c_str(), most));
}

bool CommGpsProvider::isActive(bool threadMode)
{
    const bool reading = isAlive() && !isStopRequested();
    return threadMode ? reading : connectionState != IDLE || reading;
}

int CommGpsProvider::readModem(plat::SerialPort* handle, String& out, bool threadMode, bool severalTries)
{
    if (!handle || !handle->isOpen()) {
        logError(String(u"Attempt to readModem while no valid file handel is available!"));
        return 0;
    }
    int tries = severalTries ? READ_TRIES : 1;
    uint8_t buffer[READ_SIZE];
    int got = handle->read(buffer, READ_SIZE);
    if (got < 0)
        return -1;
    bool kept = false;
    while (tries > 0 && !kept && isActive(threadMode)) {
        if (got == 0)
            --tries;
        for (int at = got - 1; at >= 0 && !kept; --at) {
            if (buffer[at] != '$')
                continue;
            int end = at + 1;
            while (end < got && buffer[end] != '\n')
                ++end;
            if (end >= got)
                continue;
            if (!isPositionSentence(NmeaParser::sentenceKind(buffer + at, end - at)))
                continue;
            const int stop = end > at && buffer[end - 1] == '\r' ? end - 1 : end;
            out.clear();
            for (int i = at; i < stop; ++i)
                out.append(static_cast<MCHAR>(buffer[i]));
            kept = true;
        }
        if (got < READ_SIZE)
            --tries;
        got = handle->read(buffer, READ_SIZE);
        if (got < 0)
            return -1;
    }
    return kept ? 1 : 0;
}

void CommGpsProvider::run()
{
    if (!listener) {
        logError(String(u"No MGPSListener available"));
        return;
    }
    if (connectionState != IDLE) {
        logError(String(u"Thread started without calling open(unsigned int interval)!"));
        return;
    }
    connectionState = CONNECTING;
    notify(MGPSListener::CONNECTING, 1);
    bool connected = selectedPort >= 0 && openPort(selectedPort);
    if (connected && verifiedPort != selectedPort) {
        portLock.lock();
        connected = probePort(portHandle.get());
        portLock.unlock();
    }
    if (!connected) {
        setSelectedPort(-1);
        // Told while still connecting, which is how the listener knows the connection failed rather than was
        // lost; then the reader ends and the device is idle again.
        notify(MGPSListener::CONNECTION_FAILED, 1);
        closePort();
        return;
    }
    connectionState = CONNECTED;
    verifiedPort = selectedPort.load();
    notify(MGPSListener::CONNECTED, 1);
    bool first = true;
    unsigned int elapsed = 0;
    while (!isStopRequested() && connectionState != IDLE) {
        if (first || elapsed >= readPeriod) {
            first = false;
            elapsed = 0;
            readPass();
        }
        pause(POLL_MS);
        elapsed += POLL_MS;
    }
    closePort();
}

void CommGpsProvider::readPass()
{
    portLock.lock();
    if (!portHandle || !portHandle->isOpen()) {
        portLock.unlock();
        if (connectionState == LOST && openPort(selectedPort))
            connectionState = CONNECTED;
        return;
    }
    sentenceText.clear();
    int result = readModem(portHandle.get(), sentenceText, true, true);
    if (result == 1 && sentenceText.length() == 0)
        result = 0;
    // The listener runs without the port's lock: it may ask for the text, and others may close meanwhile.
    portLock.unlock();
    onRead(result);
}

void CommGpsProvider::onRead(int result)
{
    if (result == 1) {
        parsed = false;
        notify(MGPSListener::SENTENCE, 0);
        return;
    }
    if (result < 0 && connectionState == CONNECTING) {
        notify(MGPSListener::NOT_FOUND, 0);
        close();
        selectedPort = -1;
        setPortText(-1);
        return;
    }
    if (result < 0 && connectionState == LOST) {
        openPort(selectedPort);
        return;
    }
    notify(MGPSListener::NO_SENTENCE, 1);
    uint32_t lines = 0;
    portLock.lock();
    const bool present = portHandle && portHandle->modemStatus(lines) && lines != 0;
    portLock.unlock();
    if (present)
        return;
    logError(String(u"CommModemStatus returned 0. Closing connection to GPS modem."));
    notify(MGPSListener::CONNECTION_FAILED, 0);
    portLock.lock();
    closeHandle();
    portLock.unlock();
    connectionState = LOST;
}

void CommGpsProvider::pause(int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !isStopRequested(); waited += PAUSE_SLICE_MS)
        Thread::sleep(PAUSE_SLICE_MS);
}
