// Counting semaphore over the platform's semaphore with the maximum 0x40000000.
#include "mbase/Semaphore.h"

#include "platform/os/Semaphore.h"

Semaphore::Semaphore(int initialCount) : cell(new plat::Semaphore(initialCount, kMaximumCount)) {}

Semaphore::~Semaphore() { delete cell; }

bool Semaphore::wait(int timeoutMs) { return cell->wait(timeoutMs) == plat::WaitResult::Signaled; }

bool Semaphore::release(int count) { return cell->release(count); }
