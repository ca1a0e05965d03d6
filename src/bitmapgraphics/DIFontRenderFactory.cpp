// One shared bitmap font renderer per distinct font, made by the first provider that can, with the first
// renderer ever made as the default for fonts nobody serves.
#include "bitmapgraphics/DIFontRenderFactory.h"

#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DIFontRendererProvider.h"
#include "mawt/Font.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "mbase/Vector.h"

namespace MDIG {

// Hands out renderers counted by use: a table entry, the default slot and a caller of getRenderer
// or getRenderers hold one use each, and giving up the last one deletes the renderer. getRenderer
// looks in the table, then asks the providers in the order they were added, then falls back on the
// default. One lock guards the table, the default and the counts; methods call each other while
// holding it, so it must be re-entrant.
DIFontRenderFactory::DIFontRenderFactory() : Hashtable(50, 1.5), providers(new Vector(10)) {}

DIFontRenderFactory::~DIFontRenderFactory()
{
    lock.lock();
    if (defaultRenderer) {
        DIBitmapFontRendererEntry* d = defaultRenderer;
        defaultRenderer = nullptr;
        // The decrement yields the count from before it, so 1 means this was the last use.
        if (d->useCount-- == 1)
            delete d;
    }
    HashtableEnumeration e;
    elements(e);
    while (e.hasMoreElements()) {
        DIBitmapFontRendererEntry* r = static_cast<DIBitmapFontRendererEntry*>(e.nextElement());
        if (r->useCount-- == 1)
            delete r;
        else
            Log::getLog()->log(u"DIFontRenderFactory::~DIFontRenderFactory, renderer in usage.", 4);
    }
    clear(true, false);
    for (int i = 0; i < providers->size(); i++)
        delete static_cast<DIFontRendererProvider*>(providers->elementAt(i));
    delete providers;
    lock.unlock();
}

void DIFontRenderFactory::addProvider(DIFontRendererProvider* provider)
{
    lock.lock();
    providers->addElement(provider);
    lock.unlock();
}

DIBitmapFontRendererEntry* DIFontRenderFactory::getRenderer(const Font* font)
{
    lock.lock();
    DIBitmapFontRendererEntry* r = static_cast<DIBitmapFontRendererEntry*>(get(font));
    if (!r) {
        for (int i = 0; i < providers->size() && !r; i++)
            r = static_cast<DIFontRendererProvider*>(providers->elementAt(i))->createRenderer(font);
        if (r) {
            // The first renderer made gains three uses from here on: table entry, caller and
            // default.
            putRenderer(font, r);
            r->useCount++;
            if (!defaultRenderer)
                setDefaultRenderer(r);
            lock.unlock();
            return r;
        }
        if (!defaultRenderer) {
            lock.unlock();
            return nullptr;
        }
        r = defaultRenderer;
        // Storing the default under this font makes later lookups hit the table, so the providers
        // are not asked for it again.
        putRenderer(font, r);
    }
    r->useCount++;
    if (!defaultRenderer)
        setDefaultRenderer(r);
    lock.unlock();
    return r;
}

void DIFontRenderFactory::releaseRenderer(DIBitmapFontRendererEntry* renderer)
{
    if (!renderer)
        return;
    lock.lock();
    if (renderer->useCount-- == 1)
        delete renderer;
    lock.unlock();
}

void DIFontRenderFactory::putRenderer(const Font* font, DIBitmapFontRendererEntry* renderer)
{
    lock.lock();
    // Counted before the old entry is released, so storing the same renderer again cannot drop its
    // count to zero and delete it.
    renderer->useCount++;
    Object* previous = get(font);
    // The old key goes with its entry; the old renderer loses that entry's use.
    if (previous)
        remove(font, true, false);
    put(new Font(*font), renderer, true, false);
    if (previous)
        releaseRenderer(static_cast<DIBitmapFontRendererEntry*>(previous));
    lock.unlock();
}

void DIFontRenderFactory::setDefaultRenderer(DIBitmapFontRendererEntry* renderer)
{
    lock.lock();
    renderer->useCount++;
    DIBitmapFontRendererEntry* previous = defaultRenderer;
    defaultRenderer = renderer;
    if (previous)
        releaseRenderer(previous);
    lock.unlock();
}

void DIFontRenderFactory::getRenderers(Vector* out)
{
    lock.lock();
    HashtableEnumeration e;
    elements(e);
    while (e.hasMoreElements()) {
        DIBitmapFontRendererEntry* r = static_cast<DIBitmapFontRendererEntry*>(e.nextElement());
        // Taken under the lock, so the renderer stays alive for the caller even if its table entry
        // is replaced afterwards.
        r->useCount++;
        out->addElement(r);
    }
    lock.unlock();
}

}
