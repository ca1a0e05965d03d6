// Periodic work registered with a Trigger: fired when its interval has elapsed.
#pragma once

#include <atomic>

class Trigger;

class TriggerClient {
public:
    TriggerClient() = default;
    // A client must be unregistered before it dies.
    virtual ~TriggerClient();

    virtual bool instanceof(int id) const;
    // Interval in milliseconds.
    virtual int getInterval() = 0;
    virtual void onTrigger() = 0;

    TriggerClient(const TriggerClient&) = delete;
    TriggerClient& operator=(const TriggerClient&) = delete;

    // Takes this client off the trigger it is registered with, if any; a tick running it now ends first.
    void leaveTrigger();

    // The trigger this client is registered with, or null; written under the trigger's client lock and read by
    // other threads without it.
    std::atomic<Trigger*> theTrigger{nullptr};
};
