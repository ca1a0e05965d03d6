// A vector of n doubles for the 3D control's vertex transformations; element 3 (w of x, y, z, w) starts at 1.
#pragma once

class M3DVector {
public:
    explicit M3DVector(int n);
    virtual ~M3DVector();
    // Out-of-range indices are ignored (set) or read as 0 (get).
    virtual void set(double value, int index);
    virtual double get(int index) const;
    virtual int size() const { return n; }
    // All elements 0.
    virtual void clear();

    M3DVector(const M3DVector&) = delete;
    M3DVector& operator=(const M3DVector&) = delete;

private:
    int n;
    double* values;
};
