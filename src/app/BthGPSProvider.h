// The GPS receiver over a Bluetooth serial link: finds receivers by an inquiry, keeps the chosen one in a device
// configuration file, connects on channel 1 and reads NMEA lines on its thread "BTGPS".
#pragma once

#include <atomic>

#include "app/BthDevice.h"
#include "app/GpsDevice.h"
#include "app/MGPSListener.h"
#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mbase/Semaphore.h"
#include "mbase/Thread.h"
#include "platform/phone/RfcommSocket.h"

class GpsMessageSink;

class BthGPSProvider : public GpsDevice, public Thread {
public:
    // The channel every connection asks for.
    static constexpr uint32_t CHANNEL = 1;
    // The most devices one inquiry lists.
    static constexpr int MAX_RESPONSES = 16;
    // A line keeps at most this many bytes.
    static constexpr int MAX_LINE = 255;
    // The longest wait of the reader before it looks whether it is asked to stop.
    static constexpr int WAIT_SLICE_MS = 100;

    // No diagnostic texts go to a sink.
    BthGPSProvider(MGPSListener* listener, GpsMessageSink* sink);

    // Answers only the device class id.
    bool instanceof(int id) const override;

    // Not from the reader thread: it waits for that thread's end.
    void dispose() override;
    bool canAutoConnect(int kind) override;
    void autoConnect() override;
    // A device is selected.
    bool hasDevice() override;
    // Reads the configuration file at path into a known device and copies its name into buffer; true even when
    // the name does not fit (it is then not copied).
    bool loadDeviceCfg(const MCHAR* path, MCHAR* buffer, int size) override;
    // Writes the known device of that name to the configuration file at path.
    void storeDeviceCfg(const MCHAR* path, const MCHAR* name) override;
    // The names of the devices in range ("unknow" for a device without a name), each now known; null when the
    // inquiry cannot run.
    MCHAR** queryDevices(int kind) override;
    // Frees every name of the list, then the list.
    void freeDeviceList(MCHAR**& list) override;
    // Selects a copy of the known device of that name.
    bool selectDevice(const MCHAR* name) override;
    // The first call starts the reader; later ones have it connect again. The interval is not used.
    void open(unsigned int interval) override;
    // Closes the link; a reader waiting for bytes wakes and waits for the next open.
    void close() override;
    bool requestPosition() override;
    void getSentenceText(String& out) override;
    // The provider parses nothing: no position, no fix, no sentence.
    void getPosition(double& longitude, double& latitude) override;
    int getFixQuality() override;
    NmeaSentence* getSentence() override;
    int getConnectionState() override;

    void run() override;

private:
    ~BthGPSProvider() override;

    void notify(int event, int flag, int error = 0);
    // Opens the socket and connects to the selected device; the listener hears how it went.
    bool connect();
    // Reads lines until the link ends, the socket is closed or the thread is asked to stop.
    void readLoop();
    // Under lock: the known device of that name, or null.
    BthDevice* known(const String& name);
    // Under lock: device replaces the known device of its name.
    void remember(BthDevice* device);

    MGPSListener* listener;
    // Guards knownDevices and selectedDevice.
    Mutex devicesLock;
    Hashtable knownDevices;
    // A copy: a later inquiry or configuration may replace the known device of that name.
    BthDevice* selectedDevice = nullptr;
    plat::RfcommSocket socket;
    // Guards sentenceText.
    Mutex textLock;
    String sentenceText;
    Semaphore wakeSemaphore;
    std::atomic<bool> opened{false};
    std::atomic<int> connectionState{IDLE};
};
