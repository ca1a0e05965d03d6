// Shared-object reference counting.
#include "mbase/RefCounted.h"

#include "mbase/Assert.h"

// Counts references atomically; release judges by the result of its own decrement, so concurrent
// releases cannot both see the last one.
RefCounted::~RefCounted() {
    MASSERT(refCnt==0);
}

int RefCounted::addRef() {
    return refCnt.fetch_add(1) + 1;
}

bool RefCounted::release() {
    if (refCnt.fetch_sub(1) - 1 > 0) return false;
    delete this;
    return true;
}
