// An integer rectangle of the toolkit's geometry: position and size, half-open on the right and bottom.
#include "mawt/Rectangle.h"

#include <algorithm>

#include "mawt/Dimension.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Point.h"

Rectangle::Rectangle(const Point& p) : x(p.x), y(p.y), width(0), height(0) {}

Rectangle::Rectangle(const Dimension& d) : x(0), y(0), width(d.width), height(d.height) {}

Rectangle::Rectangle(const Point& p, const Dimension& d) : x(p.x), y(p.y), width(d.width), height(d.height) {}

bool Rectangle::instanceof(int classId) const
{
    return classId == OID_RECTANGLE || Object::instanceof(classId);
}

bool Rectangle::equals(const Object* other) const
{
    if (!other || !other->instanceof(OID_RECTANGLE))
        return false;
    const Rectangle* r = static_cast<const Rectangle*>(other);
    return r->x == x && r->y == y && r->width == width && r->height == height;
}

// Uses the same four fields as equals, so equal rectangles hash alike. The unsigned products wrap
// for large or negative values.
int Rectangle::hashCode() const
{
    return (int)((uint32_t)height * 47u ^ (uint32_t)width * 43u ^ (uint32_t)y * 37u ^ (uint32_t)x);
}

void Rectangle::setBounds(int nx, int ny, int w, int h)
{
    x = nx;
    y = ny;
    width = w;
    height = h;
}

void Rectangle::setLocation(const Point& p)
{
    setLocation(p.x, p.y);
}

void Rectangle::setSize(const Dimension& d)
{
    setSize(d.width, d.height);
}

// Each call allocates a separate object, so changing the result does not move the rectangle.
Point* Rectangle::getLocation() const
{
    return new Point(x, y);
}

Dimension* Rectangle::getSize() const
{
    return new Dimension(width, height);
}

// With x = 10 and width = 5, px = 14 gives dx = 4 and lies inside, while 15 gives 5 and lies
// outside. A width or height of 0 or less contains nothing.
bool Rectangle::contains(int px, int py) const
{
    int dx = (int)((uint32_t)px - (uint32_t)x), dy = (int)((uint32_t)py - (uint32_t)y);
    return dx >= 0 && dx < width && dy >= 0 && dy < height;
}

bool Rectangle::contains(const Point& p) const
{
    return contains(p.x, p.y);
}

bool Rectangle::contains(const Rectangle& r) const
{
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
}

bool Rectangle::intersects(const Rectangle& r) const
{
    return r.x + r.width > x && r.y + r.height > y && r.x < x + width && r.y < y + height;
}

// Spans from the larger left edge to the smaller right edge. Columns 0 to 10 and 20 to 25 give
// left 20, right 10 and so width -10, which isEmpty reports as empty; touching edges give 0.
Rectangle* Rectangle::intersection(const Rectangle& r) const
{
    int left = std::max(x, r.x), top = std::max(y, r.y);
    int right = std::min(x + width, r.x + r.width), bottom = std::min(y + height, r.y + r.height);
    return new Rectangle(left, top, right - left, bottom - top);
}

// An empty rectangle still counts with its position, so a 0 x 0 one at the origin stretches the
// result to the origin.
Rectangle* Rectangle::union_(const Rectangle& r) const
{
    int left = std::min(x, r.x), top = std::min(y, r.y);
    int right = std::max(x + width, r.x + r.width), bottom = std::max(y + height, r.y + r.height);
    return new Rectangle(left, top, right - left, bottom - top);
}

void Rectangle::add(int px, int py)
{
    // All edges are worked out before setBounds overwrites the fields they come from. Adding (15,
    // 5) to a 10 x 10 rectangle at the origin makes the width 15, and contains(15, 5) is still
    // false because the right edge is exclusive.
    int left = std::min(x, px), top = std::min(y, py);
    int right = std::max(x + width, px), bottom = std::max(y + height, py);
    setBounds(left, top, right - left, bottom - top);
}

void Rectangle::add(const Point& p)
{
    add(p.x, p.y);
}

void Rectangle::add(const Rectangle& r)
{
    int left = std::min(x, r.x), top = std::min(y, r.y);
    int right = std::max(x + width, r.x + r.width), bottom = std::max(y + height, r.y + r.height);
    setBounds(left, top, right - left, bottom - top);
}

// Both sides move, hence the doubled change in size: 20 x 20 at (10, 10) grown by 5 and 5 becomes
// 30 x 30 at (5, 5). Negative values shrink it, possibly below zero.
void Rectangle::grow(int h, int v)
{
    x -= h;
    y -= v;
    width += 2 * h;
    height += 2 * v;
}
