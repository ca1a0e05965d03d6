// The RFCOMM stream socket over the host device of a described Bluetooth device, with poll-bounded receives.
#include "platform/phone/RfcommSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/DeviceDescription.h"

namespace plat {

// Carries a Bluetooth byte stream over a host device file. open makes a wake pipe, connect finds
// the described device and opens its host path as the stream, and receive polls the stream
// together with the pipe, so that close can end a wait by writing one byte. The mutex guards the
// descriptors, opened and users, but it is not held while receive polls or reads. users counts
// those receives, and whichever of close and the last receive finds the socket closed with no
// users left releases the descriptors.
RfcommSocket::~RfcommSocket() { close(); }

bool RfcommSocket::open(int& error)
{
    std::lock_guard<std::mutex> held(lock);
    // A closed socket still owns its old descriptors until its last receive has returned, so
    // reopening is refused until users is back to 0.
    if (opened || users > 0) {
        error = EISCONN;
        return false;
    }
    if (!bluetoothRadioOn()) {
        error = ENETDOWN;
        return false;
    }
    release();
    int fds[2];
    // close writes to this pipe while it holds the lock; O_NONBLOCK keeps that write from blocking
    // there.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = errno;
        return false;
    }
    wakeRead = fds[0];
    wakeWrite = fds[1];
    opened = true;
    return true;
}

bool RfcommSocket::connect(const BluetoothSocketAddress& address, int& error)
{
    if (address.family != BLUETOOTH_FAMILY) {
        error = EAFNOSUPPORT;
        return false;
    }
    if (!bluetoothRadioOn()) {
        error = ENETDOWN;
        return false;
    }
    const DescribedBluetoothDevice* device = nullptr;
    const std::vector<DescribedBluetoothDevice> inRange = describedBluetoothDevices();
    for (const DescribedBluetoothDevice& d : inRange) {
        if (d.address == address.address) {
            device = &d;
            break;
        }
    }
    if (!device) {
        error = EHOSTUNREACH;
        return false;
    }
    if (static_cast<uint32_t>(device->channel) != address.channel) {
        error = ECONNREFUSED;
        return false;
    }
    const int fd = ::open(device->hostPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = ECONNREFUSED;
        return false;
    }
    // A terminal passes the stream byte for byte.
    termios t;
    if (isatty(fd) && tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    // The lock is taken only now, so that searching and opening the device hold up no receive or
    // close. The socket may have been closed or connected meanwhile, so its state is tested here
    // and a descriptor that is not wanted is closed again.
    std::lock_guard<std::mutex> held(lock);
    if (!opened || stream >= 0) {
        ::close(fd);
        error = opened ? EISCONN : ENOTSOCK;
        return false;
    }
    stream = fd;
    return true;
}

int RfcommSocket::receive(uint8_t* buffer, int size, int timeoutMs, int& error)
{
    if (size < 0) {
        error = EINVAL;
        return -1;
    }
    int fd;
    int wake;
    {
        std::lock_guard<std::mutex> held(lock);
        if (!opened)
            return 0;
        if (stream < 0) {
            error = ENOTCONN;
            return -1;
        }
        fd = stream;
        wake = wakeRead;
        // While this count is above 0, close leaves the descriptors open, so their numbers cannot
        // be reused for another file during the poll.
        ++users;
    }
    int result = TIMED_OUT;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        // poll takes a negative time-out as a wait without end, so it becomes 0 here.
        const int ready = poll(p, 2, timeoutMs < 0 ? 0 : timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            error = errno;
            result = -1;
            break;
        }
        if (ready == 0)
            break;
        // Tested before the stream, so a close wins over bytes that are waiting. The wake byte
        // stays in the pipe and therefore ends every other waiting receive too.
        if (p[1].revents) {
            result = 0;
            break;
        }
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        // Another receive may have taken the bytes first; result is still TIMED_OUT.
        if (n < 0 && errno == EAGAIN)
            break;
        // A terminal whose other end went answers EIO: the link has ended.
        result = n < 0 && errno != EIO ? -1 : static_cast<int>(n < 0 ? 0 : n);
        if (result < 0)
            error = errno;
        break;
    }
    std::lock_guard<std::mutex> held(lock);
    --users;
    if (!opened) {
        result = 0;
        if (users == 0)
            release();
    }
    return result;
}

bool RfcommSocket::isOpen()
{
    std::lock_guard<std::mutex> held(lock);
    return opened;
}

void RfcommSocket::close()
{
    std::lock_guard<std::mutex> held(lock);
    if (!opened)
        return;
    opened = false;
    // A full pipe already holds a wake.
    const uint8_t wake = 1;
    const ssize_t written = ::write(wakeWrite, &wake, 1);
    static_cast<void>(written);
    if (users == 0)
        release();
}

void RfcommSocket::release()
{
    // Setting each descriptor to -1 makes a repeated release harmless and lets connect see that
    // there is no stream.
    for (int* fd : {&stream, &wakeRead, &wakeWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

}  // namespace plat
