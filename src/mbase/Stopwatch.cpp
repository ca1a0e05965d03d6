// Elapsed milliseconds on the runtime clock.
#include "mbase/Stopwatch.h"

#include "mbase/System.h"

Stopwatch::Stopwatch() : startTime(System::currentTimeMillis()) {}

int64_t Stopwatch::start() {
    startTime = System::currentTimeMillis();
    return startTime;
}

int Stopwatch::elapsed() const {
    if (startTime == 0) return 0;
    return static_cast<int>(static_cast<uint32_t>(System::currentTimeMillis()) - static_cast<uint32_t>(startTime));
}
