// A log that writes into a file it replaces; a failure to open it is not reported.
#pragma once

#include "mbase/Log.h"

class FileLog : public Log {
public:
    explicit FileLog(const String& path);
    ~FileLog() override = default;
};
