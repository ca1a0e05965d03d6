// A serial port of the phone over a host terminal device: the port map, termios settings and poll-bounded reads.
#include "platform/phone/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

#include "platform/fs/DeviceDescription.h"

namespace plat {

namespace {

// Drives a host terminal device as a serial port. Opening turns a port name into a host path
// through the device description and claims the terminal; the line settings are then translated
// between SerialState and termios, with one baud rate table serving both directions. Reads combine
// poll with the stored time-outs, and the modem status comes from the terminal's control lines or,
// where it has none, from whether it hung up. The methods share fd, where -1 means closed, and the
// time-outs, which each successful opening resets. Nothing here locks, so threads sharing a port
// must take turns.
struct BaudRate {
    uint32_t rate;
    speed_t speed;
};

const BaudRate BAUD_RATES[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},   {9600, B9600},
                               {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
                               {230400, B230400}, {460800, B460800}, {921600, B921600}};

// The steady clock does not jump when the wall clock is set, so a deadline in read keeps its
// length.
int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SerialPort::~SerialPort() { close(); }

// Brings the name into the form of the port map's keys: "\\.\com3" loses its prefix, gains a colon
// and is upper-cased to "COM3:". A name that does not start with COM is refused before the lookup,
// so other keys of the description cannot be opened as ports.
std::string SerialPort::hostPath(const std::string& portName)
{
    std::string key = portName;
    const std::string devicePrefix = "\\\\.\\";
    if (key.compare(0, devicePrefix.size(), devicePrefix) == 0)
        key.erase(0, devicePrefix.size());
    if (key.empty())
        return "";
    if (key.back() != ':')
        key += ':';
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    if (key.compare(0, 3, "COM") != 0)
        return "";
    return deviceDescriptionValue(key, "");
}

bool SerialPort::open(const std::string& portName)
{
    close();
    const std::string path = hostPath(portName);
    if (path.empty())
        return false;
    const int opened = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
        return false;
    // TIOCEXCL makes further openings of the terminal fail while this one holds it, which is why
    // close takes it back. fd is set only after both tests, so a failed opening leaves the port
    // closed.
    if (!isatty(opened) || ioctl(opened, TIOCEXCL) != 0) {
        ::close(opened);
        return false;
    }
    fd = opened;
    timeouts = SerialTimeouts();
    return true;
}

bool SerialPort::getState(SerialState& state)
{
    termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return false;
    const speed_t speed = cfgetispeed(&t);
    // Stays 0 when the terminal runs at a speed that is not in the table.
    state.baudRate = 0;
    for (const BaudRate& b : BAUD_RATES) {
        if (b.speed == speed)
            state.baudRate = b.rate;
    }
    switch (t.c_cflag & CSIZE) {
    case CS5: state.byteSize = 5; break;
    case CS6: state.byteSize = 6; break;
    case CS7: state.byteSize = 7; break;
    default: state.byteSize = 8; break;
    }
    state.parity = (t.c_cflag & PARENB) != 0;
    state.stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
    state.binary = (t.c_lflag & ICANON) == 0;
    state.parityCheck = (t.c_iflag & INPCK) != 0;
    return true;
}

bool SerialPort::setState(const SerialState& state)
{
    termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return false;
    const BaudRate* baud = nullptr;
    for (const BaudRate& b : BAUD_RATES) {
        if (b.rate == state.baudRate)
            baud = &b;
    }
    // Refused before the device is touched. The size bounds also keep the index byteSize - 5
    // within the four entries of sizes: 5 picks CS5 and 8 picks CS8.
    if (!baud || state.byteSize < 5 || state.byteSize > 8)
        return false;
    // This has to come first: cfmakeraw sets eight data bits and clears parity, and would undo the
    // settings made below.
    if (state.binary)
        cfmakeraw(&t);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | sizes[state.byteSize - 5] | CLOCAL | CREAD;
    if (state.parity)
        t.c_cflag |= PARENB;
    if (state.stopBits == 2)
        t.c_cflag |= CSTOPB;
    if (state.parityCheck)
        t.c_iflag |= INPCK;
    else
        t.c_iflag &= ~INPCK;
    if (cfsetispeed(&t, baud->speed) != 0 || cfsetospeed(&t, baud->speed) != 0)
        return false;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool SerialPort::getTimeouts(SerialTimeouts& out)
{
    if (fd < 0)
        return false;
    out = timeouts;
    return true;
}

bool SerialPort::setTimeouts(const SerialTimeouts& in)
{
    if (fd < 0)
        return false;
    timeouts = in;
    return true;
}

int SerialPort::read(uint8_t* buffer, int size)
{
    if (fd < 0 || size < 0)
        return -1;
    // Widened to 64 bits before multiplying, so large values do not wrap. A multiplier of 10, 20
    // asked bytes and a constant of 100 give 300 ms. With both at 0 the read only takes what is
    // already there.
    const int64_t total = static_cast<int64_t>(timeouts.readMultiplier) * size + timeouts.readConstant;
    const int64_t deadline = nowMillis() + total;
    int got = 0;
    while (got < size) {
        int64_t wait = deadline - nowMillis();
        // The interval counts only once a byte has come; until then the total alone limits the
        // wait. With 300 ms left and an interval of 50, the next wait is 50 ms.
        if (got > 0 && timeouts.readInterval > 0)
            wait = std::min<int64_t>(wait, timeouts.readInterval);
        // Past the deadline the poll still runs once with 0 and so picks up bytes that are already
        // waiting; a negative value would wait without end.
        if (wait < 0)
            wait = 0;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(wait));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return got > 0 ? got : -1;
        if (ready == 0)
            break;
        // Woken by a hang-up or an error with nothing to read: bytes received earlier in this call
        // are still answered, and -1 is kept for a call that got none.
        if (!(p.revents & POLLIN))
            return got > 0 ? got : -1;
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return got > 0 ? got : -1;
        got += static_cast<int>(n);
    }
    return got;
}

bool SerialPort::modemStatus(uint32_t& lines)
{
    if (fd < 0)
        return false;
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) == 0) {
        lines = ((bits & TIOCM_CTS) ? MODEM_CTS_ON : 0) | ((bits & TIOCM_DSR) ? MODEM_DSR_ON : 0) |
                ((bits & TIOCM_RNG) ? MODEM_RING_ON : 0) | ((bits & TIOCM_CAR) ? MODEM_RLSD_ON : 0);
        return true;
    }
    // A device that hung up has no lines on.
    if (errno == EIO) {
        lines = 0;
        return true;
    }
    // These two errors mean that the device has no modem lines; with another error the state is
    // unknown.
    if (errno != ENOTTY && errno != EINVAL)
        return false;
    // poll reports a hang-up even though only POLLIN is asked for, which is how a closed other end
    // shows here.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return false;
    lines = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? 0 : (MODEM_CTS_ON | MODEM_DSR_ON);
    return true;
}

void SerialPort::close()
{
    if (fd < 0)
        return;
    // Another opening of the same terminal may still hold it: the next opening of the port must be let in.
    ioctl(fd, TIOCNXCL);
    ::close(fd);
    // Makes a second close do nothing and the other methods refuse the port.
    fd = -1;
}

}  // namespace plat
