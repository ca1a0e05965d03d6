// Test fixture for the bitmap fonts: the drawing runtime plus a slot-37 record with a glyph pool and an empty font
// renderer factory, and helpers to make toolkit fonts and hand-made glyphs.
#pragma once

#include "BitmapTestRuntime.h"

#include <vector>

#include "bitmapgraphics/BitmapContext.h"
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DIFontRenderFactory.h"
#include "bitmapgraphics/GlyphRowCode.h"
#include "mbase/ChunkAllocator.h"

class FontTestRuntime : public BitmapTestRuntime {
protected:
    void SetUp() override
    {
        BitmapTestRuntime::SetUp();
        context = BitmapContext::create();
        context->glyphPool = new ChunkAllocator(1024);
        context->fontFactory = new MDIG::DIFontRenderFactory();
    }
    void TearDown() override
    {
        BitmapContext::destroy();
        BitmapTestRuntime::TearDown();
    }
    static Font font(const MCHAR* name, int style, int size)
    {
        Font f;
        f.setFont(name, style, size, 0, true);
        return f;
    }
    // A glyph from rows of '#' (ink) and '.' cells, linked into renderer.
    MDIG::DIGlyph* handMade(MDIG::DIBitmapFontRendererEntry& renderer, MCHAR code, std::vector<const char*> rows,
                            int top, int xOffset, int advance)
    {
        int h = (int)rows.size(), w = h ? (int)strlen(rows[0]) : 0;
        std::vector<uint8_t> cells;
        for (const char* r : rows)
            for (int x = 0; x < w; x++)
                cells.push_back(r[x] == '#');
        std::vector<uint8_t> bytes;
        MDIG::GlyphRowCode::encode(cells.data(), w, h, bytes);
        void* memory = renderer.pool->alloc(sizeof(MDIG::DIGlyph) + bytes.size(), 8);
        MDIG::DIGlyph* g = new (memory) MDIG::DIGlyph();
        g->code = code;
        g->width = (int16_t)w;
        g->height = (int16_t)h;
        g->top = (int16_t)top;
        g->xOffset = (int16_t)xOffset;
        g->advance = (int16_t)advance;
        g->codeSize = (int32_t)bytes.size();
        if (!bytes.empty())
            memcpy(g->codeBytes(), bytes.data(), bytes.size());
        renderer.link(g);
        return g;
    }

    BitmapContext* context = nullptr;
};
