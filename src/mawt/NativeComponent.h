// A component backed by a control of the window system; a class of its own that nothing creates.
#pragma once

#include "mawt/Component.h"

class NativeComponent : public Component {
public:
    bool instanceof(int id) const override;
};
