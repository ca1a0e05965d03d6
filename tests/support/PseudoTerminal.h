// A pseudo-terminal for serial port tests: the test writes to its master end, the port under test opens the slave
// device through the device description's port map.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        char name[256] = {0};
        int slave = -1;
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        // Raw, so that what the test writes arrives byte for byte.
        termios t;
        if (tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        // A write never blocks on a full buffer that nobody reads: it fails instead.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        // The slave stays open on our side until the port opened it, so no hang-up shows before.
        slaveFd = slave;
        path = name;
    }
    ~PseudoTerminal()
    {
        hangUp();
        releaseSlave();
    }

    bool ok() const { return master >= 0 && !path.empty(); }
    // The slave device's host path.
    const std::string& slavePath() const { return path; }
    // False when the bytes did not all go (nobody read the earlier ones).
    bool write(const std::string& bytes)
    {
        return master >= 0 && ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Closes the master end: the port's device goes away.
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // Lets go of our own opening of the slave.
    void releaseSlave()
    {
        if (slaveFd >= 0)
            ::close(slaveFd);
        slaveFd = -1;
    }

    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

private:
    int master = -1;
    int slaveFd = -1;
    std::string path;
};
