// Renderers that render their glyphs from the platform font on first use.
#pragma once

#include "bitmapgraphics/DIFontRendererProvider.h"

namespace MDIG {

class DISystemFontRendererProvider : public DIFontRendererProvider {
public:
    DISystemFontRendererProvider(ChunkAllocator* pool, int sizeShift) : DIFontRendererProvider(pool), sizeShift(sizeShift) {}
    ~DISystemFontRendererProvider() override = default;

    DIBitmapFontRendererEntry* createRenderer(const Font* font) override;

    int sizeShift;
};

}
