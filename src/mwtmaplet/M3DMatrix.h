// An n x n matrix of doubles for the 3D control's vertex transformations, kept as n rows.
#pragma once

class M3DMatrix {
public:
    explicit M3DMatrix(int n);
    virtual ~M3DMatrix();
    // All elements 0.
    virtual void clear();
    virtual int size() const { return n; }
    // Out-of-range places read as 0 and are not written.
    virtual double get(int row, int col) const;
    virtual void set(double value, int row, int col);

    M3DMatrix(const M3DMatrix&) = delete;
    M3DMatrix& operator=(const M3DMatrix&) = delete;

private:
    int n;
    double** rows;
};
