// Threads: start through the start semaphore, the process thread table, cooperative stop and polling joins.
#include "mbase/Thread.h"

#include <mutex>

#include "mbase/Assert.h"
#include "mbase/GlobalContext.h"
#include "mbase/Hashtable.h"
#include "mbase/Long.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"
#include "mbase/ThreadKey.h"
#include "platform/os/Threads.h"
#include "platform/text/Utf8.h"

struct ThreadPlatformData {
    plat::ThreadId id = 0;
    plat::ThreadHandle handle;
    // Guards left against the thread's own way out.
    std::mutex exitLock;
    // Set by leave: the thread no longer belongs to its object and frees this record itself.
    bool left = false;
};

namespace {

constexpr int kPollMillis = 50;

// Levels 0 to 4 against the system priorities 1 (highest) to 5 (lowest).
int systemPriorityOf(int level) {
    switch (level) {
        case 0: return 1;
        case 1: return 2;
        case 3: return 4;
        case 4: return 5;
        default: return plat::kPriorityNormal;
    }
}

int levelOf(int systemPriority) {
    switch (systemPriority) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 3;
        case 5: return 4;
        default: return 2;
    }
}

Hashtable* threadTable() {
    SystemContext* context = System::getSystemContext();
    return context ? context->threadTable : nullptr;
}

// Logs "Thread::<call> failed for <name> code: <error>".
void logControlFailure(const char* call, const String& name, int error) {
    String text("Thread::");
    text.append(call).append(" failed for ").append(name).append(" code: ").append(error);
    Log::getLog()->log(text, 4);
}

}  // namespace

Thread::Thread(Runnable* target, const String& name)
    : name(name), target(target), platformData(new ThreadPlatformData), startSemaphore(0) {}

Thread::Thread(const String& name) : Thread(nullptr, name) {}

Thread::~Thread() {
    // Its run has returned but it is still on its way out: it is left to free its record itself.
    if (state == 2)
        leave();
    if (platformData) {
        // A thread on its way out may still be leaving the record's lock.
        platformData->exitLock.lock();
        platformData->exitLock.unlock();
    }
    delete platformData;
    platformData = nullptr;
    if (!wasStarted) {
        String text("Thread::~Thread(): Thread was never started (");
        text.append(name);
        Log::getLog()->log(text, 4);
    } else if (state == 1) {
        MASSERT(false);
    }
}

bool Thread::instanceof(int classId) const { return classId == OID_THREAD || classId == OID_RUNNABLE; }

void Thread::run() {
    if (!target) {
        MASSERT(0);
        return;
    }
    target->run();
}

void Thread::requestStop() { keepRunning = false; }

bool Thread::isStopRequested() { return !keepRunning; }

bool Thread::isAlive() { return state == 1; }

void Thread::start() {
    if (state != 0) {
        String text("Thread.start() ");
        text.append(name).append(" repeatedly called.");
        Log::getLog()->log(text, 4);
        return;
    }
    keepRunning = true;
    state = 1;
    context = GlobalContext::getInstance();

    plat::ThreadHandle handle;
    plat::ThreadId id = 0;
    const int error = plat::createThread(&Thread::entry, this, plat::toUtf8(name.c_str()).c_str(), handle, id);
    if (error != 0) {
        String text("Thread::start failed: ");
        text.append(error).append(" for ");
        Long::appendTo(text, static_cast<int64_t>(reinterpret_cast<uintptr_t>(this)), true);
        text.append(u' ').append(name);
        Log::getLog()->log(text, 4);
        state = 0;
        wasStarted = true;
        // No release of the start semaphore: nobody waits, and a stray count would let the next start's
        // thread run before its table entry exists.
        return;
    }
    platformData->id = id;
    platformData->handle = handle;

    if (GlobalContext* global = GlobalContext::getInstance()) {
        global->globalLock.lock();
        if (Hashtable* table = threadTable()) {
            ThreadKey* key = new ThreadKey(id, this);
            table->put(key, key, true, false);
        }
        global->globalLock.unlock();
    }
    wasStarted = true;
    startSemaphore.release(1);
}

