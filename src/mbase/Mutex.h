// The program's lock: a re-entrant critical section; the owner may lock again and unlocks as often.
#pragma once

namespace plat {
class CriticalSection;
}

class Mutex {
public:
    Mutex();
    ~Mutex();

    // Waits without limit; answers true.
    bool lock();
    // The same; both arguments are ignored (callers pass 0 and 0).
    bool lock(int ignored1, int ignored2);
    void unlock();
    // Takes the lock when no other thread holds it; false at once otherwise.
    bool tryLock();
    // Answers true: the platform does not tell which thread holds the lock.
    bool isLocked() const;

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    plat::CriticalSection* section;
};
