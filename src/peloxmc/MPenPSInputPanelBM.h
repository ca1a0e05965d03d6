// The touch front-end's panel "PSINPUT_BM": the search near a bookmark, in the pen input screen mode.
#pragma once

#include "peloxmc/PSInputPanelBM.h"

class MPenPSInputPanelBM : public PSInputPanelBM {
public:
    // The pen panel's input screen mode (setToolbarVisible with true, false, true), then the base's.
    void resetInput() override;
};
