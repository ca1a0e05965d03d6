// Bounded waits for what other threads bring about.
#pragma once

#include <chrono>
#include <thread>

// Polls cond until it holds or five seconds have passed; answers its last value. cond runs no more after it held,
// so a condition that acts (a repaint asked and awaited) is not asked again once it succeeded.
template <class F> bool within5s(F cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
