// A named system thread that runs its own run or a Runnable target; registered in the process thread table while it runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Runnable.h"
#include "mbase/Semaphore.h"
#include "mbase/String.h"

class GlobalContext;
struct ThreadPlatformData;

class Thread : public Runnable {
public:
    // A thread that runs target (not owned).
    Thread(Runnable* target, const String& name);
    // A thread whose subclass overrides run.
    explicit Thread(const String& name);
    // Logs a thread that was never started; a thread that still runs fails an assertion.
    ~Thread() override;

    // Answers OID_THREAD and OID_RUNNABLE.
    bool instanceof(int classId) const override;
    // Runs the target; without one it fails an assertion.
    void run() override;
    virtual void requestStop();
    virtual void start();
    virtual bool isAlive();
    virtual bool isStopRequested();
    // Requests the stop and waits for the end of run as joinOrFail(LAST_WAIT_MS) does. Answers true.
    virtual bool stop();
    // Polls every 50 ms for the end of run; negative time-out waits without limit. True when ended.
    virtual bool join(int timeoutMs);
    // For an owner that is about to free what run uses: waits up to timeoutMs for the end of run, counted in poll
    // steps so that a held test clock cannot stretch it. A thread still running then fails an assertion, since
    // freeing would leave it touching freed memory and waiting on could never end.
    void joinOrFail(int timeoutMs);
    // For an owner that keeps alive what run uses when the thread does not end: requests the stop and waits up to
    // timeoutMs (counted in poll steps, so that a held test clock cannot stretch it). A thread that ends in time
    // answers true; one that does not is logged ("Thread <name> did not end within <n> ms; left running"), let go
    // as leave does and answers false: the owner must then keep what run may still reach, never free it.
    bool stopWithin(int timeoutMs);
    // The last wait of an owner whose own bounded wait has run out.
    static constexpr int LAST_WAIT_MS = 30000;
    // For an owner whose bounded wait ran out: the running system thread is let go, and after its run it touches
    // nothing of this object (it frees its own platform record), so the object may be deleted. The run itself
    // must by then use only what it shares with nobody that goes (a subclass keeps that in its own shared state).
    // False when the thread is not running any more.
    bool leave();

    // The Thread of the calling system thread, or null (the main thread among them).
    static Thread* currentThread();
    static uint32_t currentThreadID();

    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }
    // Levels 0 (highest) to 4 (lowest), 2 normal; only once started.
    void setPriority(int level);
    int getPriority();
    // Only the thread itself may suspend itself; answers the previous suspend count or -1.
    int suspend();
    int resume();

    // The object deletes itself after run has returned.
    void setAutoDelete(bool value) { autoDelete = value; }

    static void sleep(int milliseconds);
    static void yield();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

protected:
    // Flags that other threads poll.
    std::atomic<bool> autoDelete{false};
    std::atomic<bool> keepRunning{false};
    // 0 not running, 1 running, 2 run has returned and the thread is leaving.
    std::atomic<int> state{0};
    std::atomic<bool> wasStarted{false};
    String name;
    Runnable* target;
    ThreadPlatformData* platformData;
    // Holds the new thread back until its table entry exists.
    Semaphore startSemaphore;
    GlobalContext* context = nullptr;

private:
    static uint32_t entry(void* argument);
    // Removes the process thread table's entry of the system thread id.
    static void removeTableEntry(uint32_t id);
};
