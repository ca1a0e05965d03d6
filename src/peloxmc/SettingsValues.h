// The values the settings dialog hands to its command: made by the dialog, owned by the receiver of the event.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class SettingsValues : public Object {
public:
    String language;
    // The map region.
    String mapId;
    String country;
    // "meters" or "miles" as the skin lists them.
    String scaleUnit;
    String routingOption;
};
