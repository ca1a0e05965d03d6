// The tile memory account; lock-free, since tiles report from the painting, worker and trigger threads.
#include "mtiles/30/TileMemoryMonitor.h"

void TileMemoryMonitor::setLimit(int64_t n) {
    if (n >= 0)
        limit = n;
    recheck();
}

void TileMemoryMonitor::add(int64_t delta) {
    int64_t now = accounted.fetch_add(delta) + delta;
    if (delta <= 0 && now >= limit.load())
        return;
    overLimit = now > limit.load();
}

void TileMemoryMonitor::recheck() {
    overLimit = accounted.load() > limit.load();
}
