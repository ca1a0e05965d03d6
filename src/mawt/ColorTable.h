// The toolkit's table in global slot 6: the standard colours with the toolkit, the wait cursor and a library.
#pragma once

#include "mbase/StandardColors.h"
#include "platform/PlatformTypes.h"

class ColorTable : public StandardColors {
public:
    // Loads the system's wait cursor.
    ColorTable();
    // Frees the library when one was given.
    ~ColorTable() override;

    MUWORD waitCursor;
    // A library the table frees when it goes; nothing in the program sets it.
    MUWORD library = 0;
};
