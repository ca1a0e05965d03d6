// The toolkit's table in global slot 6: the standard colours with the toolkit, plus the wait cursor.
#include "mawt/ColorTable.h"

#include "platform/ui/WindowSystem.h"

ColorTable::ColorTable() : waitCursor(plat::loadSystemCursor(plat::CURSOR_WAIT)) {}
