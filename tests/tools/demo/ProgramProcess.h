// A demo program run as a child process for a test: its port file, its log, its end; killed if still running.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/LoopbackSocket.h"
#include "support/TempDir.h"
#include "support/Within.h"

extern char** environ;

// A process started from argv with standard error into a file; the destructor kills and reaps it if it runs.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& errorFile = "/dev/null") {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (pid <= 0 || reaped)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether it has ended (it is reaped then); looks once.
    bool ended() {
        if (pid <= 0 || reaped)
            return true;
        reaped = ::waitpid(pid, &status, WNOHANG) == pid;
        return reaped;
    }
    // Its exit code once ended (-1: ended by a signal or still running).
    int exitCode() const { return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

    pid_t pid = -1;

private:
    bool reaped = false;
    int status = 0;
};

// A demo program of the build with its port file and log in a temporary folder, and a parent stand-in ("sleep")
// whose end it watches.
class ProgramProcess {
public:
    explicit ProgramProcess(const std::string& program, std::vector<std::string> extra = {})
        : parent({"sleep", "300"}) {
        std::vector<std::string> argv = {std::string(OSTREL_BINARY_DIR) + "/tools/" + program, "--port-file",
                                         portFile(), "--parent", std::to_string(parent.pid)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        child = std::make_unique<ChildProcess>(argv, folder.file("log.txt"));
    }

    std::string portFile() const { return folder.file("port"); }
    // The port in the port file once it is there (within 5 s), 0 when it does not come.
    int port() {
        int port = 0;
        within5s([&] {
            std::ifstream in(portFile());
            in >> port;
            return port > 0;
        });
        return port;
    }
    std::string log() const { return folder.read("log.txt"); }
    bool endsWithin5s() { return within5s([&] { return child->ended(); }); }

    // Whether someone accepts connections on 127.0.0.1:port.
    static bool listening(int port) {
        const int fd = loopback::connect(port);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    // A listening TCP socket as the kernel lists it: its local address ("0100007F" is 127.0.0.1) and its number
    // (inode).
    struct ListenEntry {
        std::string address, inode;
    };
    // The listening TCP sockets on port.
    static std::vector<ListenEntry> listenEntries(int port) {
        std::ifstream in("/proc/net/tcp");
        std::vector<ListenEntry> found;
        std::string line;
        std::getline(in, line);
        char wanted[8];
        std::snprintf(wanted, sizeof wanted, "%04X", port);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = local.find(':');
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == wanted)
                found.push_back({local.substr(0, colon), inode});
        }
        return found;
    }
    // The local addresses of the listening TCP sockets on port.
    static std::vector<std::string> listenAddresses(int port) {
        std::vector<std::string> found;
        for (const ListenEntry& entry : listenEntries(port))
            found.push_back(entry.address);
        return found;
    }
    // The kernel's numbers (inodes) of the TCP sockets listening on port.
    static std::vector<std::string> listeningSockets(int port) {
        std::vector<std::string> found;
        for (const ListenEntry& entry : listenEntries(port))
            found.push_back(entry.inode);
        return found;
    }
    // Whether one of sockets (from listeningSockets) still listens on port. On a busy machine another program's
    // listener may take a port at once when its program lets it go: what must be gone is the program's own socket.
    static bool stillListening(int port, const std::vector<std::string>& sockets) {
        for (const std::string& socket : listeningSockets(port))
            if (std::find(sockets.begin(), sockets.end(), socket) != sockets.end())
                return true;
        return false;
    }

    TempDir folder;
    ChildProcess parent;
    std::unique_ptr<ChildProcess> child;
};
