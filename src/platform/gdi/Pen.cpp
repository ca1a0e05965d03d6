// A pen: style (solid, dash, none), width in pixels and colour.
#include "platform/gdi/Pen.h"

namespace plat {

Pen::Pen(int style, int width, ColorRef color)
    : GdiObject(PEN), style_(style == PEN_DASH || style == PEN_NULL ? style : PEN_SOLID),
      width_(width < 1 ? 1 : width > kMaxWidth ? kMaxWidth : width), color_(color & 0xFFFFFF)
{
}

} // namespace plat
