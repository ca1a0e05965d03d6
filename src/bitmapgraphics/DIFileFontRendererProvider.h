// Renderers loaded from pre-rendered glyph files of a stream dictionary (a folder or the font archive).
#pragma once

#include "bitmapgraphics/DIFontRendererProvider.h"

class InputStreamDictionary;

namespace MDIG {

class DIFileFontRendererProvider : public DIFontRendererProvider {
public:
    DIFileFontRendererProvider(ChunkAllocator* pool, InputStreamDictionary* fonts, bool ownsFonts, int sizeShift)
        : DIFontRendererProvider(pool), fonts(fonts), ownsFonts(ownsFonts), sizeShift(sizeShift)
    {
    }
    ~DIFileFontRendererProvider() override;

    DIBitmapFontRendererEntry* createRenderer(const Font* font) override;

    InputStreamDictionary* fonts;
    bool ownsFonts;
    int sizeShift;
};

}
