// Font metrics of a bitmap font, in whole pixels, through the toolkit's metrics interface.
#include "bitmapgraphics/DibFontMetrics.h"

#include "bitmapgraphics/BitmapContext.h"
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DIFontRenderFactory.h"
#include "mawt/Rectangle.h"

DibFontMetrics::DibFontMetrics(const Font& font, MDIG::DIBitmapFontRendererEntry* renderer)
    : FontMetrics(font), renderer(renderer)
{
}

DibFontMetrics::~DibFontMetrics()
{
    BitmapContext* context = BitmapContext::getInstance();
    if (context && context->fontFactory)
        context->fontFactory->releaseRenderer(renderer);
}

int DibFontMetrics::getAscent()
{
    // The shift rounds down: an ascent of 0x000C8000, which is 12.5 pixels, becomes 12.
    return renderer->getAscent() >> 16;
}

int DibFontMetrics::getDescent()
{
    return renderer->getDescent() >> 16;
}

int DibFontMetrics::getMaxAscent()
{
    return renderer->getMaxAscent() >> 16;
}

int DibFontMetrics::getMaxDescent()
{
    return renderer->getMaxDescent() >> 16;
}

int DibFontMetrics::getHeight()
{
    return renderer->getHeight() >> 16;
}

int DibFontMetrics::getLeading()
{
    return renderer->getLeading() >> 16;
}

bool DibFontMetrics::getWidths(int widths[256])
{
    for (int c = 0; c < 256; c++)
        widths[c] = charWidth((MCHAR)c);
    return true;
}

int DibFontMetrics::stringWidth(const String& s)
{
    Rectangle bounds;
    renderer->measureString(s.c_str(), u'?', &bounds);
    return bounds.width >> 16;
}

int DibFontMetrics::charWidth(MCHAR c)
{
    int advance, xOffset, width, top, height;
    if (!renderer->getCharMetrics(c, &advance, &xOffset, &width, &top, &height))
        return 0;
    return advance >> 16;
}

bool DibFontMetrics::getGlyphMetrics(uint32_t c, int& advance, int& xOffset, int& width, int& top, int& height)
{
    // A character without a glyph takes the measures of '?', whereas charWidth answers 0 for it.
    // The result is false only when '?' has no glyph either.
    if (renderer->getCharMetrics(c, &advance, &xOffset, &width, &top, &height))
        return true;
    return renderer->getCharMetrics(u'?', &advance, &xOffset, &width, &top, &height);
}
