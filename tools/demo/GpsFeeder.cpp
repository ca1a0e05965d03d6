// The GPS feeder's pseudo-terminal, its entry in the device description and the writes to it.
#include "demo/GpsFeeder.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "demo/PeerProgram.h"

bool GpsFeeder::open(std::string& error)
{
    close();
    char name[256] = {0};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        master = slave = -1;
        return false;
    }
    // Raw: no echo back to the feeder, no line editing of the sentences.
    termios t;
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    for (int fd : {master, slave}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    path = name;
    return true;
}

bool GpsFeeder::describePort(const std::string& descriptionFile, int port, const std::string& path,
                             std::string& error)
{
    const std::string key = "COM" + std::to_string(port) + ":";
    std::ifstream in(descriptionFile);
    std::ostringstream kept;
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        std::string name = line.substr(0, equals);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (equals != std::string::npos && name == key)
            continue;
        kept << line << "\n";
    }
    kept << key << "=" << path << "\n";
    return PeerProgram::replaceFile(descriptionFile, kept.str(), error);
}

bool GpsFeeder::feed(const std::string& bytes)
{
    if (master < 0)
        return false;
    char dropped[1024];
    // What the receiver wrote (settings, queries) is not answered.
    while (::read(master, dropped, sizeof dropped) > 0) {
    }
    int unread = 0;
    while (ioctl(slave, FIONREAD, &unread) == 0 && unread > MAX_UNREAD) {
        if (::read(slave, dropped, std::min<int>(unread - MAX_UNREAD, sizeof dropped)) <= 0)
            break;
    }
    return ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void GpsFeeder::close()
{
    for (int* fd : {&master, &slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    path.clear();
}
