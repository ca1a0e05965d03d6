// What a dialog or control implements to take a value the main panel hands on to it (MMCPanel::forwardToDialog).
#pragma once

#include "platform/PlatformTypes.h"

class ForwardTarget {
public:
    virtual ~ForwardTarget() = default;
    // The panel hands value on; what it means is the receiver's.
    virtual void forwarded(MWORD value) = 0;
};
