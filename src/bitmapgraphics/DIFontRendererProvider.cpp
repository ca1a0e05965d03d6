// Makes bitmap font renderers for fonts; the base makes none.
#include "bitmapgraphics/DIFontRendererProvider.h"

#include "mawt/Font.h"
#include "mbase/Integer.h"
#include "mbase/String.h"

namespace MDIG {

DIBitmapFontRendererEntry* DIFontRendererProvider::createRenderer(const Font* font)
{
    (void)font;
    return nullptr;
}

void DIFontRendererProvider::splitName(const Font* font, int defaultShift, String& family, int& shift)
{
    family = font->getName();
    shift = defaultShift;
    int colon = family.indexOf(u':');
    if (colon < 0)
        return;
    // Beyond 16 a supersampled pixel would be smaller than the 16.16 fraction.
    int parsed = Integer::parseInt(family.substring(colon + 1));
    shift = parsed < 0 ? 0 : parsed > 16 ? 16 : parsed;
    family = family.substring(0, colon);
}

}
