// A growable pair of coordinate arrays (x values, then y values) in one block, filled by the geometry decoders.
#pragma once

class PointBuffer {
public:
    PointBuffer() = default;
    virtual ~PointBuffer();

    // Nothing when the capacity is at least n; else a new block for n points, with the old points copied
    // when keep is set, and the capacity n.
    virtual void ensureCapacity(int n, bool keep);

    int* x = nullptr;
    int* y = nullptr;
    int count = 0;
    int capacity = 0;

    PointBuffer(const PointBuffer&) = delete;
    PointBuffer& operator=(const PointBuffer&) = delete;
};
