// Per-process system information: program and user folders, the runtime flag word and the time base.
#pragma once

#include <cstdint>
#include <mutex>

#include "mbase/String.h"

class SystemInfo {
public:
    SystemInfo() = default;
    virtual ~SystemInfo() = default;

    // The program's folder, ending with a separator (or empty).
    String appDirectory;
    // The user-data folder; empty until set.
    String userDirectory;
    // Bit n addressed by n (0 to 31); nothing sets any bit.
    uint32_t flags = 0;
    // System clock (ms since 1970, UTC) and tick counter at the moment the time base was taken; any
    // thread may take the base anew. The tick a reading uses and the base it adds it to are taken together
    // under timeBaseLock: a tick read before another thread's new base, added to that base, lands 49 days ahead.
    std::mutex timeBaseLock;
    int64_t baseMillis = 0;
    int64_t baseTick = 0;

    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;
};
