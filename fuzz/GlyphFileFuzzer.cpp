// Fuzz target: a glyph file of arbitrary bytes read into a bitmap font, then every glyph it loaded drawn, measured
// and written back.
// fuzz-libs: bitmapgraphics mawt mutil mzip mbase platform
#include <cstddef>
#include <cstdint>

#include "ImageRuntime.h"
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DibImage.h"
#include "mawt/Rectangle.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/Exception.h"

using namespace MDIG;

namespace {

// The runtime the images need, and a small image of each depth to draw into.
DibImage** images() {
    static DibImage* made[3] = {nullptr, nullptr, nullptr};
    if (made[0] == nullptr) {
        startImageRuntime();
        DibImage::installFactory(0);
        made[0] = static_cast<DibImage*>(Image::createImage(40, 30, 12));
        made[1] = static_cast<DibImage*>(Image::createImage(40, 30, 16));
        made[2] = static_cast<DibImage*>(Image::createImage(40, 30, 24));
    }
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) {
        return 0;
    }
    DibImage** targets = images();
    // The first byte picks the supersampling shift (0 to 3); the rest is the file.
    ChunkAllocator pool(4096);
    DIBitmapFontRendererEntry renderer(&pool, nullptr, data[0] & 3);
    ByteArrayInputStream in(data + 1, (int)size - 1, false);
    Exception* error = nullptr;
    renderer.read(&in, error);
    delete error;
    error = nullptr;

    DIGlyphCache* cache = nullptr;
    renderer.attachGlyphCache(&cache);
    MCHAR text[64];
    int count = 0;
    for (int b = 0; b < DIGlyphTable::BUCKETS; b++) {
        for (DIGlyph* g = renderer.buckets[b].load(); g != nullptr; g = g->next.load()) {
            int advance, xOffset, width, top, height;
            renderer.getCharMetrics(g->code, &advance, &xOffset, &width, &top, &height);
            for (int i = 0; i < 3; i++) {
                DibImage* image = targets[i];
                RenderTarget target{image->pixels, image->bitsPerPixel(), image->bytesPerPixel(), image->stride,
                                    0, 0, image->getWidth(), image->getHeight()};
                // Across the image, and turned, from a position given by the glyph's own fields.
                renderer.rasterize(cache, &target, g, (g->xOffset & 31) << 16, (g->top & 31) << 16, 0x10000, 0,
                                   0xFFFF);
                renderer.rasterize(cache, &target, g, 20 << 16, 15 << 16, 0, -0x10000, 0x0F0F);
            }
            if (count < 63) {
                text[count++] = (MCHAR)g->code;
            }
        }
    }
    text[count] = 0;
    Rectangle bounds;
    renderer.measureString(text, u'?', &bounds);
    renderer.detachGlyphCache(cache);
    delete cache;

    ByteArrayOutputStream out;
    renderer.write(&out, error);
    delete error;
    return 0;
}
