// Base of the pens that draw solid lines of one colour and width straight into a DibGraphics' image.
#include "bitmapgraphics/DibPen.h"

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"

DibPen::DibPen(int kind, DibGraphics* graphics, int width) : kind(kind), graphics(graphics), width(width) {}

int DibPen::setGraphics(DibGraphics* g)
{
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
    const DibImage* image = graphics ? graphics->image : nullptr;
    if (!image)
        return 0;
    if (image->bytesPerPixel() == 4) {
        pixel32 = (uint32_t)DibImage::toPixel32(*c);
        return pixel32;
    }
    pixel16 = (uint16_t)image->toPixel16(*c);
    return pixel16;
}

void DibPen::drawPolyline(const int* xs, const int* ys, int n)
{
    for (int i = 0; i + 1 < n; i++)
        drawLine(xs[i], ys[i], xs[i + 1], ys[i + 1]);
}

uint32_t DibPen::pixelValue() const
{
    return graphics->image->bytesPerPixel() == 4 ? pixel32 : pixel16;
}
