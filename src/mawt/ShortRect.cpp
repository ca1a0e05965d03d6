// The compact rectangle of skin-driven widgets: four signed 16-bit values.
#include "mawt/ShortRect.h"

#include "mawt/Rectangle.h"

void ShortRect::setRect(const Rectangle* r)
{
    if (r)
        set(r->x, r->y, r->width, r->height);
}
