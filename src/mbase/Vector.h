// Vector: growable array of object pointers; it deletes elements only when a removal is told to.
#pragma once

#include "mbase/Object.h"

class Vector : public Object {
public:
    // Empty vector; initialCapacity >= 1 reserves that many slots at once.
    explicit Vector(int initialCapacity);
    // Releases the slot array, never the elements.
    ~Vector() override;

    bool instanceof(int id) const override;

    // Grows the slot array: n < 0 grows by the factor when the elements no longer fit, n > 0 to exactly n.
    virtual void ensureCapacity(int n);
    // Removes the elements from..to (inclusive), deleting the non-null ones when deleteThem is set.
    virtual void removeRange(int from, int to, bool deleteThem);

    int size() const { return fillSize; }
    bool isEmpty() const { return fillSize < 1; }
    Object* elementAt(int idx) const;
    Object* operator[](int idx) const;
    Object* firstElement() const;
    Object* lastElement() const;
    bool contains(const Object* o) const;
    int lastIndexOf(const Object* o) const;

    // Appends o; with a free slot this is a store inline, the growth (through ensureCapacity) out of line.
    void addElement(Object* o)
    {
        if (fillSize < capacity) {
            data[fillSize++] = o;
            return;
        }
        addGrowing(o);
    }
    void insertElementAt(Object* o, int idx);
    void setElementAt(Object* o, int idx);
    // removeRange (idx, idx, deleteIt); the last element kept (not deleted) only lowers the count, which is all
    // any removeRange does for it.
    void removeElementAt(int idx, bool deleteIt)
    {
        if (!deleteIt && idx == fillSize - 1 && idx >= 0) {
            fillSize = idx;
            return;
        }
        removeRangeAt(idx, deleteIt);
    }
    bool removeElement(const Object* o, bool deleteIt);
    void removeAllElements(bool deleteThem);

    void setGrowthFactor(double factor);

    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;

protected:
    // addElement when every slot is taken: the count goes up first, then ensureCapacity (-1) grows the array.
    void addGrowing(Object* o);
    // removeElementAt checked and passed on to removeRange.
    void removeRangeAt(int idx, bool deleteIt);
    // Copies the old slots into fresh (a new array of newSize slots), nulls the rest and makes it current.
    void adoptSlots(Object** fresh, int newSize);
    // The first growth steps shared by both vectors; answers the new slot count, or 0 when nothing is to be done.
    int grownSize(int n) const;

    Object** data;
    int fillSize;
    int capacity;
    float growthFactor;
};
