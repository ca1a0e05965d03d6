// Holds objects whose worker thread did not stop in time and deletes them once they have finished.
#pragma once

#include <vector>

#include "mbase/Mutex.h"

class Reapable;

class ThreadReaper {
public:
    ThreadReaper() = default;
    // Deletes nothing: the utility context purges once before.
    virtual ~ThreadReaper();

    // Takes ownership of object, then purges.
    void add(Reapable* object);
    // Deletes and removes, from the last to the first, every held object that has finished.
    void purge();
    int size();

    ThreadReaper(const ThreadReaper&) = delete;
    ThreadReaper& operator=(const ThreadReaper&) = delete;

private:
    Mutex lock;
    std::vector<Reapable*> pending;
};
