// A 3 by 3 block swept along a Bresenham line; kept beside the other pens but never selected.
#pragma once

#include "bitmapgraphics/DibThinPen.h"

class DibSquarePen : public DibThinPen {
public:
    explicit DibSquarePen(DibGraphics* graphics);
    void drawLine(int x0, int y0, int x1, int y1) override;
};
