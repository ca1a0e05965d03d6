// A growable list of points as two parallel integer arrays in one heap block.
#pragma once

class PointList {
public:
    PointList() = default;
    ~PointList();
    PointList(const PointList&) = delete;
    PointList& operator=(const PointList&) = delete;

    // Room for n points; the old points are copied when keep is set.
    void reserve(int n, bool keep);
    // Empty, with room for 16 points.
    void reset();
    void add(int x, int y);

    int* xs = nullptr;
    int* ys = nullptr;
    int count = 0;
    int capacity = 0;
};
