// The keypad's point search in a city: the pen panel's, with the soft keys reading the dialog's texts on each opening
// and the left soft key as its search button.
#pragma once

#include "peloxmc/PSInputPanelCity.h"

class MKeyPSInputPanelCity : public PSInputPanelCity {
public:
    // The pen panel's set-up; then the keypad panel's left soft key is the search button, disabled until a city is
    // typed.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The soft keys read "T_LEFTBTN" and "T_RIGHTBTN", then the opening as the pen panel's.
    void resetInput() override;
};
