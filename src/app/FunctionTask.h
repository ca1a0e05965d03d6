// A one-shot timer task that calls a plain function with an argument.
#pragma once

#include "app/TimerTask.h"

class FunctionTask : public TimerTask {
public:
    // argument is not owned.
    FunctionTask(const String& name, int periodMs, void (*function)(void*), void* argument);

    void run() override;

private:
    void (*function)(void*);
    void* argument;
};
