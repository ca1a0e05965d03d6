// The touch front-end's panel "PSINPUT_CITY": the search around a city, in the pen input screen mode.
#pragma once

#include "peloxmc/PSInputPanelCity.h"

class MPenPSInputPanelCity : public PSInputPanelCity {
public:
    // The base's set-up, then the search button "BTN_SEARCH", disabled until the city field holds text.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The pen panel's input screen mode (setToolbarVisible with true, false, true), then the base's.
    void resetInput() override;
};
