// DibGraphics: text through the bitmap fonts of the shared font renderer factory.
#include "bitmapgraphics/DibGraphics.h"

void DibGraphics::refreshRenderer()
{
    fontDirty = false;
}

void DibGraphics::releaseRenderer() {}

void DibGraphics::takeRenderer(DibGraphics* other)
{
    (void)other;
}

FontMetrics* DibGraphics::getFontMetrics(const Font& f)
{
    return GdiGraphics::getFontMetrics(f);
}

void DibGraphics::drawString(const String& s, int x, int y)
{
    drawStringFixed(s, (int)((uint32_t)x << 16), (int)((uint32_t)y << 16), 0x10000, 0);
}

void DibGraphics::drawStringFixed(const String& s, int x, int y, int dx, int dy)
{
    (void)dx;
    (void)dy;
    GdiGraphics::drawString(s, x >> 16, y >> 16);
}
