// The GPS feeder's pseudo-terminal, its entry in the device description and the seconds written to it.
#include "demo/GpsFeeder.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "demo/PeerProgram.h"
#include "support/DemoDrive.h"

bool GpsFeeder::open(std::string& error)
{
    close();
    char name[256] = {0};
    int slave = -1;
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        master = -1;
        return false;
    }
    // Raw, kept while the line exists: no echo back to the feeder, no line editing of the sentences. Our own opening
    // of the receiver's end goes, so that the line shows whether a receiver has it open.
    termios t;
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ::close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    path = name;
    second = 0;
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

bool GpsFeeder::receiverConnected() const
{
    // The line hangs up on our end while nobody has the other end open.
    pollfd p{master, POLLIN, 0};
    return master >= 0 && ::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
}

bool GpsFeeder::tick(int64_t utcSeconds)
{
    if (!receiverConnected()) {
        second = 0;
        return false;
    }
    // What the receiver wrote (settings, queries) is not answered.
    char dropped[256];
    while (::read(master, dropped, sizeof dropped) > 0) {
    }
    const std::string bytes = drive.sentences(second++, utcSeconds);
    return ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void GpsFeeder::close()
{
    if (master >= 0)
        ::close(master);
    master = -1;
    path.clear();
}
