// A component that takes the key events of the map before anything else, such as a layer that pans by keys.
#pragma once

#include "mbase/Object.h"

class MapKeyHandler : public Object {
public:
    // id: the key event's (400 to 499); true when the handler consumed the key.
    virtual bool handleMapKey(int id, int keyCode, int modifiers) = 0;
};
