// A pen: style (solid, dash, none), width in pixels and colour.
#pragma once

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"

namespace plat {

class Pen : public GdiObject {
public:
    // The widest pen: drawing costs grow with the width (each step of a line stamps a dot as wide as the pen), so a
    // width from outside is held here, past the size of any bitmap's useful line.
    static constexpr int kMaxWidth = 256;

    // Widths below 1 draw as 1, widths above kMaxWidth as kMaxWidth.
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
