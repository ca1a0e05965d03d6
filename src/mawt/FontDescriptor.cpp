// What names a font: family name, style bits, pixel size, angle and whether logical names are mapped.
#include "mawt/FontDescriptor.h"

#include "mawt/MawtClassIds.h"

// Makes a font description usable as a hash key: equals compares all five fields, hashCode a
// subset of them. Subclasses that keep both methods, such as FontPeer, match a plain descriptor
// with the same values.
FontDescriptor::FontDescriptor() : style(0), size(0), angle(0), mapNames(false) {}

FontDescriptor::FontDescriptor(const MCHAR* n, int style, int size, int angle, bool mapNames)
    : name(n ? n : u""), style(style), size(size), angle(angle), mapNames(mapNames)
{
}

bool FontDescriptor::instanceof(int classId) const
{
    return classId == OID_FONTDESCRIPTOR || Object::instanceof(classId);
}

bool FontDescriptor::equals(const Object* other) const
{
    if (!other || !other->instanceof(OID_FONTDESCRIPTOR))
        return false;
    const FontDescriptor* d = static_cast<const FontDescriptor*>(other);
    return d->style == style && d->size == size && d->angle == angle && d->mapNames == mapNames &&
           d->name.equals(&name);
}

int FontDescriptor::hashCode() const
{
    // Angle and mapNames are left out, so descriptions differing only there collide and equals
    // separates them. Size 12, style 1 gives 36 ^ 1 = 37 before the name's hash.
    return (int)((uint32_t)size * 3u ^ (uint32_t)style ^ (uint32_t)name.hashCode());
}
