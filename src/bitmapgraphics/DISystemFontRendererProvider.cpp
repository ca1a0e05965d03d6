// Renderers that render their glyphs from the platform font on first use.
#include "bitmapgraphics/DISystemFontRendererProvider.h"

#include "bitmapgraphics/DIBitmapFontRendererEntry.h"

namespace MDIG {

DIBitmapFontRendererEntry* DISystemFontRendererProvider::createRenderer(const Font* font)
{
    String family;
    int shift;
    splitName(font, sizeShift, family, shift);
    Font supersampled;
    supersampled.setFont(family.c_str(), font->getStyle(), supersampledSize(font->getSize(), shift), 0, true);
    return new DIBitmapFontRendererEntry(pool, &supersampled, shift);
}

}
