// A font value: shares the font peer of its description from the toolkit's font cache.
#include "mawt/Font.h"

#include "mawt/FontPeer.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Toolkit.h"
#include "mbase/GlobalContext.h"
#include "mbase/Hashtable.h"
#include "mbase/StandardColors.h"

namespace {

// The toolkit when one has been built and its font cache is still open.
Toolkit* cachingToolkit()
{
    StandardColors* table = static_cast<StandardColors*>(GlobalContext::getSlot(GlobalContext::SLOT_COLORS));
    Toolkit* tk = table ? table->toolkit : nullptr;
    return tk && tk->fontPeers && !tk->disposed ? tk : nullptr;
}

} // namespace

Font::Font()
{
    setFont(nullptr, 0, 0, 0, false);
}

Font::Font(const MCHAR* name, int style, int size, int angle, bool mapNames)
{
    setFont(name, style, size, angle, mapNames);
}

Font::Font(const Font& other) : Object(other), peer(other.peer)
{
    peer->addRef();
}

Font& Font::operator=(const Font& other)
{
    if (peer == other.peer)
        return *this;
    other.peer->addRef();
    peer->release();
    peer = other.peer;
    return *this;
}

Font::~Font()
{
    if (peer)
        peer->release();
}

bool Font::instanceof(int classId) const
{
    return classId == OID_FONT || Object::instanceof(classId);
}

bool Font::equals(const Object* other) const
{
    if (!other || !other->instanceof(OID_FONT))
        return false;
    return peer->equals(static_cast<const Font*>(other)->peer);
}

int Font::hashCode() const
{
    return peer->hashCode();
}

void Font::setFont(const MCHAR* name, int style, int size, int angle, bool mapNames)
{
    if (peer) {
        peer->release();
        peer = nullptr;
    }
    FontDescriptor key(name, style, size, angle, mapNames);
    Toolkit* tk = cachingToolkit();
    if (!tk) {
        // Before the toolkit exists (and after its cache is closed) a font keeps a peer of its own.
        peer = new FontPeer(key);
        return;
    }
    tk->lock.lock();
    FontPeer* found = static_cast<FontPeer*>(static_cast<FontDescriptor*>(tk->fontPeers->get(&key)));
    if (found) {
        found->addRef();
    } else {
        // The cache keeps the creation reference; this font takes a second one.
        found = new FontPeer(key);
        found->addRef();
        tk->fontPeers->put(found, found, false, false);
    }
    tk->lock.unlock();
    peer = found;
}

const String& Font::getName() const
{
    return peer->name;
}

int Font::getStyle() const
{
    return peer->style;
}

int Font::getSize() const
{
    return peer->size;
}

int Font::getAngle() const
{
    return peer->angle;
}

plat::GdiFont* Font::getHandle() const
{
    return peer->getHandle();
}
