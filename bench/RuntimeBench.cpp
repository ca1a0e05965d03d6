// bench-libs: mbase mawt platform
// The runtime's hot paths beside the standard library: the clock read, the re-entrant lock, one-shot
// events and one log line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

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

void BM_CurrentTimeMillis(benchmark::State& state) {
    runtime();
    for (auto _ : state) benchmark::DoNotOptimize(System::currentTimeMillis());
}
BENCHMARK(BM_CurrentTimeMillis);

void BM_Reference_SystemClock(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
    }
}
BENCHMARK(BM_Reference_SystemClock);

void BM_MutexLockUnlock(benchmark::State& state) {
    Mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_MutexLockUnlock);

void BM_Reference_RecursiveMutex(benchmark::State& state) {
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_Reference_RecursiveMutex);

void BM_MonitorNotifyWaitReset(benchmark::State& state) {
    Monitor monitor;
    for (auto _ : state) {
        monitor.notifyAll();
        benchmark::DoNotOptimize(monitor.wait(-1));
        monitor.reset();
    }
}
BENCHMARK(BM_MonitorNotifyWaitReset);

void BM_Reference_FlagUnderMutex(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable cv;
    bool flag = false;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            flag = true;
        }
        cv.notify_all();
        {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [&] { return flag; });
            flag = false;
        }
    }
}
BENCHMARK(BM_Reference_FlagUnderMutex);

void BM_LogLine(benchmark::State& state) {
    runtime();
    ByteArrayOutputStream* sink = new ByteArrayOutputStream;
    Log* log = new Log(sink);
    for (auto _ : state) {
        log->log(u"a line of the size the program usually logs", 4);
        sink->reset();
    }
    Log::deleteLog();
}
BENCHMARK(BM_LogLine);

void BM_Reference_Snprintf(benchmark::State& state) {
    char line[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(line, sizeof line, "ERROR; %s %02d %02d:%02d:%02d:%03d; ----[%x]:   %s\n", "Jan",
                                          5, 9, 3, 7, 42, 0x2a3f, "a line of the size the program usually logs"));
    }
}
BENCHMARK(BM_Reference_Snprintf);

}  // namespace
