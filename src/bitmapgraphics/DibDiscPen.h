// Pen of widths 2 to 64: a pixel disc swept along each segment, collected as one span per row and painted once.
#pragma once

#include <cstdint>

#include "bitmapgraphics/DibPen.h"

class DibDiscPen : public DibPen {
public:
    DibDiscPen(DibGraphics* graphics, int width);
    ~DibDiscPen() override;

    // Rebuilds the disc outline.
    void setWidth(int w) override;
    void drawLine(int x0, int y0, int x1, int y1) override;
    void drawPolyline(const int* xs, const int* ys, int n) override;

    int firstRow = 1;
    int lastRow = -1;
    int radius = 0;
    int halfCount = 0;
    int quarter = 0;
    int* outlineXs = nullptr;
    int* outlineYs = nullptr;
    int capRun = 0;
    int outlineCapacity = 0;
    // Pairs (min, max) per image row, in the graphics' scratch buffer.
    int32_t* spans = nullptr;
    int spanRows = 0;

private:
    void begin();
    void segment(int64_t x, int64_t y, int64_t x1, int64_t y1, bool first, int& state);
    void add(int64_t row, int64_t x);
    void addOutline(int start, int count, int dir, int64_t x, int64_t y);
    void flush();

    // Which use of the scratch buffer, and by which graphics, this pen's table came from.
    uint32_t scratchUse = 0;
    const DibGraphics* scratchOwner = nullptr;
};
