// The memory account of the tiles a component shows: bytes of tile data and decoded images against a limit.
#pragma once

#include <atomic>
#include <cstdint>

class TileMemoryMonitor {
public:
    TileMemoryMonitor() = default;
    TileMemoryMonitor(const TileMemoryMonitor&) = delete;
    TileMemoryMonitor& operator=(const TileMemoryMonitor&) = delete;

    // n >= 0 becomes the limit; then the flag follows the account.
    void setLimit(int64_t n);
    // Tiles on several threads report here; a release that leaves the account at or above the limit keeps the
    // flag as it is.
    void add(int64_t delta);
    void recheck();

    int64_t getAccounted() const { return accounted.load(); }
    int64_t getLimit() const { return limit.load(); }
    // Set while the account is above the limit: the owner trims its caches.
    bool isOverLimit() const { return overLimit.load(); }

private:
    std::atomic<int64_t> accounted{0};
    std::atomic<int64_t> limit{4194304};
    std::atomic<bool> overLimit{false};
};
