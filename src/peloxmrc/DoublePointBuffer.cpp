// Parallel x and y double arrays beside the engine's int point buffer, for shapes turned in doubles.
#include "peloxmrc/DoublePointBuffer.h"

DoublePointBuffer::~DoublePointBuffer()
{
    delete[] x;
    delete[] y;
}

void DoublePointBuffer::ensureCapacity(int n, bool keepLarger)
{
    if (n == capacity || (n < capacity && keepLarger))
        return;
    if (n < 0)
        n = 0;
    delete[] x;
    delete[] y;
    x = n > 0 ? new double[n]() : nullptr;
    y = n > 0 ? new double[n]() : nullptr;
    capacity = n;
    if (count > n)
        count = n;
}
