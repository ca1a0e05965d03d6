// A brush: a solid colour, or none (hollow).
#pragma once

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"

namespace plat {

class Brush : public GdiObject {
public:
    explicit Brush(ColorRef color);
    // The hollow brush: fills nothing.
    static Brush* makeHollow();

    bool isHollow() const { return hollow_; }
    ColorRef color() const { return color_; }

    friend class GdiObject;

private:
    bool hollow_ = false;
    ColorRef color_;
};

} // namespace plat
