// One-pixel pen: a Bresenham line inside the clip, the platform line for anything leaving it.
#pragma once

#include "bitmapgraphics/DibPen.h"

class DibThinPen : public DibPen {
public:
    explicit DibThinPen(DibGraphics* graphics);
    void drawLine(int x0, int y0, int x1, int y1) override;

protected:
    DibThinPen(int kind, DibGraphics* graphics, int width);
    // True when both translated ends lie at least margin pixels inside the clip; the translated ends go to the
    // outputs. Otherwise the platform draws the line.
    bool translateInside(int x0, int y0, int x1, int y1, int margin, int out[4]);
};
