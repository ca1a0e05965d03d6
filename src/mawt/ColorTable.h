// The toolkit's table in global slot 6: the standard colours with the toolkit, plus the wait cursor.
#pragma once

#include "mbase/StandardColors.h"
#include "platform/PlatformTypes.h"

class ColorTable : public StandardColors {
public:
    // Loads the system's wait cursor.
    ColorTable();

    MUWORD waitCursor;
};
