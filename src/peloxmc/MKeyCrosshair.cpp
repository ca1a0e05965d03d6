// The keypad map's crosshair.
#include "peloxmc/MKeyCrosshair.h"

#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mbase/Integer.h"

namespace {

// Each paint draws one mark twice, a wide white pass under a narrow black one. Its shape follows
// the style and the widget's bounds, its line widths the resolution flag that initSkin sets.
constexpr int SOLID = 1;
// Length of the plain mark's ticks.
constexpr int TICK = 6;

} // namespace

void MKeyCrosshair::initSkin(MWTComponent* parent, const String* skinName)
{
    MWTComponent::initSkin(parent, skinName);
    const String* dpi = getSkinString(String(u"SCREEN_DPI"));
    // Without the skin string the thin lines are used; 190 still counts as normal, 191 as high.
    highResolution = dpi && Integer::parseInt(*dpi) > HIGH_RESOLUTION_DPI;
}

void MKeyCrosshair::paint(Graphics& g)
{
    MWTComponent::paint(g);
    // White first and wider, black over it: the mark keeps an outline on dark and on light maps.
    const Color white(255, 255, 255, 255);
    const Color black(0, 0, 0, 255);
    g.setColor(white);
    g.setStroke(highResolution ? 6 : 3, &white, SOLID);
    drawMark(g);
    g.setColor(black);
    g.setStroke(highResolution ? 2 : 1, &black, SOLID);
    drawMark(g);
    // Back to width 1, so that later drawing with the same Graphics does not inherit the thicker
    // stroke.
    g.setStroke(1, nullptr, SOLID);
}

void MKeyCrosshair::drawMark(Graphics& g)
{
    const int w = bounds.width;
    const int h = bounds.height;
    const int cx = w / 2;
    const int cy = h / 2;
    if (style != STYLE_3D) {
        g.drawRect(3, 3, w - 6, h - 6);
        g.drawLine(0, cy, TICK, cy);
        g.drawLine(w - TICK, cy, w, cy);
        g.drawLine(cx, 0, cx, TICK);
        g.drawLine(cx, h - TICK, cx, h);
        return;
    }
    // In bounds of 40 by 40 at normal resolution the arrow has its tip at (20, 0), its feet at
    // (15, 36) and (25, 36) and its notch at (20, 30).
    const int a = highResolution ? 10 : 5;
    const int b = highResolution ? 8 : 4;
    g.drawLine(b, cy, 2 * a, cy);
    g.drawLine(w - 2 * a, cy, w - b, cy);
    g.drawLine(cx, 0, cx - a, h - b);
    g.drawLine(cx, 0, cx + a, h - b);
    g.drawLine(cx, h - 2 * a, cx - a, h - b);
    g.drawLine(cx, h - 2 * a, cx + a, h - b);
}
