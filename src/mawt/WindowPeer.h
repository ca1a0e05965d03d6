// The peer of windows and frames: window-level messages first, every other one as a component's peer.
#pragma once

#include "mawt/ComponentPeer.h"

class WindowPeer : public ComponentPeer {
public:
    MWORD handleMessage(Component* component, uint32_t message, MUWORD wParam, MWORD lParam) override;
};
