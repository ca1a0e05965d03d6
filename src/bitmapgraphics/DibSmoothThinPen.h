// Anti-aliased one-pixel pen: two pixels per step across the line, their coverages summing to its cross-section.
#pragma once

#include "bitmapgraphics/DibThinPen.h"

class DibSmoothThinPen : public DibThinPen {
public:
    explicit DibSmoothThinPen(DibGraphics* graphics);
    void drawLine(int x0, int y0, int x1, int y1) override;
};
