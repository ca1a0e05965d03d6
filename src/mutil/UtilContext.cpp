// The utility context of slot 5: thread reaper and request counter.
#include "mutil/UtilContext.h"

#include "mbase/GlobalContext.h"

// Keeps one context in a global slot between create and destroy, and hands out request ids from a
// counter under a lock.
UtilContext::~UtilContext() { reaper.purge(); }

void UtilContext::create() { GlobalContext::setSlot(GlobalContext::SLOT_UTIL, new UtilContext); }

void UtilContext::destroy() {
    UtilContext* context = getInstance();
    // The slot is emptied before the delete, so getInstance already answers null while the
    // destructor purges the reaper.
    GlobalContext::setSlot(GlobalContext::SLOT_UTIL, nullptr);
    delete context;
}

UtilContext* UtilContext::getInstance() {
    return static_cast<UtilContext*>(GlobalContext::getSlot(GlobalContext::SLOT_UTIL));
}

int UtilContext::takeRequestId() {
    utilLock.lock();
    const int id = nextRequestId++;
    utilLock.unlock();
    return id;
}
