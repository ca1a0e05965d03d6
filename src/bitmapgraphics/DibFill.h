// Base of the fills that paint rectangles and polygons of one colour straight into a DibGraphics' image.
#pragma once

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
};
