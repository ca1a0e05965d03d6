// The map engine package: its presence in the global context and the font registry the map labels draw with.
#include "mapengine/VorlinkREPackage.h"

#include "bitmapgraphics/BitmapContext.h"
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DIFileFontRendererProvider.h"
#include "bitmapgraphics/DIFontRenderFactory.h"
#include "bitmapgraphics/DISystemFontRendererProvider.h"
#include "bitmapgraphics/DibImage.h"
#include "mawt/Font.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/FileInputStreamDictionary.h"
#include "mbase/GlobalContext.h"
#include "mbase/String.h"
#include "mzip/ZipInputStreamDictionary.h"

// Keeps one package object in a global-context slot and builds or drops the font registry held by
// BitmapContext. Setup stores the package before the fonts are made, and teardown takes the fonts
// down first, then empties the slot and deletes the object. Glyph saving stands apart: it renders
// through its own arena and provider and leaves the registry alone.
void VorlinkREPackage::init(MWORD, const String& fontPath, int sizeShift)
{
    GlobalContext::setSlot(GlobalContext::SLOT_MAPENGINE, new VorlinkREPackage());
    initFonts(sizeShift, fontPath);
}

void VorlinkREPackage::deinit()
{
    deinitFonts();
    // Fetched before the slot is emptied, since getInstance reads that slot.
    VorlinkREPackage* package = getInstance();
    GlobalContext::setSlot(GlobalContext::SLOT_MAPENGINE, nullptr);
    delete package;
}

VorlinkREPackage* VorlinkREPackage::getInstance()
{
    return static_cast<VorlinkREPackage*>(GlobalContext::getSlot(GlobalContext::SLOT_MAPENGINE));
}

void VorlinkREPackage::initFonts(int sizeShift, const String& path)
{
    BitmapContext* registry = BitmapContext::create();
    // A pool already present is kept; the providers below are handed its pointer.
    if (!registry->glyphPool)
        registry->glyphPool = new ChunkAllocator(1024);
    if (!registry->fontFactory)
        registry->fontFactory = new MDIG::DIFontRenderFactory();
    DibImage::installFactory(0);
    if (path.length() > 0) {
        MCHAR last = path.charAt(path.length() - 1);
        InputStreamDictionary* source;
        // Only the last character decides: "fonts/" is opened as a folder, "fonts" as an archive.
        if (last == u'\\' || last == u'/')
            source = new FileInputStreamDictionary(path);
        else
            source = new ZipInputStreamDictionary(path);
        registry->fontFactory->addProvider(
            new MDIG::DIFileFontRendererProvider(registry->glyphPool, source, true, sizeShift));
    }
    registry->fontFactory->addProvider(new MDIG::DISystemFontRendererProvider(registry->glyphPool, sizeShift));
}

void VorlinkREPackage::deinitFonts()
{
    DibImage::installFactory(-1);
    BitmapContext::destroy();
}

void VorlinkREPackage::saveFontGlyphs(int sizeShift, const Font& font, const MCHAR* characters,
                                      const String& directory, Exception*& error)
{
    // Declared before the provider that points to it, so it is destroyed after it.
    ChunkAllocator arena(4096);
    MDIG::DISystemFontRendererProvider provider(&arena, sizeShift);
    MDIG::DIBitmapFontRendererEntry* renderer = provider.createRenderer(&font);
    if (!renderer)
        return;
    // The glyph returned is ignored: the call is there to make the renderer produce it before
    // saving. Null characters ask for none.
    for (const MCHAR* c = characters; c && *c; c++)
        renderer->getGlyph(*c);
    MDIG::DIBitmapFontRendererEntry::saveToDirectory(&directory, renderer, error);
    delete renderer;
}
