// An integer point of the toolkit's geometry.
#pragma once

#include "mbase/Object.h"

class Point : public Object {
public:
    Point(int x, int y) : x(x), y(y) {}
    Point(const Point& other) = default;
    Point& operator=(const Point& other) = default;

    bool instanceof(int classId) const override;
    bool equals(const Object* other) const override;
    // y * 31 XOR x.
    int hashCode() const override;

    // The copy is a new heap object that the caller must delete.
    Point* clone() const { return new Point(*this); }
    void setLocation(int nx, int ny) { x = nx; y = ny; }
    void setLocation(const Point& p) { x = p.x; y = p.y; }
    void move(int nx, int ny) { setLocation(nx, ny); }
    void translate(int dx, int dy) { x += dx; y += dy; }

    // Both coordinates feed equals and hashCode, so changing a point while it serves as a hash key
    // leaves it filed under its old hash.
    int x;
    int y;
};
