// The receiver of the GPS receiver the user chose in the selection dialog.
#pragma once

#include "platform/PlatformTypes.h"

class GpsDeviceChooser {
public:
    virtual ~GpsDeviceChooser() = default;
    // Selects the receiver of name and opens it; false when the receiver refuses the name.
    virtual bool selectAndOpen(const MCHAR* name) = 0;
};
