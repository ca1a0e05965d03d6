// bench-libs: mbase mawt platform
// The runtime's hot paths beside the standard library: the clock read, the re-entrant lock, one-shot
// events and one log line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "SideBySide.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Log.h"
#include "mbase/Monitor.h"
#include "mbase/Mutex.h"
#include "mbase/System.h"

namespace {

// The runtime for the whole benchmark binary.
struct Runtime {
    Runtime() { System::init(); }
    ~Runtime() { System::deinit(); }
};

Runtime& runtime() {
    static Runtime started;
    return started;
}

// Short operations run this often between two clock reads, so that reading the clock does not dominate.
constexpr int REPEAT = 64;

void BM_CurrentTimeMillis(benchmark::State& state) {
    runtime();
    timeSideBySide(
        state, "system_clock/ours",
        [] {
            for (int i = 0; i < REPEAT; ++i) benchmark::DoNotOptimize(System::currentTimeMillis());
        },
        [] {
            for (int i = 0; i < REPEAT; ++i) {
                benchmark::DoNotOptimize(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
            }
        });
}
BENCHMARK(BM_CurrentTimeMillis);

void BM_MutexLockUnlock(benchmark::State& state) {
    Mutex mutex;
    std::recursive_mutex reference;
    timeSideBySide(
        state, "recursive_mutex/ours",
        [&] {
            for (int i = 0; i < REPEAT; ++i) {
                mutex.lock();
                mutex.unlock();
            }
        },
        [&] {
            for (int i = 0; i < REPEAT; ++i) {
                reference.lock();
                reference.unlock();
            }
        });
}
BENCHMARK(BM_MutexLockUnlock);

// Set, wait on the set event, reset; beside a flag under a mutex with a condition variable.
void BM_MonitorNotifyWaitReset(benchmark::State& state) {
    Monitor monitor;
    std::mutex mutex;
    std::condition_variable cv;
    bool flag = false;
    timeSideBySide(
        state, "flag_under_mutex/ours",
        [&] {
            monitor.notifyAll();
            benchmark::DoNotOptimize(monitor.wait(-1));
            monitor.reset();
        },
        [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                flag = true;
            }
            cv.notify_all();
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [&] { return flag; });
            flag = false;
        });
}
BENCHMARK(BM_MonitorNotifyWaitReset);

// One whole log line into memory, beside formatting the same line with snprintf.
void BM_LogLine(benchmark::State& state) {
    runtime();
    ByteArrayOutputStream* sink = new ByteArrayOutputStream;
    Log* log = new Log(sink);
    char line[256];
    timeSideBySide(
        state, "snprintf/ours",
        [&] {
            log->log(u"a line of the size the program usually logs", 4);
            sink->reset();
        },
        [&] {
            benchmark::DoNotOptimize(snprintf(line, sizeof line, "ERROR; %s %02d %02d:%02d:%02d:%03d; ----[%x]:   %s\n",
                                              "Jan", 5, 9, 3, 7, 42, 0x2a3f,
                                              "a line of the size the program usually logs"));
        });
    Log::deleteLog();
}
BENCHMARK(BM_LogLine);

}  // namespace
