// One map layer of a dynamic map of the dynamic map manager: whether it is shown, and its second flag.
#pragma once

#include "mbase/Object.h"

class MDMapLayer : public Object {
public:
    explicit MDMapLayer(int layerId) : layerId(layerId) {}

    bool visible = false;
    int layerId;
    int reserved = 0;
    int secondFlag = 0;
};
