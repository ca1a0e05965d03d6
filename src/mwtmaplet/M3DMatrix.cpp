// The 3D control's matrix.
#include "mwtmaplet/M3DMatrix.h"

// Holds a square matrix as separately allocated, zeroed rows; a count of 0 or less makes an empty
// one, where reads give 0.0 and writes do nothing, as for an index out of range.
M3DMatrix::M3DMatrix(int count) : n(count > 0 ? count : 0), rows(new double*[count > 0 ? count : 1]())
{
    for (int r = 0; r < n; r++)
        rows[r] = new double[n]();
}

M3DMatrix::~M3DMatrix()
{
    for (int r = 0; r < n; r++)
        delete[] rows[r];
    delete[] rows;
}

void M3DMatrix::clear()
{
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            rows[r][c] = 0.0;
}

double M3DMatrix::get(int row, int col) const
{
    return row >= 0 && row < n && col >= 0 && col < n ? rows[row][col] : 0.0;
}

void M3DMatrix::set(double value, int row, int col)
{
    if (row >= 0 && row < n && col >= 0 && col < n)
        rows[row][col] = value;
}
