// The system context of global slot 3: thread table, process log, system information, date names, shared tables and random seed.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Singleton.h"
#include "mbase/String.h"

class Hashtable;
class Log;
class SystemInfo;

class SystemContext : public Singleton {
public:
    SystemContext();
    // Frees the shared tables if still present and destroys the thread table without touching its entries.
    ~SystemContext() override;

    // Thread id to the thread's entry; touched only under the global lock.
    Hashtable* threadTable;
    SystemInfo* systemInfo = nullptr;
    // The process log, owned; empty until the first log call or the first Log constructed. Read by every
    // logging thread, created lazily by the first one.
    std::atomic<Log*> log{nullptr};
    // Opaque one-byte object handed to the application shell's platform helpers.
    unsigned char* platformHandle = nullptr;
    // Shared fixed-point tables, built lazily under the global lock.
    int32_t* sineTable = nullptr;
    int32_t* arctanTable = nullptr;
    // State of the process-wide random generator; never seeded at start.
    uint32_t randomSeed = 0;
    // "Sun" to "Sat", index 0 to 6.
    String dayNames[7];
    // "Jan" to "Dec" at index 1 to 12; index 0 stays empty.
    String monthNames[13];

    static const char* const DAY_NAMES[7];
    static const char* const MONTH_NAMES[13];

    // Frees both shared tables and empties their pointers.
    void freeTables();
};
