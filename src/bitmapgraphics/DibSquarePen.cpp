// A 3 by 3 block swept along a Bresenham line; kept beside the other pens but never selected.
#include "bitmapgraphics/DibSquarePen.h"

#include <cstdlib>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

// Stamps a 3 by 3 block at each Bresenham step. Lines with an end less than one pixel inside the
// clip go to the platform through translateInside; the others are written straight to the image
// with no further clip test, which the margin of 1 allows.
DibSquarePen::DibSquarePen(DibGraphics* graphics) : DibThinPen(DibGraphics::KIND_SQUARE, graphics, 3) {}

void DibSquarePen::drawLine(int x0, int y0, int x1, int y1)
{
    int p[4];
    if (!translateInside(x0, y0, x1, y1, 1, p))
        return;
    DibImage* image = graphics->image;
    int bpp = image->bytesPerPixel();
    int dx = std::abs(p[2] - p[0]), dy = std::abs(p[3] - p[1]);
    int sx = p[2] - p[0] >= 0 ? 1 : -1, sy = p[3] - p[1] >= 0 ? 1 : -1;
    bool xMajor = dx >= dy;
    int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int x = p[0], y = p[1];
    int err = major >> 1;
    uint32_t v = pixelValue();
    // Runs major times, so no block is centred on the end point and a line of no length draws
    // nothing.
    for (int i = 0; i < major; i++) {
        for (int r = -1; r <= 1; r++)
            PixelOps::fillRun(image->pixels + (intptr_t)(y + r) * image->stride, x - 1, 3, bpp, v);
        err += minor;
        if (err >= major) {
            err -= major;
            if (xMajor)
                y += sy;
            else
                x += sx;
        }
        if (xMajor)
            x += sx;
        else
            y += sy;
    }
}
