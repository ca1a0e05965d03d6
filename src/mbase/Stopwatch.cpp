// Elapsed milliseconds on the runtime clock.
#include "mbase/Stopwatch.h"

#include <algorithm>
#include <climits>

#include "mbase/System.h"

Stopwatch::Stopwatch() : startTime(System::currentTimeMillis()) {}

int64_t Stopwatch::start() {
    startTime = System::currentTimeMillis();
    return startTime;
}

int Stopwatch::elapsed() const {
    if (startTime == 0) return 0;
    // Cut to 32 bits, a watch running for more than 24.8 days would read negative and a "more than" check would
    // not pass for as long again.
    const int64_t passed = System::currentTimeMillis() - startTime;
    return static_cast<int>(std::clamp<int64_t>(passed, INT_MIN, INT_MAX));
}
