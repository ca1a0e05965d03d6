// Periodic work registered with a Trigger: fired when its interval has elapsed.
#pragma once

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

    // The trigger this client is registered with, or null.
    Trigger* theTrigger = nullptr;
};
