// The shared, reference-counted native font of one font description.
#include "mawt/FontPeer.h"

#include <cstdint>

#include "mbase/Math.h"
#include "platform/gdi/GdiFont.h"

FontPeer::FontPeer(const FontDescriptor& description) : FontDescriptor(description) {}

FontPeer::~FontPeer()
{
    // A font still selected somewhere cannot be deleted; the context that holds it gives it up first.
    if (handle && !plat::GdiObject::deleteObject(handle))
        handle = nullptr;
}

String FontPeer::faceName() const
{
    int colon = name.indexOf(u':');
    String face = colon < 0 ? name : String(name.c_str(), colon);
    if (!mapNames)
        return face;
    if (face.equals(u"Helvetica"))
        return String(u"Arial");
    if (face.equals(u"TimesRoman"))
        return String(u"Times New Roman");
    if (face.equals(u"Monospaced"))
        return String(u"CourierNew");
    return face;
}

int FontPeer::nativeAngle() const
{
    if (angle >= 0)
        return angle;
    int a = angle % 3600;
    return a < 0 ? a + 3600 : a;
}

plat::GdiFont* FontPeer::getHandle()
{
    std::call_once(made, [this] {
        plat::FontRequest req;
        // A negative height asks for the em size; the most negative size has no positive counterpart and asks for
        // the largest instead, which the platform refuses like any size beyond its largest font.
        req.height = Math::clampToInt(-(int64_t)size);
        req.escapement = nativeAngle();
        req.weight = (style & BOLD) ? 700 : 400;
        req.italic = (style & ITALIC) != 0;
        String face = faceName();
        req.face.assign(face.c_str(), face.length() < 31 ? face.length() : 31);
        handle = plat::GdiFont::create(req);
    });
    return handle;
}
