// The component runtime's start-up and end.
#include "platform/os/ComRuntime.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<int> open{0};
}

bool initializeCom()
{
    open.fetch_add(1);
    return true;
}

void uninitializeCom()
{
    int now = open.load();
    while (now > 0 && !open.compare_exchange_weak(now, now - 1)) {
    }
}

int comInitializations() { return open.load(); }

}  // namespace plat
