// The byte counters a transport adds to for its session: bytes received from and sent to the service.
#pragma once

#include <atomic>
#include <cstdint>

// Each counter has one writer (the session's reading or writing thread) and may be read by any thread.
class TransportCounters {
public:
    void addReceived(int n) { received.store(received.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
    void addSent(int n) { sent.store(sent.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
    int64_t getReceived() const { return received.load(std::memory_order_relaxed); }
    int64_t getSent() const { return sent.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> sent{0};
};
