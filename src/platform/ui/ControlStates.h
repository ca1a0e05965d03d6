// The state of each window of one system control class, made on first use and dropped with the window.
#pragma once

#include <mutex>
#include <unordered_map>

#include "platform/ui/WindowSystem.h"

namespace plat {
namespace win {

// Controls are made on the thread that makes their window: the table changes under its lock. Its entries stay where
// they are while others come and go, so a control keeps its state's reference for the whole of a message.
template <class State> class ControlStates {
public:
    State& of(WindowHandle window)
    {
        std::lock_guard<std::mutex> held(lock_);
        return states_[window];
    }
    void erase(WindowHandle window)
    {
        std::lock_guard<std::mutex> held(lock_);
        states_.erase(window);
    }
    void clear()
    {
        std::lock_guard<std::mutex> held(lock_);
        states_.clear();
    }

private:
    std::mutex lock_;
    std::unordered_map<WindowHandle, State> states_;
};

} // namespace win
} // namespace plat
