// The blocking, prioritised command queue between threads.
#include "mutil/MsgPipe.h"

#include "mbase/Assert.h"
#include "mbase/Log.h"
#include "mbase/String.h"

MsgPipe::MsgPipe() : entries(10), available(0) {}

MsgPipe::~MsgPipe() {
    if (pipeSize.load() >= 0) closeLocked();
    entries.removeAllElements(true);
}

bool MsgPipe::instanceof(int id) const { return id == OID_MSGPIPE; }

int MsgPipe::push(int cmd, int priority, MWORD arg1, MWORD arg2) {
    lock.lock();
    if (pipeSize.load() < 0) {
        lock.unlock();
        Log::getLog()->log(String("MsgPipe::push(): error: already closed. cmd=").append(cmd), 4);
        return -1;
    }
    MsgPipeCommand* entry = new MsgPipeCommand(cmd, priority, arg1, arg2);
    int n = entries.size();
    int at = n;
    // Urgent entries go to the delivery end at once; the others in front of the first entry of their
    // priority or higher, so equal priorities leave oldest first.
    if (priority != MsgPipeCommand::URGENT) {
        for (int i = 0; i < n; ++i) {
            if (static_cast<MsgPipeCommand*>(entries.elementAt(i))->priority >= priority) {
                at = i;
                break;
            }
        }
    }
    entries.insertElementAt(entry, at);
    available.release(1);
    pipeSize.store(entries.size());
    ++pushCount;
    int size = entries.size();
    lock.unlock();
    return size;
}

MsgPipeCommand* MsgPipe::pop() {
    lock.lock();
    while (pipeSize.load() == 0) {
        waiting.fetch_add(1);
        lock.unlock();
        available.wait(-1);
        lock.lock();
        // A closed pipe has set waiting to -1 for good.
        if (pipeSize.load() >= 0) waiting.fetch_sub(1);
    }
    MsgPipeCommand* entry = nullptr;
    if (pipeSize.load() > 0) {
        int last = entries.size() - 1;
        entry = static_cast<MsgPipeCommand*>(entries.elementAt(last));
        entries.removeElementAt(last, false);
        pipeSize.store(entries.size());
    }
    lock.unlock();
    return entry;
}

MsgPipeCommand* MsgPipe::lockAndPeek() {
    lock.lock();
    if (entries.size() == 0) return nullptr;
    return static_cast<MsgPipeCommand*>(entries.lastElement());
}

void MsgPipe::unlock() { lock.unlock(); }

void MsgPipe::close() {
    MASSERT(pipeSize>=0);
    closeLocked();
}

void MsgPipe::closeLocked() {
    lock.lock();
    pipeSize.store(-1);
    int readers = waiting.load();
    if (readers > 0) available.release(readers);
    waiting.store(-1);
    lock.unlock();
}
