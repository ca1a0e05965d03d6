// DibGraphics: text through the bitmap fonts of the shared font renderer factory.
#include <cstdint>

#include "bitmapgraphics/BitmapContext.h"
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DIFontRenderFactory.h"
#include "bitmapgraphics/DibFontMetrics.h"
#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"

namespace {

MDIG::DIFontRenderFactory* factory()
{
    BitmapContext* context = BitmapContext::getInstance();
    return context ? context->fontFactory : nullptr;
}

}

void DibGraphics::refreshRenderer()
{
    if (!fontDirty)
        return;
    releaseRenderer();
    MDIG::DIFontRenderFactory* f = factory();
    renderer = f && image && image->pixels ? f->getRenderer(&font) : nullptr;
    if (renderer)
        renderer->attachGlyphCache(&glyphCache);
    fontDirty = false;
}

void DibGraphics::releaseRenderer()
{
    if (renderer) {
        renderer->detachGlyphCache(glyphCache);
        if (MDIG::DIFontRenderFactory* f = factory())
            f->releaseRenderer(renderer);
        renderer = nullptr;
    }
    delete glyphCache;
    glyphCache = nullptr;
}

void DibGraphics::takeRenderer(DibGraphics* other)
{
    releaseRenderer();
    renderer = other->renderer;
    glyphCache = other->glyphCache;
    other->renderer = nullptr;
    other->glyphCache = nullptr;
}

FontMetrics* DibGraphics::getFontMetrics(const Font& f)
{
    MDIG::DIFontRenderFactory* fac = factory();
    MDIG::DIBitmapFontRendererEntry* r = fac ? fac->getRenderer(&f) : nullptr;
    if (!r)
        return GdiGraphics::getFontMetrics(f);
    return new DibFontMetrics(f, r);
}

void DibGraphics::drawString(const String& s, int x, int y)
{
    refreshRenderer();
    if (!renderer) {
        GdiGraphics::drawString(s, x, y);
        return;
    }
    // The renderer takes 16.16 pixels, which hold 32768 pixels either way: the pen goes in device pixels, the
    // translation added here, and a pen further off would wrap around into the image. It lies far outside every
    // image and draws nothing.
    const int64_t px = (int64_t)x + tx, py = (int64_t)y + ty;
    if (px < -32768 || px > 32767 || py < -32768 || py > 32767)
        return;
    const int savedTx = tx, savedTy = ty;
    tx = ty = 0;
    drawStringFixed(s, (int)px * 65536, (int)py * 65536, 0x10000, 0);
    tx = savedTx;
    ty = savedTy;
}

void DibGraphics::drawStringFixed(const String& s, int x, int y, int dx, int dy)
{
    refreshRenderer();
    if (!renderer) {
        GdiGraphics::drawString(s, x >> 16, y >> 16);
        return;
    }
    flushPendingFill();
    renderer->drawString(this, s.c_str(), u'?', x, y, dx, dy, &penColor);
}
