// The touch front-end's panel "PSINPUT".
#include "peloxmc/MPenPSInputPanel.h"

#include "peloxmc/MPenPanel.h"

// Enables the toolbar and disables the menu button, then runs the base's reset.
void MPenPSInputPanel::resetInput()
{
    if (MPenPanel* pen = dynamic_cast<MPenPanel*>(panel))
        pen->setToolbarVisible(true, false, true);
    PSInputPanel::resetInput();
}
