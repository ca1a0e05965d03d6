// How many threads of this process run under a name, as the system shows them: lets a test see a worker end whose
// object is no longer reachable (the system keeps the first 15 characters of a thread's name).
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

inline int runningThreadsNamed(const std::string& name)
{
    const std::string shown = name.substr(0, 15);
    int n = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    while (dirent* e = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        if (line == shown)
            n++;
    }
    closedir(tasks);
    return n;
}
