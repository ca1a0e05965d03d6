// Draws an icon into a table's cell.
#include "peloxmc/CellIcon.h"

#include <cstdint>

#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Math.h"
#include "mutil/MImageLib.h"
#include "mwt/TablePanel.h"

namespace {

constexpr int OPAQUE = 256;

} // namespace

void drawCellIcon(Graphics& g, const TablePanel& body, const MWTComponent& cell, MImageLib& strip,
                  const Rectangle& area, int scale)
{
    const int x = body.bounds.x + cell.bounds.x, y = body.bounds.y + cell.bounds.y;
    Rectangle saved;
    g.getClipBounds(saved);
    g.clipRect(body.bounds.x, body.bounds.y, body.bounds.width, body.bounds.height);
    g.clipRect(x, y, cell.bounds.width, cell.bounds.height);
    // Sizes from a skin may lie anywhere in the int range: the place is reckoned in 64 bits.
    const int64_t w = (int64_t)area.width * (scale > 1 ? scale : 1), h = (int64_t)area.height * (scale > 1 ? scale : 1);
    const int left = Math::clampToInt(x + ((int64_t)cell.bounds.width - w) / 2);
    const int top = Math::clampToInt(y + ((int64_t)cell.bounds.height - h) / 2);
    if (scale <= 1)
        strip.drawRegion(&area, &g, left, top, OPAQUE);
    else if (Image* image = strip.getCellImage(area))
        g.drawImage(image, left, top, Math::clampToInt(w), Math::clampToInt(h), 0, 0, area.width, area.height, OPAQUE);
    g.resetClip();
    g.clipRect(saved);
}
