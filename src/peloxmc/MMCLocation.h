// A found place's symbol item as result lists and tables hold it: the symbol icon and whether a loader waits for it.
#pragma once

#include "peloxmc/MMCSymbolImage.h"

// Answers the class id of MMCSymbolImage.
class MMCLocation : public MMCSymbolImage {
public:
    MMCLocation() = default;

    // True while a loader waits for this item's strip.
    bool pending = false;
};
