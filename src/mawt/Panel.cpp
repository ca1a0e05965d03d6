// A container in the system's button colours; the root skin panel is one.
#include "mawt/Panel.h"

#include "mawt/MawtClassIds.h"

Panel::Panel()
{
    background = Color::fromPlatformColor(plat::getSysColor(plat::SYSCOLOR_BTNFACE));
    foreground = Color::fromPlatformColor(plat::getSysColor(plat::SYSCOLOR_BTNTEXT));
}

bool Panel::instanceof(int id) const { return id == OID_PANEL || Container::instanceof(id); }