uint32_t Thread::entry(void* argument) {
    Thread* self = static_cast<Thread*>(argument);
    ThreadPlatformData* record = self->platformData;
    GlobalContext::setInstance(self->context);
    self->startSemaphore.wait(-1);
    self->run();
    bool left;
    {
        std::lock_guard<std::mutex> held(record->exitLock);
        left = record->left;
        if (!left)
            self->state = 2;
    }
    // A thread that was left has lost its entry already, and touches nothing of the process any more.
    if (!left)
        removeTableEntry(plat::currentThreadId());
    bool deleteSelf = false;
    {
        std::lock_guard<std::mutex> held(record->exitLock);
        left = record->left;
        if (!left) {
            deleteSelf = self->autoDelete;
            // The owner may delete the object as soon as it sees 0: nothing touches it afterwards but a
            // deletion of its own.
            self->state = 0;
        }
    }
    if (left) {
        // Left by its owner: the object may be gone, the record is this thread's.
        delete record;
        return 0;
    }
    if (deleteSelf)
        delete self;
    return 0;
}

void Thread::removeTableEntry(uint32_t id) {
    GlobalContext* global = GlobalContext::getInstance();
    if (!global)
        return;
    global->globalLock.lock();
    if (Hashtable* table = threadTable()) {
        ThreadKey probe(id, nullptr);
        table->remove(&probe, true, false);
    }
    global->globalLock.unlock();
}

bool Thread::leave() {
    ThreadPlatformData* record = platformData;
    if (!record)
        return false;
    {
        std::lock_guard<std::mutex> held(record->exitLock);
        if (state == 0)
            return false;
        record->left = true;
    }
    // Nobody may find this object as the thread's own any more.
    removeTableEntry(record->id);
    platformData = nullptr;
    state = 0;
    return true;
}

bool Thread::stop() {
    requestStop();
    // Every owner frees what run uses right after its stop: a thread that does not end is reported, not waited
    // for without end.
    joinOrFail(LAST_WAIT_MS);
    return true;
}

bool Thread::stopWithin(int timeoutMs) {
    requestStop();
    for (int waited = 0; state != 0; waited += kPollMillis) {
        if (waited >= timeoutMs) {
            // It may have ended just now: then there is nothing to leave.
            if (!leave())
                return true;
            Log::getLog()->log(String("Thread ") + name + " did not end within " + timeoutMs + " ms; left running", 4);
            return false;
        }
        plat::sleepMillis(kPollMillis);
    }
    return true;
}

bool Thread::join(int timeoutMs) {
    const int64_t deadline = System::currentTimeMillis() + timeoutMs;
    for (;;) {
        if (timeoutMs >= 0 && deadline <= System::currentTimeMillis()) return state == 0;
        if (state == 0) return true;
        plat::sleepMillis(kPollMillis);
    }
}

void Thread::joinOrFail(int timeoutMs) {
    for (int waited = 0; state != 0; waited += kPollMillis) {
        MASSERT_MSG(waited < timeoutMs, String("thread did not end: ") + name);
        plat::sleepMillis(kPollMillis);
    }
}

Thread* Thread::currentThread() {
    GlobalContext* global = GlobalContext::getInstance();
    if (!global) return nullptr;
    global->globalLock.lock();
    Thread* thread = nullptr;
    if (Hashtable* table = threadTable()) {
        ThreadKey probe(plat::currentThreadId(), nullptr);
        ThreadKey* found = static_cast<ThreadKey*>(table->get(&probe));
        if (found) thread = found->thread;
    }
    global->globalLock.unlock();
    return thread;
}

uint32_t Thread::currentThreadID() { return plat::currentThreadId(); }

void Thread::setPriority(int level) {
    if (!platformData || platformData->id == 0) return;
    plat::setThreadPriority(platformData->handle, systemPriorityOf(level));
}

int Thread::getPriority() {
    if (!platformData || platformData->id == 0) return 2;
    return levelOf(plat::getThreadPriority(platformData->handle));
}

int Thread::suspend() {
    ThreadPlatformData* pd = platformData;
    MASSERT(pd->id == currentThreadID ());
    int error = 0;
    const int previous = plat::suspendThread(pd->handle, error);
    if (previous < 0) logControlFailure("suspend", name, error);
    return previous;
}

int Thread::resume() {
    int error = 0;
    const int previous = plat::resumeThread(platformData->handle, error);
    if (previous < 0) logControlFailure("resume", name, error);
    return previous;
}

void Thread::sleep(int milliseconds) { plat::sleepMillis(milliseconds); }

void Thread::yield() { plat::sleepMillis(0); }
