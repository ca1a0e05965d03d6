// A re-entrant lock: the owning thread may enter again and must leave as often.
#pragma once

#include <mutex>

namespace plat {

class CriticalSection {
public:
    CriticalSection() = default;
    void enter() { mutex.lock(); }
    bool tryEnter() { return mutex.try_lock(); }
    void leave() { mutex.unlock(); }

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

private:
    std::recursive_mutex mutex;
};

}  // namespace plat
