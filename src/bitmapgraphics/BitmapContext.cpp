// The bitmap rendering record of global slot 37.
#include "bitmapgraphics/BitmapContext.h"

#include "bitmapgraphics/DIFontRenderFactory.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/GlobalContext.h"

// Keeps a single rendering record in a global slot, made by the first create and handed out again
// by later ones, and frees the font factory before the pool its renderers share.
BitmapContext::~BitmapContext()
{
    delete fontFactory;
    delete glyphPool;
}

BitmapContext* BitmapContext::getInstance()
{
    return static_cast<BitmapContext*>(GlobalContext::getSlot(GlobalContext::SLOT_BITMAP_CONTEXT));
}

BitmapContext* BitmapContext::create()
{
    BitmapContext* existing = getInstance();
    if (existing)
        return existing;
    BitmapContext* context = new BitmapContext();
    GlobalContext::setSlot(GlobalContext::SLOT_BITMAP_CONTEXT, context);
    return context;
}

void BitmapContext::destroy()
{
    BitmapContext* context = getInstance();
    // Emptied before the delete, so getInstance no longer hands out a record that is being
    // destroyed.
    GlobalContext::setSlot(GlobalContext::SLOT_BITMAP_CONTEXT, nullptr);
    delete context;
}
