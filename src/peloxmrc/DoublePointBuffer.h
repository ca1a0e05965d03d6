// Parallel x and y double arrays beside the engine's int point buffer, for shapes turned in doubles.
#pragma once

class DoublePointBuffer {
public:
    DoublePointBuffer() = default;
    virtual ~DoublePointBuffer();

    // Nothing when n equals the capacity, or when n is smaller and keepLarger is set; otherwise both arrays are
    // replaced by new ones of n entries (contents not kept) and the capacity becomes n.
    virtual void ensureCapacity(int n, bool keepLarger);

    double* x = nullptr;
    double* y = nullptr;
    int count = 0;
    int capacity = 0;

    DoublePointBuffer(const DoublePointBuffer&) = delete;
    DoublePointBuffer& operator=(const DoublePointBuffer&) = delete;
};
