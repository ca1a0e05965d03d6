// Plain values of the drawing layer: colour words, rectangles, points and the numbers of pen styles and modes.
#pragma once

#include <cstdint>

namespace plat {

// A colour as the drawing calls take and return it: 0x00BBGGRR.
typedef uint32_t ColorRef;

// GetPixel's answer for a point outside the bitmap or the clip.
const ColorRef kInvalidColor = 0xFFFFFFFFu;

inline ColorRef makeColorRef(int red, int green, int blue)
{
    return (ColorRef)((red & 255) | (green & 255) << 8 | (blue & 255) << 16);
}
inline int colorRefRed(ColorRef c) { return c & 255; }
inline int colorRefGreen(ColorRef c) { return c >> 8 & 255; }
inline int colorRefBlue(ColorRef c) { return c >> 16 & 255; }

// v held inside the int range.
inline int saturateToInt(int64_t v)
{
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int)v;
}

// A rectangle with exclusive right and bottom edges.
struct GdiRect {
    int left;
    int top;
    int right;
    int bottom;

    bool isEmpty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // The common part; empty (all zero) when they do not overlap.
    GdiRect intersect(const GdiRect& o) const
    {
        GdiRect r = {left > o.left ? left : o.left, top > o.top ? top : o.top,
                     right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
        if (r.isEmpty())
            return GdiRect{0, 0, 0, 0};
        return r;
    }
    // Moved by (dx, dy); edges that would pass the int range stop at its ends.
    GdiRect offset(int dx, int dy) const
    {
        return GdiRect{saturateToInt((int64_t)left + dx), saturateToInt((int64_t)top + dy),
                       saturateToInt((int64_t)right + dx), saturateToInt((int64_t)bottom + dy)};
    }
    bool operator==(const GdiRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct GdiPoint {
    int x;
    int y;
};

struct GdiSize {
    int cx;
    int cy;
};

// Pen styles.
enum PenStyle { PEN_SOLID = 0, PEN_DASH = 1, PEN_NULL = 5 };

// Background modes.
enum BkMode { BK_TRANSPARENT = 1, BK_OPAQUE = 2 };

// What a clip query or clip selection reports.
enum RegionKind { REGION_ERROR = 0, REGION_NULL = 1, REGION_SIMPLE = 2, REGION_COMPLEX = 3 };

} // namespace plat
