// Base of the fills that paint rectangles and polygons of one colour straight into a DibGraphics' image.
#include "bitmapgraphics/DibFill.h"

#include "bitmapgraphics/DibSmoothFill.h"

DibFill* DibFill::obtain(DibGraphics* g, DibFill* current, const Color* colour, int ignored, bool antiAlias)
{
    (void)ignored;
    int wanted = antiAlias ? 3 : 2;
    DibSolidFill* fill;
    if (current && current->kind == wanted) {
        fill = static_cast<DibSolidFill*>(current);
    } else {
        delete current;
        fill = antiAlias ? new DibSmoothFill(g) : new DibSolidFill(g);
    }
    fill->setColor(colour);
    return fill;
}

int DibFill::setGraphics(DibGraphics* g)
{
    graphics = g;
    return 1;
}
