// One shared bitmap font renderer per distinct font, made by the first provider that can, with the first
// renderer ever made as the default for fonts nobody serves.
#pragma once

#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"

class Font;
class Vector;

namespace MDIG {

class DIBitmapFontRendererEntry;
class DIFontRendererProvider;

class DIFontRenderFactory : public Hashtable {
public:
    DIFontRenderFactory();
    // Releases the default and every stored renderer (logging the ones still in use), then the providers.
    ~DIFontRenderFactory() override;

    // The factory owns provider from now on.
    void addProvider(DIFontRendererProvider* provider);
    // A renderer for font with one use for the caller (give it back with releaseRenderer), or null.
    DIBitmapFontRendererEntry* getRenderer(const Font* font);
    void releaseRenderer(DIBitmapFontRendererEntry* renderer);
    void putRenderer(const Font* font, DIBitmapFontRendererEntry* renderer);
    void setDefaultRenderer(DIBitmapFontRendererEntry* renderer);
    // Appends every stored renderer with one use each for the caller.
    void getRenderers(Vector* out);

    Mutex lock;
    DIBitmapFontRendererEntry* defaultRenderer = nullptr;
    Vector* providers;
};

}
