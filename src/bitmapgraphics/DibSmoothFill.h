// Anti-aliased polygon fill: fractional coverage at both ends of every span, near-horizontal sides drawn as
// anti-aliased lines; rectangles as the solid fill.
#pragma once

#include "bitmapgraphics/DibSolidFill.h"

class DibSmoothFill : public DibSolidFill {
public:
    explicit DibSmoothFill(DibGraphics* graphics);
    void fillPolygon(const int* xs, const int* ys, int n) override;

private:
    struct Edge;
    Edge* edgeArray(int n);
    void drawFlatSide(const Edge& e, int64_t y);
    void blend(int64_t x, int64_t y, int coverage);
    void blendInverse(int64_t x, int64_t y, int coverage);
};
