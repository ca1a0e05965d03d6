// Font metrics of a bitmap font, in whole pixels, through the toolkit's metrics interface.
#pragma once

#include "mawt/FontMetrics.h"

namespace MDIG {
class DIBitmapFontRendererEntry;
}

class DibFontMetrics : public FontMetrics {
public:
    // Holds one use of renderer, given back to the factory by the destructor.
    DibFontMetrics(const Font& font, MDIG::DIBitmapFontRendererEntry* renderer);
    ~DibFontMetrics() override;

    int getAscent() override;
    int getDescent() override;
    int getMaxAscent() override;
    int getMaxDescent() override;
    int getHeight() override;
    int getLeading() override;
    bool getWidths(int widths[256]) override;
    int stringWidth(const String& s) override;
    // 0 for a character without a glyph.
    int charWidth(MCHAR c) override;
    // Advance, x offset, width, top and height of c's glyph (else '?') in 16.16.
    bool getGlyphMetrics(uint32_t c, int& advance, int& xOffset, int& width, int& top, int& height) override;

    MDIG::DIBitmapFontRendererEntry* renderer;
};
