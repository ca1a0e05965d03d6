// System threads: named POSIX threads with 32-bit ids, exit codes, recorded priorities and a self-suspension gate.
#pragma once

#include <cstdint>
#include <memory>

namespace plat {

typedef uint32_t ThreadId;
typedef uint32_t (*ThreadEntry)(void* argument);

// Exit code reported while a thread still runs.
constexpr uint32_t kStillActive = 259;

// Priorities 1 (highest) to 5 (lowest), 3 normal; recorded only.
constexpr int kPriorityNormal = 3;

class ThreadRecord;
// Shared by the creator and the running thread, so either may let go first.
typedef std::shared_ptr<ThreadRecord> ThreadHandle;

// Starts entry(argument) on a new thread named name (UTF-8). Answers 0, or the system error code.
int createThread(ThreadEntry entry, void* argument, const char* name, ThreadHandle& handle, ThreadId& id);

ThreadId currentThreadId();

// Stores kStillActive while the thread runs, its entry's result afterwards; false for an empty handle.
bool getExitCode(const ThreadHandle& handle, uint32_t& exitCode);

// Suspends the calling thread, which must be the handle's own, until resumeThread; answers the previous
// suspend count, or -1 (error code in errorCode) when called for another thread.
int suspendThread(const ThreadHandle& handle, int& errorCode);
// Answers the previous suspend count (0: the thread was not suspended), or -1 for an empty handle.
int resumeThread(const ThreadHandle& handle, int& errorCode);

bool setThreadPriority(const ThreadHandle& handle, int priority);
int getThreadPriority(const ThreadHandle& handle);
// The calling thread's own priority, whether or not createThread started it (recorded only, as above).
bool setCurrentThreadPriority(int priority);
int currentThreadPriority();

void sleepMillis(int64_t milliseconds);

// Test hook: the next createThread fails with errorCode without starting a thread.
void failNextThreadCreation(int errorCode);

}  // namespace plat
