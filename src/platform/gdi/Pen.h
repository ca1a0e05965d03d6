// A pen: style (solid, dash, none), width in pixels and colour.
#pragma once

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"

namespace plat {

class Pen : public GdiObject {
public:
    Pen(int style, int width, ColorRef color);

    int style() const { return style_; }
    int width() const { return width_; }
    ColorRef color() const { return color_; }

    friend class GdiObject;

private:
    int style_;
    int width_;
    ColorRef color_;
};

} // namespace plat
