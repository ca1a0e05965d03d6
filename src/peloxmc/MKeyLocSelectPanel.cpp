// The keypad's choice of one of the places found.
#include "peloxmc/MKeyLocSelectPanel.h"

#include "peloxmc/MKeyPanel.h"

void MKeyLocSelectPanel::resetInput()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeyTextsOf(this);
    MPenLocSelectPanel::resetInput();
}
