// The touch front-end's panel "PSINPUT_CITY".
#include "peloxmc/MPenPSInputPanelCity.h"

#include "peloxmc/MPenPanel.h"

// Starts the city search with its search button disabled, and at each reset enables the toolbar
// and disables the menu button before the base's reset.
void MPenPSInputPanelCity::initSkin(MWTComponent* newParent, const String* skinName)
{
    PSInputPanelCity::initSkin(newParent, skinName);
    searchButton = findCreatedChild(String(u"BTN_SEARCH"), true);
    if (searchButton)
        searchButton->setDisabled(true);
}

void MPenPSInputPanelCity::resetInput()
{
    if (MPenPanel* pen = dynamic_cast<MPenPanel*>(panel))
        pen->setToolbarVisible(true, false, true);
    PSInputPanelCity::resetInput();
}
