// Runs a check in a child process that obeys file modes, so that a test running as root can meet a file it may not
// read or write.
#pragma once

#include <linux/capability.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

// Gives up the rights that let root read and write any file, so that file modes count for this process too.
inline bool obeyFileModes()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs what in a child process that obeys file modes; its answer, or -1 when none came within 10 s.
template <class What>
int answerObeyingFileModes(What what)
{
    int answer[2];
    if (pipe(answer) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const char byte = obeyFileModes() ? (char)what() : (char)-1;
        _exit(write(answer[1], &byte, 1) == 1 ? 0 : 1);
    }
    close(answer[1]);
    pollfd p{answer[0], POLLIN, 0};
    char byte = -1;
    if (child < 0 || poll(&p, 1, 10000) != 1 || read(answer[0], &byte, 1) != 1)
        byte = -1;
    close(answer[0]);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return byte;
}
