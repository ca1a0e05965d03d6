// A committing child process killed at a random moment of its loop, for the store's kill tests.
#pragma once

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace killtest {

// Waits (at most 10 s) for the next byte on fd: false when none came.
inline bool heardFrom(int fd) {
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, 10000) == 1 && read(fd, &byte, 1) == 1;
}

// Forks a child that runs loop(tick), where loop calls tick() at the start of each commit and never returns, and
// kills it delayUs after its first tick (after its second one, its first commit ended, when afterACommit): the
// kill falls at a random moment of the loop however slow the machine is. Answers whether the child got that far
// within 10 s; status gets the child's wait status.
template <class Loop>
bool killDuringLoop(Loop loop, useconds_t delayUs, bool afterACommit, int& status) {
    int signals[2];
    if (pipe(signals) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(signals[0]);
        loop([&] {
            if (write(signals[1], "c", 1) != 1)
                _exit(4);
        });
        _exit(3);
    }
    close(signals[1]);
    const bool started = child > 0 && heardFrom(signals[0]) && (!afterACommit || heardFrom(signals[0]));
    if (started)
        usleep(delayUs);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(signals[0]);
    return started;
}

}  // namespace killtest
