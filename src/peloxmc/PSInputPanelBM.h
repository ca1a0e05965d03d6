// The input panel of a search for points of interest with a bookmark chosen from the user's bookmarks.
#pragma once

#include "peloxmc/PSInputPanel.h"

class PSInputPanelBM : public PSInputPanel {
public:
    // The base's set-up, then the bookmark box "CBX_BM".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The base's, then the bookmark box filled anew with the user's bookmarks in their order, the first selected.
    void resetInput() override;
    // The base's, centred on the chosen bookmark (the middle of the map without one).
    ProximityParams* buildParams(ProximityParams* params) override;
    // As the base, but the panel stays shown until its command closes it.
    void close(bool ok) override;

    ComboBox* bookmarkBox = nullptr;
};
