// A log over a file that is emptied at start and appended to at each line.
#pragma once

#include "mbase/Log.h"

class AppendFileLog : public Log {
public:
    explicit AppendFileLog(const String& path);
    ~AppendFileLog() override = default;
};
