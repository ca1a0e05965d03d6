// A serial port of the phone: "COMn:" (or "\\.\COMn") opened through the device description's port map to a host
// terminal device, its line settings and read time-outs, bounded reads and the modem status lines.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Line settings of an open port.
struct SerialState {
    uint32_t baudRate = 0;
    uint8_t byteSize = 8;
    bool parity = false;
    // 0 one stop bit, 2 two.
    uint8_t stopBits = 0;
    // Bytes pass unchanged (no line editing, no translation).
    bool binary = true;
    bool parityCheck = false;
};

// Read and write time-outs in milliseconds: a read gives up readMultiplier × asked bytes + readConstant after it
// started, or readInterval after the last byte that came (0: no such limit).
struct SerialTimeouts {
    uint32_t readInterval = 0;
    uint32_t readMultiplier = 0;
    uint32_t readConstant = 0;
    uint32_t writeMultiplier = 0;
    uint32_t writeConstant = 0;
};

// Modem status lines.
constexpr uint32_t MODEM_CTS_ON = 0x10;
constexpr uint32_t MODEM_DSR_ON = 0x20;
constexpr uint32_t MODEM_RING_ON = 0x40;
constexpr uint32_t MODEM_RLSD_ON = 0x80;

class SerialPort {
public:
    SerialPort() = default;
    // Closes the port.
    ~SerialPort();

    // The host device that a port name maps to through the description's "COMn:" entries; "" when not mapped.
    static std::string hostPath(const std::string& portName);

    // Opens an existing mapped device for reading and writing, held by no other opening; false when the name is
    // not mapped or the device cannot be opened. A port already open is closed first.
    bool open(const std::string& portName);
    bool isOpen() const { return fd >= 0; }
    bool getState(SerialState& state);
    // False for a baud rate the device does not know or a device that refuses the settings.
    bool setState(const SerialState& state);
    bool getTimeouts(SerialTimeouts& timeouts);
    bool setTimeouts(const SerialTimeouts& timeouts);
    // Reads up to size bytes within the time-outs: the count read (0 when none came in time), -1 when the read
    // failed (the device went away) with nothing read.
    int read(uint8_t* buffer, int size);
    // The lines that are on. A device without modem lines (a pseudo-terminal) reports CTS and DSR while its other
    // end is open; a device that hung up has none. False when the port is not open or the device cannot tell.
    bool modemStatus(uint32_t& lines);
    void close();

    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

private:
    int fd = -1;
    SerialTimeouts timeouts;
};

}  // namespace plat
