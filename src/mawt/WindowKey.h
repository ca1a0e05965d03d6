// A native window handle as a table key, kept whole (handles are 64-bit words).
#pragma once

#include "mbase/Object.h"
#include "platform/ui/WindowSystem.h"

class WindowKey : public Object {
public:
    explicit WindowKey(plat::WindowHandle window) : window(window) {}

    bool equals(const Object* other) const override;
    // Both halves of the handle.
    int hashCode() const override;

    plat::WindowHandle window;
};
