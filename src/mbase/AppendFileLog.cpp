// The log over an appending file sink.
#include "mbase/AppendFileLog.h"

#include "mbase/AppendFileOutputStream.h"

AppendFileLog::AppendFileLog(const String& path) : Log(new AppendFileOutputStream(path)) {}
