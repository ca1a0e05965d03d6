// The 3D control's vector.
#include "mwtmaplet/M3DVector.h"

// Keeps n doubles in one zero-filled heap array, of one element when n is not positive; a vector
// of four or more gets 1 at index 3.
M3DVector::M3DVector(int count) : n(count > 0 ? count : 0), values(new double[count > 0 ? count : 1]())
{
    set(1.0, 3);
}

M3DVector::~M3DVector() { delete[] values; }

void M3DVector::set(double value, int index)
{
    if (index >= 0 && index < n)
        values[index] = value;
}

double M3DVector::get(int index) const { return index >= 0 && index < n ? values[index] : 0.0; }

void M3DVector::clear()
{
    for (int i = 0; i < n; i++)
        values[i] = 0.0;
}
