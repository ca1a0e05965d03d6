// A Bluetooth RFCOMM stream socket: connecting to a device in range opens the host device that carries its serial
// stream (as the description maps it); receives are bounded in time and a close from any thread wakes a receive.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/phone/BluetoothSocketAddress.h"

namespace plat {

class RfcommSocket {
public:
    // What receive answers when nothing came within its time-out.
    static constexpr int TIMED_OUT = -2;

    RfcommSocket() = default;
    // Closes the socket.
    ~RfcommSocket();

    // Makes the socket; false with error ENETDOWN when the radio is off, EISCONN when it is open already.
    bool open(int& error);
    // Connects to the device at address on address.channel: false with error EAFNOSUPPORT for another family,
    // ENOTSOCK when not open, ENETDOWN when the radio is off, EHOSTUNREACH for a device not in range,
    // ECONNREFUSED for a channel the device does not offer or a stream that cannot be opened.
    bool connect(const BluetoothSocketAddress& address, int& error);
    // Receives up to size bytes within timeoutMs: the count; 0 at the link's end or once the socket was closed
    // (a receive blocked in another thread then answers 0 too); TIMED_OUT (a negative time-out only tests);
    // -1 with error on failure.
    int receive(uint8_t* buffer, int size, int timeoutMs, int& error);
    bool isOpen();
    // From any thread; a second close does nothing. The descriptors go when no receive uses them any more.
    void close();

    RfcommSocket(const RfcommSocket&) = delete;
    RfcommSocket& operator=(const RfcommSocket&) = delete;

private:
    // Under lock: closes the descriptors.
    void release();

    std::mutex lock;
    bool opened = false;
    // The device's serial stream, -1 until connected.
    int stream = -1;
    // A byte written to wakeWrite ends a waiting receive.
    int wakeRead = -1;
    int wakeWrite = -1;
    // Receives under way.
    int users = 0;
};

}  // namespace plat
