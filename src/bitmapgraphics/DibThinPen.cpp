// One-pixel pen: a Bresenham line inside the clip, the platform line for anything leaving it.
#include "bitmapgraphics/DibThinPen.h"

#include <cstdlib>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"

// Writes one-pixel lines directly into the image when both ends are inside the clip, and otherwise
// passes them to the platform. translateInside makes that choice and issues the platform call
// itself, so a caller must stop when it answers false; drawLine then steps a byte pointer from
// pixel to pixel.
DibThinPen::DibThinPen(DibGraphics* graphics) : DibPen(DibGraphics::KIND_THIN, graphics, 1) {}

DibThinPen::DibThinPen(int kind, DibGraphics* graphics, int width) : DibPen(kind, graphics, width) {}

bool DibThinPen::translateInside(int x0, int y0, int x1, int y1, int margin, int out[4])
{
    DibGraphics* g = graphics;
    // 64-bit so that huge user coordinates cannot wrap into the clip.
    int64_t p[4] = {(int64_t)x0 + g->tx, (int64_t)y0 + g->ty, (int64_t)x1 + g->tx, (int64_t)y1 + g->ty};
    // Testing the ends is enough: the clip is a rectangle, so a line between two points inside it
    // stays inside.
    for (int i = 0; i < 4; i += 2) {
        if (p[i] - margin < g->clipLeft || p[i] + margin >= g->clipRight || p[i + 1] - margin < g->clipTop ||
            p[i + 1] + margin >= g->clipBottom) {
            g->GdiGraphics::drawLine(x0, y0, x1, y1);
            return false;
        }
    }
    for (int i = 0; i < 4; i++)
        out[i] = (int)p[i];
    return true;
}

void DibThinPen::drawLine(int x0, int y0, int x1, int y1)
{
    int p[4];
    if (!translateInside(x0, y0, x1, y1, 0, p))
        return;
    DibImage* image = graphics->image;
    int bpp = image->bytesPerPixel();
    int stride = image->stride;
    int dx = std::abs(p[2] - p[0]), dy = std::abs(p[3] - p[1]);
    int sx = p[2] - p[0] >= 0 ? bpp : -bpp;
    int sy = p[3] - p[1] >= 0 ? stride : -stride;
    int major = dx, minor = dy, majorStep = sx, minorStep = sy;
    if (dx < dy) {
        major = dy;
        minor = dx;
        majorStep = sy;
        minorStep = sx;
    }
    uint8_t* q = image->pixels + (intptr_t)p[1] * stride + (intptr_t)p[0] * bpp;
    // For 4 across and 2 down, err starts at 2 and the row changes after the first and third
    // pixels: (0,0), (1,1), (2,1), (3,2). The end (4,2) is not drawn.
    int err = major >> 1;
    for (int i = 0; i < major; i++) {
        if (bpp == 4)
            *reinterpret_cast<uint32_t*>(q) = pixel32;
        else
            *reinterpret_cast<uint16_t*>(q) = pixel16;
        err += minor;
        if (err >= major) {
            q += minorStep;
            err -= major;
        }
        q += majorStep;
    }
}
