// Makes bitmap font renderers for fonts; the base makes none.
#pragma once

#include "mbase/Object.h"

class ChunkAllocator;
class Font;
class String;

namespace MDIG {

class DIBitmapFontRendererEntry;

class DIFontRendererProvider : public Object {
public:
    explicit DIFontRendererProvider(ChunkAllocator* pool) : pool(pool) {}
    ~DIFontRendererProvider() override = default;

    virtual DIBitmapFontRendererEntry* createRenderer(const Font* font);

    // The family of the font's name and the size shift: a decimal suffix after the first ':' replaces
    // defaultShift; the shift is kept within 0 and DIBitmapFontRendererEntry::MAX_SIZE_SHIFT.
    static void splitName(const Font* font, int defaultShift, String& family, int& shift);
    // size x 2^shift, held at the int range.
    static int supersampledSize(int size, int shift);

    ChunkAllocator* pool;
};

}
