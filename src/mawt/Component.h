// A window-system component; here only as far as others hold pointers to it and test its class id.
#pragma once

#include "mbase/Object.h"

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    bool instanceof(int id) const override;

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
};
