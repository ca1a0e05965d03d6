// The GPS receiver on a serial port: finds the port by trying a fixed list, keeps the chosen port in the client
// configuration (through its listeners) and reads NMEA sentences on its thread "CommGpsProvider".
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "app/NmeaGpsDevice.h"
#include "mbase/Thread.h"
#include "platform/phone/SerialPort.h"

class CommGpsProvider : public NmeaGpsDevice, public Thread {
public:
    // The notification that tells listeners the port chosen (its number text, a String, as the second word).
    static constexpr int EVENT_PORT = 21;
    static constexpr int HIGHEST_PORT = 11;
    static constexpr int READ_SIZE = 1024;
    static constexpr int READ_TRIES = 5;

    CommGpsProvider(MGPSListener* listener, GpsMessageSink* sink);

    // Answers only the serial receiver's class id.
    bool instanceof(int id) const override;

    // Not from the reader thread: it waits for that thread's end.
    void dispose() override;
    bool canAutoConnect(int kind) override;
    void autoConnect() override;
    bool hasDevice() override;
    bool loadDeviceCfg(const MCHAR* path, MCHAR* buffer, int size) override;
    void storeDeviceCfg(const MCHAR* path, const MCHAR* name) override;
    // Tries the ports in turn on the caller's thread: a list of the one name "COM PORT n" of the first port that
    // delivers a GGA or RMC sentence, else null.
    MCHAR** queryDevices(int kind) override;
    bool selectDevice(const MCHAR* name) override;
    void setPort(String* port) override;
    String* getPort() override;
    // Reads every interval × 400 ms.
    void open(unsigned int interval) override;
    // Signals the reader and releases the port; does not wait.
    void close() override;
    bool requestPosition() override;
    void getSentenceText(String& out) override;

    void run() override;

    // The device name of port n: "COMn:" for 0 to 9, "\\.\COMnn" for 10 and 11; empty for other numbers.
    static String portName(int port);

private:
    ~CommGpsProvider() override;

    void notify(int event, int flag);
    void setSelectedPort(int port);
    // portText = port in decimal (the object stays, so a text handed out by getPort stays valid); answers it.
    String* setPortText(int port);
    bool openPort(int port);
    // An open, configured port; null when it could not be opened or configured.
    std::unique_ptr<plat::SerialPort> createPortHandle(int port, bool searching);
    bool setCommParameters(plat::SerialPort& handle, int port, bool searching);
    bool closePort();
    bool probePort(plat::SerialPort* handle);
    // 1 when a GGA or RMC sentence was kept in out, 0 when none, -1 when the port could not be read.
    int readModem(plat::SerialPort* handle, String& out, bool threadMode, bool severalTries);
    // Whether readModem goes on reading.
    bool isActive(bool threadMode);
    // Under portLock: closes the port handle.
    void closeHandle();
    void readPass();
    void onRead(int result);
    // The pause between two passes; ends early once the thread is asked to stop.
    void pause(int milliseconds);

    // Tried in this order by the search; the first entry is the preset port (-1 when none).
    int portTable[12] = {-1, 7, 8, 6, 0, 1, 2, 3, 4, 5, 9, 10};
    std::atomic<int> selectedPort{-1};
    std::atomic<int> verifiedPort{-1};
    std::atomic<unsigned int> readPeriod{1000};
    // Guards portHandle, sentenceText and portText.
    Mutex portLock;
    std::unique_ptr<String> portText;
    std::unique_ptr<plat::SerialPort> portHandle;
    String sentenceText;
};
