// The widest pen: the outline polygon of the stroke with mitred joins, filled by the graphics' polygon fill.
#pragma once

#include "bitmapgraphics/DibThinPen.h"
#include "bitmapgraphics/PointList.h"

class DibOutlinePen : public DibThinPen {
public:
    DibOutlinePen(DibGraphics* graphics, int width);
    void drawLine(int x0, int y0, int x1, int y1) override;
    void drawPolyline(const int* xs, const int* ys, int n) override;

    PointList points;

private:
    void fillOutline();
};
