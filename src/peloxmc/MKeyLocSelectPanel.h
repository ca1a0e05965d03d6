// The keypad's choice of one of the places found: the pen panel's, with the soft keys reading the dialog's texts on each opening.
#pragma once

#include "peloxmc/MPenLocSelectPanel.h"

class MKeyLocSelectPanel : public MPenLocSelectPanel {
public:
    // The soft keys read "T_LEFTBTN" and "T_RIGHTBTN", then the opening as the pen panel's.
    void resetInput() override;
};
