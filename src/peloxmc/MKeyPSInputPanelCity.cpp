// The keypad's point search in a city.
#include "peloxmc/MKeyPSInputPanelCity.h"

#include "peloxmc/MKeyPanel.h"

// Lends the panel's left soft key to the inherited search as its button; reopening first sets the
// key texts, which enables both keys, and then runs the base reset.
void MKeyPSInputPanelCity::initSkin(MWTComponent* newParent, const String* skinName)
{
    PSInputPanelCity::initSkin(newParent, skinName);
    MKeyPanel* panel = MKeyPanel::holding(this);
    if (!panel || !panel->getLeftSoftKey())
        return;
    searchButton = panel->getLeftSoftKey();
    searchButton->setDisabled(true);
}

void MKeyPSInputPanelCity::resetInput()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeyTextsOf(this);
    PSInputPanelCity::resetInput();
}
