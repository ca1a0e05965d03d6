// The bitmap rendering record of global slot 37: the image factory's flags and the shared font renderer factory.
#pragma once

#include <atomic>

#include "mbase/Singleton.h"

class ChunkAllocator;

namespace MDIG {
class DIFontRenderFactory;
}

class BitmapContext : public Singleton {
public:
    BitmapContext() = default;
    // Deletes the font factory (no renderer outlives it), then the glyph pool.
    ~BitmapContext() override;

    // The record in slot 37, or null when the map engine has not made one.
    static BitmapContext* getInstance();
    // Makes the record and puts it into slot 37 (replacing nothing: an existing record is returned).
    static BitmapContext* create();
    // Empties slot 37 and deletes the record.
    static void destroy();

    // The value of the last DibImage::installFactory; bit 1 sends images to the platform blit.
    std::atomic<int> factoryFlags{0};
    // Owned; null until the package sets up its fonts. DibGraphics takes its renderers from it.
    MDIG::DIFontRenderFactory* fontFactory = nullptr;
    // Owned glyph record pool shared by every renderer of fontFactory.
    ChunkAllocator* glyphPool = nullptr;
};
