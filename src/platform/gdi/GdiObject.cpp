// Base of the objects a device context selects (pens, brushes, fonts, bitmaps) and the stock objects.
#include "platform/gdi/GdiObject.h"

#include "platform/gdi/Brush.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/Pen.h"

namespace plat {

bool GdiObject::deleteObject(GdiObject* obj)
{
    if (!obj)
        return false;
    if (obj->stock_)
        return true;
    if (obj->isSelected())
        return false;
    delete obj;
    return true;
}

GdiObject* GdiObject::stock(Stock which)
{
    // Made once, on first use, and kept for the life of the process.
    static GdiObject* objects[] = {
        new Pen(PEN_NULL, 1, 0),
        new Pen(PEN_SOLID, 1, 0),
        new Pen(PEN_SOLID, 1, 0xFFFFFF),
        Brush::makeHollow(),
        new Brush(0xFFFFFF),
        new Brush(0),
        GdiFont::create(FontRequest()),
    };
    static bool marked = [] {
        for (GdiObject* o : objects)
            if (o)
                o->markStock();
        return true;
    }();
    (void)marked;
    return objects[which];
}

} // namespace plat
