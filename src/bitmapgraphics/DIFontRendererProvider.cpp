// Makes bitmap font renderers for fonts; the base makes none.
#include "bitmapgraphics/DIFontRendererProvider.h"

#include <cstdint>

#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "mawt/Font.h"
#include "mbase/Integer.h"
#include "mbase/Math.h"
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
    int colon = family.indexOf(u':');
    int wanted = defaultShift;
    if (colon >= 0) {
        wanted = Integer::parseInt(family.substring(colon + 1));
        family = family.substring(0, colon);
    }
    const int most = DIBitmapFontRendererEntry::MAX_SIZE_SHIFT;
    shift = wanted < 0 ? 0 : wanted > most ? most : wanted;
}

int DIFontRendererProvider::supersampledSize(int size, int shift)
{
    // Sizes come from skins and painter lines: held at the int range instead of overflowing.
    return Math::clampToInt((int64_t)size * ((int64_t)1 << shift));
}

}
