// The touch front-end's panel "PSINPUT_BM".
#include "peloxmc/MPenPSInputPanelBM.h"

#include "peloxmc/MPenPanel.h"

// Enables the toolbar and disables the menu button, then runs the bookmark search's own reset.
void MPenPSInputPanelBM::resetInput()
{
    if (MPenPanel* pen = dynamic_cast<MPenPanel*>(panel))
        pen->setToolbarVisible(true, false, true);
    PSInputPanelBM::resetInput();
}
