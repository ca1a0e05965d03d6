// A growable integer polygon with a cached bounding box and an even-odd point test.
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/Object.h"

class Polygon : public Object {
public:
    // Arrays of capacity zeroed entries when capacity >= 1, else none.
    explicit Polygon(int capacity);
    // A copy of n points.
    Polygon(const int* xs, const int* ys, int n);
    ~Polygon() override;
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;

    bool instanceof(int classId) const override;
    // Same points in the same order; capacity and bounds are ignored.
    bool equals(const Object* other) const override;

    void addPoint(int x, int y);
    // With n >= 1: n zeroed entries, no points.
    void reset(int n);
    // Grows to n entries keeping the points.
    void ensureCapacity(int n);
    // The bounding box, computed when needed (a reference into the polygon).
    const Rectangle& getBounds();
    // Even-odd rule; reads the box that getBounds computed.
    bool contains(int x, int y) const;

    int* xpoints = nullptr;
    int* ypoints = nullptr;
    int npoints = 0;
    int capacity = 0;
    Rectangle bounds;

private:
    void resizeArrays(int n);
};
