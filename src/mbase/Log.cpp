// The process log: level, UTC time stamp, thread column and text, one whole line under the global lock.
#include "mbase/Log.h"

#include "mbase/Date.h"
#include "mbase/Double.h"
#include "mbase/Exception.h"
#include "mbase/GlobalContext.h"
#include "mbase/Mcs.h"
#include "mbase/NullOutputStream.h"
#include "mbase/PrintStream.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"
#include "mbase/Thread.h"

namespace {

// Writes each line to one shared PrintStream while holding the global lock, so that lines of
// different threads do not mix. The levelled log calls turn their argument into text and end in
// write; source lines go through writeSource instead. The current log is kept in the system
// context: constructing a Log installs it through setLog, and getLog makes a discarding one on
// demand. Those calls nest while the lock is held, so it has to allow repeated locking by the same
// thread.
const char* const kLevelNames[6] = {"-----", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL"};

// Holds the global lock for a scope when there is a global context.
class GlobalLockScope {
public:
    // Without a global context the scope does nothing. The pointer is kept so that the destructor
    // unlocks exactly what was locked here.
    GlobalLockScope() : context(GlobalContext::getInstance()) {
        if (context) context->globalLock.lock();
    }
    ~GlobalLockScope() {
        if (context) context->globalLock.unlock();
    }

private:
    GlobalContext* context;
};

// Used for padding only, so values from 10000 up may all count as 5 digits.
int decimalWidth(int line) {
    if (line < 10) return 1;
    if (line < 100) return 2;
    if (line < 1000) return 3;
    if (line < 10000) return 4;
    return 5;
}

int textLength(const MCHAR* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

Log::Log(OutputStream* sink) : Log(sink, false) {}

Log::Log(OutputStream* sink, bool discarding)
    : out(new PrintStream(sink, false)), threadColumnWidth(10), sourceColumnWidth(20),
      discarding(discarding) {
    // Comes last, with the members ready, because other threads can reach the log once it is
    // installed.
    setLog(this);
}

Log::~Log() {
    if (!out) return;
    GlobalLockScope lock;
    Exception* err = nullptr;
    out->flush();
    out->close();
    // Dispose releases the sink as well.
    out->dispose(err);
    delete err;
    delete out;
    out = nullptr;
}

Log* Log::getLog() {
    SystemContext* context = System::getSystemContext();
    if (!context) {
        // Before the runtime starts (and after it ends) lines are discarded.
        static Log* const orphan = new Log(new NullOutputStream, true);
        return orphan;
    }
    if (Log* log = context->log.load()) return log;
    GlobalLockScope lock;
    // Looks again under the lock, since another thread may have installed a log in the meantime.
    // The new object is not stored here because its constructor does that through setLog.
    if (!context->log.load()) new Log(new NullOutputStream, true);
    return context->log.load();
}

void Log::setLog(Log* log) {
    SystemContext* context = System::getSystemContext();
    if (!context) return;
    GlobalLockScope lock;
    Log* previous = context->log;
    // Installing the current log again must not delete it.
    if (previous == log) return;
    // Emptied before the delete so that getLog no longer hands out the log being destroyed.
    context->log = nullptr;
    delete previous;
    context->log = log;
}

void Log::deleteLog() { setLog(nullptr); }

void Log::log(double value, int level) { log(Double::toString(value), level); }

void Log::log(int value, int level) {
    String text;
    text.append(value);
    log(&text, level);
}

void Log::log(const MCHAR* text, int level) {
    if (!text) text = u"null";
    write(text, textLength(text), level);
}

void Log::log(const String& text, int level) { write(text.c_str(), text.length(), level); }

void Log::log(const String* text, int level) {
    if (!text) {
        log(u"null", level);
        return;
    }
    log(*text, level);
}

void Log::write(const MCHAR* text, int length, int level) {
    GlobalLockScope lock;
    // A level outside 0 to 5 prints no name, but the rest of the line still follows.
    if (level >= 0 && level <= 5) out->print(kLevelNames[level]);
    out->print("; ");
    Date now;
    now.format(timeText);
    out->print(timeText);
    out->print("; ");
    writeThread();
    out->println(text, length);
    out->flush();
}

void Log::writeThread() {
    Thread* thread = Thread::currentThread();
    if (thread) {
        out->print(thread->getName());
        out->print('[');
    } else {
        out->print("----[");
    }
    char id[NUMBER_DIGITS_SIZE];
    const int n = u64ToDigits(Thread::currentThreadID(), id, sizeof id, 16);
    out->print(id);
    out->print("]:");
    // The width only grows. From the initial 10, an 8-digit id gets 3 blanks; a 12-digit id widens
    // the column to 17 and gets 6. The thread name is not counted, so names of different lengths
    // still shift the text.
    if (threadColumnWidth < n) threadColumnWidth = n + 5;
    printBlanks(threadColumnWidth - n + 1);
}

void Log::writeSource(const char* file, int line) {
    const char* name = file ? file : "(unknown source)";
    out->print(name);
    out->print('(');
    out->print(line);
    out->print("): ");
    int nameLength = 0;
    while (name[nameLength]) ++nameLength;
    const int width = nameLength + 4 + decimalWidth(line);
    if (sourceColumnWidth < width) sourceColumnWidth = width + 5;
    printBlanks(sourceColumnWidth - width);
}

void Log::log(const char* file, int line, const MCHAR* text) {
    GlobalLockScope lock;
    writeSource(file, line);
    if (text) out->print(text);
    out->println();
    out->flush();
}

void Log::log(const char* file, int line, const String& text) { log(file, line, text.c_str()); }

void Log::printBlanks(int count) {
    for (int i = 0; i < count; ++i) out->print(' ');
}
