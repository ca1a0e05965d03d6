// A named task of the application's timer tasks.
#include "app/TimerTask.h"

namespace {

constexpr int TICK_MS = 500;

} // namespace

TimerTask::TimerTask(const String& taskName, int periodMs, bool once)
    : name(taskName), periodTicks(periodMs / TICK_MS), oneShot(once) {}

bool TimerTask::isEnabled() { return enabled; }

void TimerTask::reset() { countdown = periodTicks; }

bool TimerTask::tick()
{
    // A countdown of n is due on the (n + 2)-th tick: it passes 0 on its way below.
    if (countdown < 0)
        return true;
    --countdown;
    return false;
}

bool TimerTask::isOneShot() { return oneShot; }

void TimerTask::run() {}

bool TimerTask::markQueued()
{
    if (queued)
        return false;
    queued = true;
    return true;
}
