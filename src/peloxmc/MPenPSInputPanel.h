// The touch front-end's panel "PSINPUT": the search around the centre of the visible map, in the pen input screen mode.
#pragma once

#include "peloxmc/PSInputPanel.h"

class MPenPSInputPanel : public PSInputPanel {
public:
    // The pen panel's input screen mode (setToolbarVisible with true, false, true), then the base's.
    void resetInput() override;
};
