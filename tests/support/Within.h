// Bounded waits for what other threads bring about.
#pragma once

#include <chrono>
#include <thread>

// Polls cond until it holds or five seconds have passed; answers its last value.
template <class F> bool within5s(F cond)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!cond() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return cond();
}
