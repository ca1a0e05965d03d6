// An integer rectangle of the toolkit's geometry: position and size, half-open on the right and bottom.
#pragma once

#include "mbase/Object.h"

class Dimension;
class Point;

class Rectangle : public Object {
public:
    Rectangle() : x(0), y(0), width(0), height(0) {}
    Rectangle(const Rectangle& other) = default;
    Rectangle(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
    Rectangle(int width, int height) : x(0), y(0), width(width), height(height) {}
    explicit Rectangle(const Point& p);
    explicit Rectangle(const Dimension& d);
    Rectangle(const Point& p, const Dimension& d);
    Rectangle& operator=(const Rectangle& other) = default;

    bool instanceof(int classId) const override;
    bool equals(const Object* other) const override;
    // height * 47 XOR width * 43 XOR y * 37 XOR x.
    int hashCode() const override;

    void setBounds(int nx, int ny, int w, int h);
    void reshape(int nx, int ny, int w, int h) { setBounds(nx, ny, w, h); }
    void setBounds(const Rectangle& r) { setBounds(r.x, r.y, r.width, r.height); }
    void getBounds(Rectangle& out) const { out.setBounds(*this); }
    void setLocation(int nx, int ny) { x = nx; y = ny; }
    void setLocation(const Point& p);
    void setSize(int w, int h) { width = w; height = h; }
    void setSize(const Dimension& d);
    void translate(int dx, int dy) { x += dx; y += dy; }
    // New objects that the caller deletes.
    Point* getLocation() const;
    Dimension* getSize() const;

    // The point lies in [x, x + width) x [y, y + height), by signed differences.
    bool contains(int px, int py) const;
    bool inside(int px, int py) const { return contains(px, py); }
    bool contains(const Point& p) const;
    // r lies within; edges may touch.
    bool contains(const Rectangle& r) const;
    // The rectangles share pixels; touching ones do not intersect.
    bool intersects(const Rectangle& r) const;
    // New rectangles that the caller deletes; the intersection's size is negative when they do not overlap.
    Rectangle* intersection(const Rectangle& r) const;
    // "union" is a keyword here.
    Rectangle* union_(const Rectangle& r) const;
    // Grows so that the point becomes the right or bottom edge when it lies beyond.
    void add(int px, int py);
    void add(const Point& p);
    void add(const Rectangle& r);
    void grow(int h, int v);
    bool isEmpty() const { return width < 1 || height < 1; }

    int x;
    int y;
    int width;
    int height;
};
