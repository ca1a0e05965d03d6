// Outcome of every timed wait of the platform layer; time-outs are in milliseconds (negative = forever, 0 = test).
#pragma once

namespace plat {

enum class WaitResult { Signaled, TimedOut, Failed };

}  // namespace plat
