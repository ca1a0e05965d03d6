// Whole-pixel fills: even-odd scan-line polygons with their boundary pixels, and rectangles.
#pragma once

#include <cstdint>

#include "bitmapgraphics/DibFill.h"
#include "bitmapgraphics/PixelOps.h"
#include "mawt/Color.h"

class DibSolidFill : public DibFill {
public:
    explicit DibSolidFill(DibGraphics* graphics);
    ~DibSolidFill() override;

    void fillPolygon(const int* xs, const int* ys, int n) override;
    void fillRect(int x, int y, int w, int h) override;
    // Converts the colour as the pens do; answers the converted value.
    virtual uint32_t setColor(const Color* c);

    uint32_t pixel32 = 0;
    uint16_t pixel16 = 0;
    int edgeCapacity = 0;
    void* edges = nullptr;
    Color colour;

protected:
    DibSolidFill(int kind, DibGraphics* graphics);
    uint32_t pixelValue() const;
    // n with a repeated closing point dropped.
    static int effectiveCount(const int* xs, const int* ys, int n);

private:
    struct Edge;
    Edge* edgeArray(int n);
    // Fills the four corners when they make a box along the axes (the same pixels as the scan); false otherwise.
    bool fillUpright(const int* xs, const int* ys);
    // Fills the n corners when they all lie on one row (the same pixels as the scan); false otherwise.
    bool fillOneRow(const int* xs, const int* ys, int n);
    // The box from (left, top) to (right, bottom), all inclusive, in user coordinates, cut to the clip.
    void fillBox(int64_t left, int64_t top, int64_t right, int64_t bottom);
    // True when the closed polygon goes once around a convex outline (sides of no length and straight runs
    // allowed): then every row the scan fills is one run, from the leftmost to the rightmost pixel of its sides.
    static bool isConvex(const int* xs, const int* ys, int n);
    // The rows firstRow..lastRow of a convex polygon's sides (in any order): one run per row, found without
    // keeping the sides in order.
    template <typename Pixel>
    void scanConvex(Edge* edges, int kept, int64_t firstRow, int64_t lastRow, Pixel v);
    // The rows firstRow..lastRow of the sides in order (sorted by top), in pixels of one width.
    template <typename Pixel>
    void scan(Edge** order, int kept, int64_t firstRow, int64_t lastRow, Pixel v);
    static void fillPixels(uint32_t* p, int n, uint32_t v) { PixelOps::fill32(p, n, v); }
    static void fillPixels(uint16_t* p, int n, uint16_t v) { PixelOps::fill16(p, n, v); }
};
