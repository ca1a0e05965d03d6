// The keypad's point search near a bookmark.
#include "peloxmc/MKeyPSInputPanelBM.h"

#include "peloxmc/MKeyPanel.h"

void MKeyPSInputPanelBM::resetInput()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeyTextsOf(this);
    PSInputPanelBM::resetInput();
}
