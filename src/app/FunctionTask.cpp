// A one-shot timer task that calls a plain function with an argument.
#include "app/FunctionTask.h"

FunctionTask::FunctionTask(const String& taskName, int periodMs, void (*fn)(void*), void* arg)
    : TimerTask(taskName, periodMs, true), function(fn), argument(arg) {}

void FunctionTask::run()
{
    if (function)
        function(argument);
}
