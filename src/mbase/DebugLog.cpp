// The log over the system debug output.
#include "mbase/DebugLog.h"

#include "mbase/DebugOutputStream.h"

DebugLog::DebugLog() : Log(new DebugOutputStream) {}
