// The toolkit's table in global slot 6: the standard colours with the toolkit, the wait cursor and a library.
#include "mawt/ColorTable.h"

#include "platform/os/Library.h"
#include "platform/ui/WindowSystem.h"

ColorTable::ColorTable() : waitCursor(plat::loadSystemCursor(plat::CURSOR_WAIT)) {}

ColorTable::~ColorTable()
{
    if (library)
        plat::freeLibrary(library);
}
