// The compact rectangle of skin-driven widgets: four signed 16-bit values.
#pragma once

#include <cstdint>

class Rectangle;

struct ShortRect {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;

    void clear() { x = y = width = height = 0; }
    // Values beyond 16 bits wrap.
    void set(int nx, int ny, int w, int h)
    {
        x = (int16_t)nx;
        y = (int16_t)ny;
        width = (int16_t)w;
        height = (int16_t)h;
    }
    // Nothing happens for null.
    void set(const ShortRect* r)
    {
        if (r)
            *this = *r;
    }
    void setRect(const Rectangle* r);
    // Half-open, as Rectangle.
    bool contains(int px, int py) const
    {
        int dx = px - x, dy = py - y;
        return dx >= 0 && dx < width && dy >= 0 && dy < height;
    }
    bool intersects(const ShortRect& r) const
    {
        return r.x + r.width > x && r.y + r.height > y && r.x < x + width && r.y < y + height;
    }
    bool contains(const ShortRect& r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
};
