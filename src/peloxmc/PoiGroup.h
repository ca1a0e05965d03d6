// One group of points of interest as the skin defines it: its name, a second text, its symbols and its map layers,
// and whether the map shows it.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Vector.h"

class PoiGroup : public Object {
public:
    PoiGroup() = default;
    ~PoiGroup() override
    {
        symbolIds.removeAllElements(true);
        layerIds.removeAllElements(true);
    }

    String name;
    // Kept, not used.
    String second;
    // The symbol numbers joined by "-".
    String symbolText;
    // Strings, owned.
    Vector symbolIds{3};
    Vector layerIds{4};
    bool shown = true;
};
