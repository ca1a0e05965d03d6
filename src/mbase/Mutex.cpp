// The re-entrant lock over the platform's critical section.
#include "mbase/Mutex.h"

#include "platform/os/CriticalSection.h"

// The header only declares plat::CriticalSection, so the section lives on the heap and is created
// and deleted here, where its type is complete.
Mutex::Mutex() : section(new plat::CriticalSection) {}

Mutex::~Mutex() { delete section; }

bool Mutex::lock() {
    section->enter();
    return true;
}

bool Mutex::lock(int, int) { return lock(); }

void Mutex::unlock() { section->leave(); }

bool Mutex::tryLock() { return section->tryEnter(); }

bool Mutex::isLocked() const { return true; }
