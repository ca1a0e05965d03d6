// Vector: growable array of object pointers; it deletes elements only when a removal is told to.
#include "mbase/Vector.h"

#include "mbase/Assert.h"
#include "mbase/ClassIds.h"

#include <cstring>

Vector::Vector(int initialCapacity) : data(nullptr), fillSize(0), capacity(0), growthFactor(1.3f)
{
    if (initialCapacity >= 1)
        Vector::ensureCapacity(initialCapacity);
}

Vector::~Vector()
{
    delete[] data;
    data = nullptr;
}

bool Vector::instanceof(int id) const
{
    return id == OID_VECTOR || Object::instanceof(id);
}

int Vector::grownSize(int n) const
{
    if (n < 0 && fillSize <= capacity)
        return 0;
    if (n > 0 && n < capacity)
        return 0;
    int newSize = n;
    if (newSize < 0) {
        // Single-precision product, truncated: 101 elements give 131 slots.
        int scaled = static_cast<int>(static_cast<float>(fillSize) * growthFactor);
        newSize = fillSize + 10 > scaled ? fillSize + 10 : scaled;
    }
    MASSERT(newSize>=fillSize);
    return newSize;
}

void Vector::adoptSlots(Object** fresh, int newSize)
{
    // Slots the old array never had start out null; the old ones are copied over.
    for (int i = capacity; i < newSize; i++)
        fresh[i] = nullptr;
    if (capacity > 0)
        std::memcpy(fresh, data, sizeof(Object*) * static_cast<size_t>(capacity));
    data = fresh;
    capacity = newSize;
}

void Vector::ensureCapacity(int n)
{
    int newSize = grownSize(n);
    if (newSize == 0)
        return;
    Object** old = data;
    adoptSlots(new Object*[newSize], newSize);
    delete[] old;
}

void Vector::removeRange(int from, int to, bool deleteThem)
{
    if (from > to)
        return;
    MASSERT(from>=0 && to < fillSize);
    if (deleteThem) {
        for (int i = from; i <= to; i++)
            delete data[i];
    }
    int removed = to - from + 1;
    int tail = fillSize - to - 1;
    if (tail > 0)
        std::memmove(data + from, data + to + 1, sizeof(Object*) * static_cast<size_t>(tail));
    // The vacated slots at the end keep their old contents.
    fillSize -= removed;
}

Object* Vector::elementAt(int idx) const
{
    MASSERT(idx>=0 && idx < fillSize);
    return data[idx];
}

Object* Vector::operator[](int idx) const
{
    MASSERT(idx>=0 && idx < fillSize);
    return data[idx];
}

Object* Vector::firstElement() const
{
    return fillSize > 0 ? data[0] : nullptr;
}

Object* Vector::lastElement() const
{
    return fillSize > 0 ? data[fillSize - 1] : nullptr;
}

bool Vector::contains(const Object* o) const
{
    return lastIndexOf(o) >= 0;
}

int Vector::lastIndexOf(const Object* o) const
{
    for (int i = fillSize - 1; i >= 0; i--) {
        if (data[i] == o)
            return i;
    }
    return -1;
}

void Vector::addGrowing(Object* o)
{
    // The count goes up first, so the growth is computed from the new element count.
    fillSize++;
    ensureCapacity(-1);
    data[fillSize - 1] = o;
}

void Vector::insertElementAt(Object* o, int idx)
{
    MASSERT(idx>=0 && idx <= fillSize);
    fillSize++;
    ensureCapacity(-1);
    int moved = fillSize - 1 - idx;
    if (moved > 0)
        std::memmove(data + idx + 1, data + idx, sizeof(Object*) * static_cast<size_t>(moved));
    data[idx] = o;
}

void Vector::setElementAt(Object* o, int idx)
{
    MASSERT(idx>=0);
    if (idx >= fillSize) {
        int oldSize = fillSize;
        fillSize = idx + 1;
        ensureCapacity(-1);
        // Slots vacated by earlier removals still hold the removed (perhaps deleted) elements.
        for (int i = oldSize; i < idx; i++)
            data[i] = nullptr;
    }
    data[idx] = o;
}

void Vector::removeRangeAt(int idx, bool deleteIt)
{
    MASSERT(idx>=0 && idx < fillSize);
    removeRange(idx, idx, deleteIt);
}

bool Vector::removeElement(const Object* o, bool deleteIt)
{
    int idx = lastIndexOf(o);
    if (idx < 0)
        return false;
    removeRange(idx, idx, deleteIt);
    return true;
}

void Vector::removeAllElements(bool deleteThem)
{
    if (fillSize > 0)
        removeRange(0, fillSize - 1, deleteThem);
}

void Vector::setGrowthFactor(double factor)
{
    growthFactor = static_cast<float>(factor);
}
