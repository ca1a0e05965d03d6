// The keypad's point search near a place.
#include "peloxmc/MKeyPSInputPanel.h"

#include "peloxmc/MKeyPanel.h"

void MKeyPSInputPanel::resetInput()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeyTextsOf(this);
    PSInputPanel::resetInput();
}
