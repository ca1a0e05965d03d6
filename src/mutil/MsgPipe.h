// The blocking, prioritised command queue between threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Mutex.h"
#include "mbase/Semaphore.h"
#include "mbase/Vector.h"
#include "mutil/MsgPipeCommand.h"
#include "platform/PlatformTypes.h"

class MsgPipe {
public:
    MsgPipe();
    // Closes an open pipe and deletes the entries nobody popped.
    virtual ~MsgPipe();

    virtual bool instanceof(int id) const;

    // Answers the number of entries after the push, or -1 (logged) when the pipe is closed.
    int push(int cmd, int priority, MWORD arg1, MWORD arg2);
    // Blocks until an entry is there (owned by the caller) or the pipe is closed (null).
    MsgPipeCommand* pop();
    // Entries, or -1 once closed; read without the lock.
    int size() const { return pipeSize.load(); }
    // Readers blocked in pop, -1 once closed; read without the lock.
    int getWaiting() const { return waiting.load(); }
    // Takes the lock and answers the entry pop would deliver next (or null); call unlock afterwards.
    MsgPipeCommand* lockAndPeek();
    void unlock();
    // Closes the pipe and wakes every reader; closing twice is a fault.
    void close();
    uint64_t getPushCount() const { return pushCount.load(); }

    MsgPipe(const MsgPipe&) = delete;
    MsgPipe& operator=(const MsgPipe&) = delete;

private:
    void closeLocked();

    Mutex lock;
    std::atomic<uint64_t> pushCount{0};
    // Ascending delivery order: pop takes the last.
    Vector entries;
    std::atomic<int> pipeSize{0};
    std::atomic<int> waiting{0};
    Semaphore available;
};
