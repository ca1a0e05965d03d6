// POSIX threads behind the platform's thread calls.
#include "platform/os/Threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace plat {

// A created thread and its creator share one ThreadRecord, which holds all that either side may
// ask of the other. createThread hands it over in a StartBlock and waits until threadMain has
// published the thread's id; the entry then runs, and its result replaces kStillActive. Suspension
// is a counter with a condition variable on which a thread blocks itself until another thread
// resumes it. Priorities are stored and reported but never passed to the scheduler.
class ThreadRecord {
public:
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    // An entry that returns 259 itself cannot be told from a running thread.
    std::atomic<uint32_t> exitCode{kStillActive};
    std::atomic<ThreadId> id{0};
    std::atomic<int> priority{kPriorityNormal};
    char name[16] = {};

    std::mutex gateLock;
    std::condition_variable gateOpened;
    int suspendCount = 0;

    // Set once the new thread knows its id, so that the creator can report it.
    std::mutex startLock;
    std::condition_variable started;
    bool idKnown = false;
};

namespace {

std::atomic<int> failNextCreation{0};

// The record of a thread createThread started, seen from that thread; a thread the system did not start keeps its
// priority here instead.
thread_local ThreadRecord* self = nullptr;
thread_local int ownPriority = kPriorityNormal;

// Carries a counted reference through the void pointer of pthread_create; a raw record pointer
// would not keep the record alive.
struct StartBlock {
    ThreadHandle record;
};

void* threadMain(void* raw) {
    StartBlock* block = static_cast<StartBlock*>(raw);
    // This copy holds the record until the thread ends, even if the creator drops its handle at
    // once.
    ThreadHandle record = block->record;
    delete block;
    // Naming comes before the id is published, so the name has been applied by the time
    // createThread returns.
    if (record->name[0]) pthread_setname_np(pthread_self(), record->name);
    {
        std::lock_guard<std::mutex> lock(record->startLock);
        record->id = currentThreadId();
        record->idKnown = true;
    }
    record->started.notify_all();
    self = record.get();
    record->exitCode = record->entry(record->argument);
    return nullptr;
}

}  // namespace

int createThread(ThreadEntry entry, void* argument, const char* name, ThreadHandle& handle, ThreadId& id) {
    int failure = failNextCreation.exchange(0);
    if (failure != 0) return failure;

    ThreadHandle record = std::make_shared<ThreadRecord>();
    record->entry = entry;
    record->argument = argument;
    // Copying one byte less than the array leaves its zeroed last byte as the terminator.
    if (name) {
        // The system keeps at most 15 bytes of a thread name.
        strncpy(record->name, name, sizeof record->name - 1);
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads; detached, they give back their resources when they end.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    StartBlock* block = new StartBlock{record};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, threadMain, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread took over the block, so it still belongs to this function.
        delete block;
        return rc;
    }
    {
        std::unique_lock<std::mutex> lock(record->startLock);
        // The predicate covers a thread that published its id before this wait began.
        record->started.wait(lock, [&] { return record->idKnown; });
    }
    id = record->id;
    handle = record;
    return 0;
}

ThreadId currentThreadId() { return static_cast<ThreadId>(syscall(SYS_gettid)); }

bool getExitCode(const ThreadHandle& handle, uint32_t& exitCode) {
    if (!handle) return false;
    exitCode = handle->exitCode;
    return true;
}

int suspendThread(const ThreadHandle& handle, int& errorCode) {
    // Only the thread itself can stop at the gate, so a handle to another thread is refused.
    if (!handle || handle->id != currentThreadId()) {
        errorCode = EPERM;
        return -1;
    }
    std::unique_lock<std::mutex> lock(handle->gateLock);
    // The count goes from 0 to 1, and the previous value is answered only after a resume has
    // brought it back to 0.
    int previous = handle->suspendCount++;
    handle->gateOpened.wait(lock, [&] { return handle->suspendCount == 0; });
    return previous;
}

int resumeThread(const ThreadHandle& handle, int& errorCode) {
    if (!handle) {
        errorCode = EINVAL;
        return -1;
    }
    std::lock_guard<std::mutex> lock(handle->gateLock);
    int previous = handle->suspendCount;
    // A resume without a suspension leaves the count at 0, so it is not saved up for a later
    // suspend.
    if (previous > 0 && --handle->suspendCount == 0) handle->gateOpened.notify_all();
    return previous;
}

bool setThreadPriority(const ThreadHandle& handle, int priority) {
    if (!handle || priority < 1 || priority > 5) return false;
    handle->priority = priority;
    return true;
}

int getThreadPriority(const ThreadHandle& handle) { return handle ? handle->priority.load() : kPriorityNormal; }

bool setCurrentThreadPriority(int priority) {
    if (priority < 1 || priority > 5) return false;
    if (self)
        self->priority = priority;
    else
        ownPriority = priority;
    return true;
}

int currentThreadPriority() { return self ? self->priority.load() : ownPriority; }

void sleepMillis(int64_t milliseconds) {
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns, which keeps the nanoseconds below one second as
    // nanosleep requires.
    timespec delay{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the remaining time back into delay, so the loop sleeps only
    // the rest.
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

void failNextThreadCreation(int errorCode) { failNextCreation = errorCode; }

}  // namespace plat
