// The process log: one line per call with level, UTC time stamp, thread column and text, written under the global lock.
#pragma once

#include "mbase/String.h"
#include "platform/PlatformTypes.h"

class OutputStream;
class PrintStream;

class Log {
public:
    // Builds the log over sink (owned) and installs it as the process log, deleting the previous one.
    explicit Log(OutputStream* sink);
    virtual ~Log();

    virtual void log(double value, int level);
    virtual void log(int value, int level);
    virtual void log(const MCHAR* text, int level);
    virtual void log(const String& text, int level);
    virtual void log(const String* text, int level);
    virtual void writeSource(const char* file, int line);
    virtual void writeThread();
    // Source lines carry neither level, time nor thread column.
    virtual void log(const char* file, int line, const MCHAR* text);
    virtual void log(const char* file, int line, const String& text);
    // The line writer every levelled log call ends in.
    virtual void write(const MCHAR* text, int length, int level);

    // The process log; creates a discarding default log when none is installed.
    static Log* getLog();
    // Deletes the current process log and installs log (may be null).
    static void setLog(Log* log);
    // Deletes the current process log and empties the holder.
    static void deleteLog();
    // True for the discarding log made when none was installed.
    bool isDefault() const { return discarding; }

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

private:
    Log(OutputStream* sink, bool discarding);
    void printBlanks(int count);

    PrintStream* out;
    String timeText;
    int threadColumnWidth;
    int sourceColumnWidth;
    bool discarding = false;
};
