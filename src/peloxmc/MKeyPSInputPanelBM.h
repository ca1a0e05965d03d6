// The keypad's point search near a bookmark: the pen panel's, with the soft keys reading the dialog's texts on each opening.
#pragma once

#include "peloxmc/PSInputPanelBM.h"

class MKeyPSInputPanelBM : public PSInputPanelBM {
public:
    // The soft keys read "T_LEFTBTN" and "T_RIGHTBTN", then the opening as the pen panel's.
    void resetInput() override;
};
