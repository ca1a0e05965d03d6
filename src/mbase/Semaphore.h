// A counting semaphore with timed waits; its count never passes 0x40000000.
#pragma once

namespace plat {
class Semaphore;
}

class Semaphore {
public:
    static constexpr int kMaximumCount = 0x40000000;

    explicit Semaphore(int initialCount);
    ~Semaphore();

    // Negative time-out waits without limit, 0 only tests; true when a count was taken.
    bool wait(int timeoutMs);
    // Adds count; 0, a negative count or one that would pass the maximum changes nothing and answers false.
    bool release(int count);

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

private:
    plat::Semaphore* cell;
};
