// The static runtime services: start and end of the runtime, time, folders, runtime flags and platform queries.
#pragma once

#include <cstdint>

class String;
class SystemContext;
class SystemInfo;

class System {
public:
    // Creates the global context, the system context and its system information, and takes the time base.
    static void init();
    // Frees the shared tables, the process log, the system information, the registry, the system context
    // and the global context, in that order.
    static void deinit();

    // Milliseconds since 1970-01-01 00:00 UTC, from the time base and the tick counter.
    static int64_t currentTimeMillis();
    static void setTimeBase();

    static void getAppDirectory(String& out);
    // Both append a backslash to a non-empty folder that ends with neither "\" nor "/".
    static void setAppDirectory(const String& directory);
    static void setUserDirectory(const String& directory);
    // The user folder; the application folder while none was set.
    static void getUserDirectory(String& out);

    static SystemInfo* getSystemInfo();
    static SystemContext* getSystemContext();

    // Bit n of the runtime flag word; bits of 32 or more are always clear and never change.
    static bool isFlagSet(int n);
    static void setFlag(int n, bool value);
    static bool toggleFlag(int n);
    static uint32_t getFlags();

    static void getOSInfo(String& name, String& vendor, String& version);
    // Available physical memory in bytes.
    static int64_t freeMemory();
    static void gc();
    static void getPlaceholderText(String& out);
};
