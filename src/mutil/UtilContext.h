// The utility context of global slot 5: the thread reaper and the process-wide request counter.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Singleton.h"
#include "mutil/ThreadReaper.h"

class UtilContext : public Singleton {
public:
    UtilContext() = default;
    // Purges the reaper once; held objects that have not finished are not deleted.
    ~UtilContext() override;

    // Creates the utility context in slot 5.
    static void create();
    // Deletes it and empties slot 5.
    static void destroy();
    // The context of slot 5 (null outside create/destroy).
    static UtilContext* getInstance();

    // Answers the current request id and increments it, under utilLock.
    int takeRequestId();

    ThreadReaper reaper;
    // Guards nextRequestId; the application context's class-factory list takes it too.
    Mutex utilLock;
    int nextRequestId = 0;
};
