// Base of the pens that draw solid lines of one colour and width straight into a DibGraphics' image.
#include "bitmapgraphics/DibPen.h"

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"

// Keeps a pen's target, width and colour, and breaks polylines into drawLine calls that each
// derived pen carries out.
DibPen::DibPen(int kind, DibGraphics* graphics, int width) : kind(kind), graphics(graphics), width(width) {}

int DibPen::setGraphics(DibGraphics* g)
{
    // The converted pixel values stay as they were, so a target with another pixel format needs
    // setColor again.
    graphics = g;
    return 1;
}

void DibPen::setWidth(int w)
{
    width = w;
}

uint32_t DibPen::setColor(const Color* c)
{
    colour.value = c->value;
    // Without an image the colour is still stored, but nothing is converted and the answer is 0.
    const DibImage* image = graphics ? graphics->image : nullptr;
    return image ? image->toNativePixel(*c, pixel16, pixel32) : 0;
}

void DibPen::drawPolyline(const int* xs, const int* ys, int n)
{
    for (int i = 0; i + 1 < n; i++)
        drawLine(xs[i], ys[i], xs[i + 1], ys[i + 1]);
}

void DibPen::drawPolylines(const int* runs, size_t size)
{
    Graphics::forEachPolyline(runs, size, [this](const int* xs, const int* ys, int n) { drawPolyline(xs, ys, n); });
}

uint32_t DibPen::pixelValue() const
{
    // Needs a graphics with an image, as neither pointer is tested here.
    return graphics->image->bytesPerPixel() == 4 ? pixel32 : pixel16;
}
