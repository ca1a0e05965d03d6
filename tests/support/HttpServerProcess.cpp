// Python's http.server on 127.0.0.1 for HTTP tests.
#include "support/HttpServerProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs Python's web server as a child whose output comes back through a pipe: the constructor
// blocks on its first line to learn the port, and the destructor ends the child and reaps it.
extern char** environ;

HttpServerProcess::HttpServerProcess(const std::string& folder) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Port 0 lets the system pick a free port, and -u keeps Python from holding the announcement
    // in its buffer, as it would with a pipe for output.
    const char* argv[] = {"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                          "--directory", folder.c_str(), nullptr};
    int r = ::posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (r != 0) {
        pid_ = -1;
        ::close(pipeFds[0]);
        return;
    }
    // The server announces "Serving HTTP on 127.0.0.1 port N (...)".
    std::string line;
    char c;
    pollfd p{pipeFds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipeFds[0]);
    size_t at = line.find(" port ");
    // The searched text is 6 characters long, so " port 8123 (" gives 8123: atoi stops at the
    // space.
    if (at != std::string::npos)
        port_ = std::atoi(line.c_str() + at + 6);
}

HttpServerProcess::~HttpServerProcess() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
}
