// A named task of the application's timer tasks: counts down in ticks and runs when due, once or repeatedly.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class TimerTask : public Object {
public:
    // periodMs is counted in whole ticks of 500 ms; the countdown starts at reset.
    TimerTask(const String& name, int periodMs, bool oneShot);

    // A task that answers false is dropped from its client's list at the next tick without running.
    virtual bool isEnabled();
    // Starts the countdown anew.
    virtual void reset();
    // One tick: answers true when the task is due.
    virtual bool tick();
    virtual bool isOneShot();
    // The task's work; this one does nothing.
    virtual void run();

    // Set from the hand-over to the UI thread until the run: true when it was clear, false when already set.
    bool markQueued();
    void clearQueued() { queued = false; }

    const String& getName() const { return name; }

protected:
    String name;
    int periodTicks;
    int countdown = 0;
    bool oneShot;
    bool enabled = true;
    bool queued = false;
};
