// A combined turn and scale of point shapes, in 16.16 fixed point with 32-bit products or in doubles, and the
// copy and move operations over whole point buffers.
#pragma once

class DoublePointBuffer;
class PointBuffer;

// The coefficients keep 15 significant bits whatever the scale: n (shift) fractional bits, 16 to 30 for scales
// up to 1, fewer for larger ones. A positive angle turns clockwise on a screen whose y grows downwards.
class FixedRotation {
public:
    // scale times the turn by theta radians. A scale that is not finite counts as 0 (every point to the origin);
    // a negative scale is normalised by its size, its sign staying in the coefficients.
    FixedRotation(double scale, double theta);

    // (x, y) in 16.16 turned and scaled in place: x' = (x cosY - y sinX) / 2^n, y' = (x sinY + y cosX) / 2^n,
    // rounded once to the nearest whole unit and held in the int range. Only 32-bit products are taken.
    void rotate(int& x, int& y) const;
    void rotate(double& x, double& y) const;
    void rotateAll(PointBuffer& points) const;
    void rotateAll(DoublePointBuffer& points) const;

    // Every point moved by (dx, dy); int sums are held in the int range.
    static void translateAll(PointBuffer& points, int dx, int dy);
    static void translateAll(DoublePointBuffer& points, double dx, double dy);
    // The target sized for the source's count (contents not kept), then the points and the count copied;
    // doubles become ints by truncation, held in the int range.
    static void copy(PointBuffer& target, const PointBuffer& source);
    static void copy(PointBuffer& target, const DoublePointBuffer& source);
    static void copy(DoublePointBuffer& target, const DoublePointBuffer& source);

    int shift = 16;
    int scaleX = 0;
    int scaleY = 0;
    int sinX = 0;
    int cosX = 0;
    int sinY = 0;
    int cosY = 0;
    double sinScale = 0.0;
    double cosScale = 0.0;
};
