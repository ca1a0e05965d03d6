// A container in the system's button colours; the root skin panel is one.
#pragma once

#include "mawt/Container.h"

class Panel : public Container {
public:
    Panel();
    bool instanceof(int id) const override;
};
