// A brush: a solid colour, or none (hollow).
#include "platform/gdi/Brush.h"

namespace plat {

Brush::Brush(ColorRef color) : GdiObject(BRUSH), color_(color & 0xFFFFFF) {}

Brush* Brush::makeHollow()
{
    Brush* b = new Brush(0);
    b->hollow_ = true;
    return b;
}

} // namespace plat
