// A native window handle as a table key, kept whole (handles are 64-bit words).
#include "mawt/WindowKey.h"

bool WindowKey::equals(const Object* other) const
{
    const WindowKey* key = dynamic_cast<const WindowKey*>(other);
    return key && key->window == window;
}

int WindowKey::hashCode() const { return (int)(uint32_t)(window ^ ((uint64_t)window >> 32)); }
