// Base of the fills that paint rectangles and polygons of one colour straight into a DibGraphics' image.
#pragma once

#include <cstdint>

class Color;
class DibGraphics;

class DibFill {
public:
    DibFill(int kind, DibGraphics* graphics) : kind(kind), graphics(graphics) {}
    virtual ~DibFill() = default;
    DibFill(const DibFill&) = delete;
    DibFill& operator=(const DibFill&) = delete;

    // The fill of the wanted kind (3 anti-aliased, else 2) in colour: current when it has that kind, else a new
    // one (current is deleted). The fourth argument is not used.
    static DibFill* obtain(DibGraphics* g, DibFill* current, const Color* colour, int ignored, bool antiAlias);

    virtual int setGraphics(DibGraphics* g);
    // User coordinates; the fill translates and clips.
    virtual void fillPolygon(const int* xs, const int* ys, int n) = 0;
    virtual void fillRect(int x, int y, int w, int h) = 0;

    int kind;
    DibGraphics* graphics;

protected:
    // A polygon side in device pixels, upper end first.
    struct Side {
        int64_t x;
        int64_t xEnd;
        int64_t top;
        int64_t bottom;
    };

    // The sides of a closed polygon from its last point to its first, the first point being the starting previous
    // point; keeps the extent of the sides it hands out for the quick rejection.
    class SideWalk {
    public:
        SideWalk(const DibGraphics* g, const int* xs, const int* ys, int n);
        // The next side that reaches the clip's rows, translated and cut at the clip's top; false at the end.
        bool next(Side& side);
        // The rows to draw; false when nothing can be drawn.
        bool rows(int64_t& firstRow, int64_t& lastRow) const;

    private:
        const DibGraphics* g;
        const int* xs;
        const int* ys;
        int i;
        int64_t prevX;
        int64_t prevY;
        int64_t minTop = INT64_MAX;
        int64_t maxBottom = INT64_MIN;
        int64_t minX = INT64_MAX;
        int64_t maxX = INT64_MIN;
    };
};
