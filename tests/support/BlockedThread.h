// Whether another thread of this process sleeps in a lock wait, as the system shows it: lets a test go on only once
// a thread has really reached the lock it is meant to wait for.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

// tid: the system thread id (Thread::currentThreadID of that thread).
inline bool blockedOnALock(uint32_t tid)
{
    std::string task = "/proc/self/task/" + std::to_string(tid);
    std::ifstream statFile(task + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] != 'S')
        return false;
    std::ifstream wchanFile(task + "/wchan");
    std::string wchan;
    std::getline(wchanFile, wchan);
    if (wchan.find("futex") != std::string::npos)
        return true;
    // Where the kernel hides the wait channel, the system call number tells it (futex is 202 on x86-64).
    std::ifstream syscallFile(task + "/syscall");
    std::string number;
    syscallFile >> number;
    return number == "202";
}
