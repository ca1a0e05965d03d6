// The log installed at start: each line goes to the system debug output.
#pragma once

#include "mbase/Log.h"

class DebugLog : public Log {
public:
    DebugLog();
    ~DebugLog() override = default;
};
