// The application's timer tasks: a trigger client that counts named tasks down in ticks of 500 ms and runs the
// due ones on the UI thread.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Vector.h"
#include "mutil/TriggerClient.h"
#include "platform/PlatformTypes.h"

class TimerTask;

// Threads. The trigger's thread counts the tasks down, the UI thread runs them, and any thread adds or removes one;
// the task list is guarded by a lock of its own. A task runs under a second lock that removeTask takes too, so that
// a task is not running once removeTask has returned: its owner may then free it and what it uses.
//
// Lifetime. Due tasks travel to the UI thread under numbers that are never reused and name their client by a key that
// is never reused: a client that is gone by then runs nothing, and the tasks on their way go with it. The client must
// be unregistered from its trigger before it goes.
class TimerTaskClient : public TriggerClient {
public:
    TimerTaskClient();
    // Waits for a task that runs on another thread; the tasks stay their owners'.
    ~TimerTaskClient() override;

    // 500 ms.
    int getInterval() override;
    // One tick (the trigger's thread): drops the disabled tasks and hands the due ones to the UI thread.
    void onTrigger() override;

    // Starts the task's countdown and appends it to the list (not owned).
    void addTask(TimerTask* task);
    // Takes the task out of the list; answers whether it was there. Waits for the task's run in progress on another
    // thread; from then on it does not run until it is added again, when it counts down anew.
    bool removeTask(TimerTask* task);
    // The UI thread's call-back for the due task of number: runs it when its client and it are still there.
    static void runTask(MWORD number);

    TimerTaskClient(const TimerTaskClient&) = delete;
    TimerTaskClient& operator=(const TimerTaskClient&) = delete;

private:
    // Under listLock.
    bool listed(const TimerTask* task) const;
    // Posts the due task's run to the UI thread.
    void handOver(TimerTask* task);

    const MUWORD key;
    Mutex listLock;
    Mutex runLock;
    Vector tasks;
};
