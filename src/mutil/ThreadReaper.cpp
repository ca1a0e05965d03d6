// Deletes handed-over objects once their worker threads have finished.
#include "mutil/ThreadReaper.h"

#include <cstddef>

#include "mutil/Reapable.h"

ThreadReaper::~ThreadReaper() = default;

void ThreadReaper::add(Reapable* object) {
    lock.lock();
    pending.push_back(object);
    purge();
    lock.unlock();
}

void ThreadReaper::purge() {
    lock.lock();
    std::vector<Reapable*> finished;
    for (size_t i = pending.size(); i-- > 0;) {
        Reapable* object = pending[i];
        if (!object->isFinished()) continue;
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        finished.push_back(object);
    }
    // Deleted only after the walk: a destructor may hand its own worker over, which changes the list.
    for (Reapable* object : finished)
        delete object;
    lock.unlock();
}

int ThreadReaper::size() {
    lock.lock();
    const int count = static_cast<int>(pending.size());
    lock.unlock();
    return count;
}
