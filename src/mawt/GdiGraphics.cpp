// Graphics over a platform device context, with cached pens, brushes and text colour and a deferred clear.
#include "mawt/GdiGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "mawt/GdiFontMetrics.h"
#include "mawt/Image.h"

namespace {

// Coordinates plus the translation are added in 64 bits: near the int limits they do not fit an int. Shapes whose
// translated points leave the int range are cut to this box first; it holds every bitmap and window far inside it.
const int64_t FAR = 1 << 30;

bool fits(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

int saturate(int64_t v)
{
    return (int)std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v));
}

// The part of the segment inside [-FAR, FAR]², its ends rounded to whole pixels; false when none is.
bool cutSegment(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2)
{
    double ax = (double)x1, ay = (double)y1, dx = (double)(x2 - x1), dy = (double)(y2 - y1);
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax + FAR, FAR - ax, ay + FAR, FAR - ay};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    int64_t bx = x1, by = y1;
    x1 = std::llround(ax + t0 * dx);
    y1 = std::llround(ay + t0 * dy);
    x2 = std::llround((double)bx + t1 * dx);
    y2 = std::llround((double)by + t1 * dy);
    return true;
}

// The polygon cut to [-FAR, FAR]² side by side of the box, its new corners rounded to whole pixels.
std::vector<plat::GdiPoint> cutPolygon(std::vector<std::pair<double, double>> poly)
{
    for (int side = 0; side < 4 && !poly.empty(); side++) {
        auto inside = [side](const std::pair<double, double>& v) {
            double c = side < 2 ? v.first : v.second;
            return side % 2 == 0 ? c >= -FAR : c <= FAR;
        };
        auto cross = [side](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            double edge = side % 2 == 0 ? -FAR : FAR;
            double ca = side < 2 ? a.first : a.second, cb = side < 2 ? b.first : b.second;
            double t = (edge - ca) / (cb - ca);
            return std::make_pair(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
        };
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); i++) {
            const auto& cur = poly[i];
            const auto& prev = poly[(i + poly.size() - 1) % poly.size()];
            if (inside(cur)) {
                if (!inside(prev))
                    out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(cross(prev, cur));
            }
        }
        poly.swap(out);
    }
    std::vector<plat::GdiPoint> points;
    for (const auto& v : poly)
        points.push_back(plat::GdiPoint{(int)std::llround(v.first), (int)std::llround(v.second)});
    return points;
}

}  // namespace

GdiGraphics::GdiGraphics(int left, int top, int right, int bottom) : Graphics(left, top, right, bottom) {}

GdiGraphics::~GdiGraphics()
{
    dispose();
}

void GdiGraphics::attach(plat::DeviceContext* dc)
{
    // A graphics moved to another context first gives the previous one back its pen, brush and font.
    dispose();
    context = dc;
    penValid = textColorValid = brushValid = false;
    ownPen = nullptr;
    ownBrush = nullptr;
    fontSelected = false;
    // The new context holds another font.
    fontChanged = true;
    if (!dc)
        return;
    oldPen = dc->pen();
    oldBrush = dc->brush();
    oldFont = dc->font();
    dc->setBkMode(plat::BK_TRANSPARENT);
    dc->setViewportOrigin(0, 0);
    dc->getTextMetrics(textMetrics);
    resetClip();
}

void GdiGraphics::attachImage(Image* image)
{
    attach(image && image->bitmap ? image->bitmap->dc : nullptr);
}

void GdiGraphics::attachWindow(plat::WindowHandle w)
{
    attach(plat::getWindowContext(w));
    if (context)
        window = w;
}

void GdiGraphics::dispose()
{
    if (!context)
        return;
    context->selectBrush(oldBrush);
    if (ownBrush && plat::GdiObject::deleteObject(ownBrush))
        ownBrush = nullptr;
    context->selectPen(oldPen);
    if (ownPen && plat::GdiObject::deleteObject(ownPen))
        ownPen = nullptr;
    // The font goes back too, so that no context keeps a font whose peer may be gone.
    if (fontSelected) {
        context->selectFont(oldFont);
        fontSelected = false;
    }
    if (window)
        plat::releaseWindowContext(window, context);
    window = 0;
    context = nullptr;
}

FontMetrics* GdiGraphics::getFontMetrics(const Font& f)
{
    return new GdiFontMetrics(f);
}

void GdiGraphics::resetClip()
{
    // A waiting fill stands for a fill of the clip it was asked for.
    flushPendingFill();
    clipLeft = baseLeft;
    clipTop = baseTop;
    clipRight = baseRight;
    clipBottom = baseBottom;
    if (context)
        context->selectClipRect(nullptr);
    setClip(baseLeft, baseTop, baseRight - baseLeft, baseBottom - baseTop);
}

void GdiGraphics::clipRect(int x, int y, int w, int h)
{
    flushPendingFill();
    int64_t x1 = (int64_t)x + tx, y1 = (int64_t)y + ty;
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    // Each bound is held within the base box on both sides, so it fits an int again: an edge past the box's far
    // side leaves an empty clip there.
    clipLeft = (int)std::min<int64_t>(std::max<int64_t>({baseLeft, x1, clipLeft}), baseRight);
    clipTop = (int)std::min<int64_t>(std::max<int64_t>({baseTop, y1, clipTop}), baseBottom);
    clipRight = (int)std::max<int64_t>(std::min<int64_t>({baseRight, x1 + w, clipRight}), baseLeft);
    clipBottom = (int)std::max<int64_t>(std::min<int64_t>({baseBottom, y1 + h, clipBottom}), baseTop);
    if (!context)
        return;
    plat::GdiRect r = {clipLeft, clipTop, clipRight, clipBottom};
    context->selectClipRect(&r);
    // The context may limit the clip further; an empty clip keeps its place.
    plat::GdiRect box;
    if (context->getClipBox(box) != plat::REGION_NULL) {
        clipLeft = box.left;
        clipTop = box.top;
        clipRight = box.right;
        clipBottom = box.bottom;
    }
}

void GdiGraphics::preparePen()
{
    if (penValid && !penChanged && penCacheColor.value == penColor.value)
        return;
    int style = lineStyle == 1 ? plat::PEN_SOLID : lineStyle == 0 ? plat::PEN_NULL : plat::PEN_DASH;
    plat::Pen* pen = new plat::Pen(style, lineWidth, penColor.toPlatformColor());
    plat::Pen* replaced = context->selectPen(pen);
    // Only our own pen is ours to delete; the context's pen of attachment goes back at dispose.
    if (replaced == ownPen && ownPen)
        plat::GdiObject::deleteObject(ownPen);
    ownPen = pen;
    penCacheColor.value = penColor.value;
    penValid = true;
    penChanged = false;
}

void GdiGraphics::prepareBrush()
{
    if (brushValid && brushCacheColor.value == fillColor.value)
        return;
    plat::Brush* brush = new plat::Brush(fillColor.toPlatformColor());
    plat::Brush* replaced = context->selectBrush(brush);
    if (replaced == ownBrush && ownBrush)
        plat::GdiObject::deleteObject(ownBrush);
    ownBrush = brush;
    brushCacheColor.value = fillColor.value;
    brushValid = true;
}

void GdiGraphics::prepareText()
{
    if (!textColorValid || textCacheColor.value != penColor.value) {
        context->setTextColor(penColor.toPlatformColor());
        textCacheColor.value = penColor.value;
        textColorValid = true;
    }
    if (!fontChanged)
        return;
    plat::GdiFont* handle = font.getHandle();
    if (handle) {
        context->selectFont(handle);
        selectedFont = font;
        fontSelected = true;
    }
    context->getTextMetrics(textMetrics);
    fontChanged = false;
}

template <class Draw>
void GdiGraphics::withOutline(bool outline, Draw draw)
{
    if (outline) {
        preparePen();
        draw();
        return;
    }
    int savedStyle = lineStyle;
    setStroke(lineWidth, nullptr, 0);
    preparePen();
    draw();
    setStroke(lineWidth, nullptr, savedStyle);
}

void GdiGraphics::lineTo(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if (!(fits(x1) && fits(y1) && fits(x2) && fits(y2)) && !cutSegment(x1, y1, x2, y2))
        return;
    context->line((int)x1, (int)y1, (int)x2, (int)y2);
}

void GdiGraphics::drawLine(int x1, int y1, int x2, int y2)
{
    if (!context)
        return;
    flushPendingFill();
    preparePen();
    lineTo((int64_t)x1 + tx, (int64_t)y1 + ty, (int64_t)x2 + tx, (int64_t)y2 + ty);
}

void GdiGraphics::drawRect(int x, int y, int w, int h)
{
    if (!context)
        return;
    flushPendingFill();
    preparePen();
    int64_t l = (int64_t)x + tx, t = (int64_t)y + ty, r = l + w, b = t + h;
    if (fits(l) && fits(t) && fits(r) && fits(b)) {
        plat::GdiPoint pts[5] = {{(int)l, (int)t}, {(int)r, (int)t}, {(int)r, (int)b}, {(int)l, (int)b}, {(int)l, (int)t}};
        context->polyline(pts, 5);
        return;
    }
    lineTo(l, t, r, t);
    lineTo(r, t, r, b);
    lineTo(r, b, l, b);
    lineTo(l, b, l, t);
}

void GdiGraphics::fillRect(int x, int y, int w, int h)
{
    if (!context)
        return;
    int64_t left = (int64_t)x + tx, top = (int64_t)y + ty, right = left + w, bottom = top + h;
    if (deferFill && left <= clipLeft && top <= clipTop && right >= clipRight && bottom >= clipBottom) {
        fillPending = true;
        pendingColor.value = fillColor.value;
        return;
    }
    flushPendingFill();
    prepareBrush();
    // Cut to the clip, which the context draws in anyway: the rectangle then fits an int.
    plat::GdiRect r = {(int)std::max<int64_t>(left, clipLeft), (int)std::max<int64_t>(top, clipTop),
                       (int)std::min<int64_t>(right, clipRight), (int)std::min<int64_t>(bottom, clipBottom)};
    if (r.isEmpty())
        return;
    context->fillRect(r, context->brush());
}

void GdiGraphics::drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight)
{
    if (!context)
        return;
    flushPendingFill();
    preparePen();
    plat::Brush* previous = context->selectBrush((plat::Brush*)plat::GdiObject::stock(plat::GdiObject::NULL_BRUSH));
    plat::GdiRect r = box(x, y, w, h);
    context->roundRect(r.left, r.top, r.right, r.bottom, arcWidth, arcHeight);
    context->selectBrush(previous);
}

void GdiGraphics::fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight, bool outline)
{
    if (!context)
        return;
    flushPendingFill();
    prepareBrush();
    plat::GdiRect r = box(x, y, w, h);
    withOutline(outline, [&] { context->roundRect(r.left, r.top, r.right, r.bottom, arcWidth, arcHeight); });
}

void GdiGraphics::fillOval(int left, int top, int right, int bottom, bool outline)
{
    if (!context)
        return;
    flushPendingFill();
    prepareBrush();
    plat::GdiRect r = box(left, top, (int64_t)right - left, (int64_t)bottom - top);
    withOutline(outline, [&] { context->ellipse(r.left, r.top, r.right, r.bottom); });
}

void GdiGraphics::drawPolyline(const int* xs, const int* ys, int n)
{
    if (!context || n < 2)
        return;
    flushPendingFill();
    preparePen();
    int count = buildPoints(xs, ys, n, false);
    if (count > 0) {
        context->polyline(points, count);
        return;
    }
    for (int i = 0; i + 1 < n; i++)
        lineTo((int64_t)xs[i] + tx, (int64_t)ys[i] + ty, (int64_t)xs[i + 1] + tx, (int64_t)ys[i + 1] + ty);
}

void GdiGraphics::fillPolygon(const int* xs, const int* ys, int n, bool outline)
{
    if (!context || n < 1)
        return;
    flushPendingFill();
    prepareBrush();
    withOutline(outline, [&] {
        int count = buildPoints(xs, ys, n, false);
        if (count > 0) {
            context->polygon(points, count);
            return;
        }
        std::vector<std::pair<double, double>> poly;
        for (int i = 0; i < n; i++)
            poly.emplace_back((double)((int64_t)xs[i] + tx), (double)((int64_t)ys[i] + ty));
        std::vector<plat::GdiPoint> cut = cutPolygon(poly);
        if (!cut.empty())
            context->polygon(cut.data(), (int)cut.size());
    });
}

plat::GdiRect GdiGraphics::box(int64_t x, int64_t y, int64_t w, int64_t h) const
{
    int64_t l = x + tx, t = y + ty;
    // A box reaching past the int range is held at its ends: it then reaches past every bitmap too.
    return plat::GdiRect{saturate(l), saturate(t), saturate(l + w), saturate(t + h)};
}

int GdiGraphics::buildPoints(const int* xs, const int* ys, int n, bool close)
{
    int count = n;
    bool closing = close && n >= 2 && (xs[0] != xs[n - 1] || ys[0] != ys[n - 1]);
    if (closing)
        count++;
    if (pointCapacity < count) {
        delete[] points;
        points = new plat::GdiPoint[count];
        pointCapacity = count;
    }
    for (int i = 0; i < n; i++) {
        int64_t x = (int64_t)xs[i] + tx, y = (int64_t)ys[i] + ty;
        // A point outside the int range: the caller cuts the shape instead.
        if (!fits(x) || !fits(y))
            return 0;
        points[i] = plat::GdiPoint{(int)x, (int)y};
    }
    if (closing)
        points[n] = points[0];
    return count;
}

void GdiGraphics::drawImage(Image* image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                            int)
{
    if (!context || !image || !image->bitmap)
        return;
    int64_t left = (int64_t)dx + tx, top = (int64_t)dy + ty;
    // An image placed beyond the int range lies more than a billion pixels off every bitmap.
    if (!fits(left) || !fits(top))
        return;
    // Only an image that paints every pixel of the clip hides the background: none of its pixels are of a
    // transparent colour and its source lies wholly inside it.
    bool opaque = !image->hasTransparentColor() && sx >= 0 && sy >= 0 &&
                  (int64_t)sx + sw <= image->getWidth() && (int64_t)sy + sh <= image->getHeight();
    if (fillPending && opaque && left <= clipLeft && top <= clipTop && left + dw >= clipRight &&
        top + dh >= clipBottom)
        fillPending = false;
    else
        flushPendingFill();
    const plat::DeviceContext& src = *image->bitmap->dc;
    if (image->hasTransparentColor())
        context->transparentBlt((int)left, (int)top, dw, dh, src, sx, sy, sw, sh, image->bitmap->transparentColor);
    else if (dw == sw && dh == sh)
        context->bitBlt((int)left, (int)top, dw, dh, src, sx, sy);
    else
        context->stretchBlt((int)left, (int)top, dw, dh, src, sx, sy, sw, sh);
}

void GdiGraphics::drawImage(Image* image, int x, int y, int w, int h, int opacity)
{
    drawImage(image, x, y, w, h, 0, 0, w, h, opacity);
}

void GdiGraphics::drawImage(Image* image, int x, int y, int opacity)
{
    if (!image)
        return;
    int w = image->getWidth(), h = image->getHeight();
    drawImage(image, x, y, w, h, 0, 0, w, h, opacity);
}

void GdiGraphics::drawString(const String& s, int x, int y)
{
    if (!context)
        return;
    flushPendingFill();
    prepareText();
    int64_t left = (int64_t)x + tx, top = (int64_t)y + ty - textMetrics.ascent;
    // Text placed beyond the int range lies more than a billion pixels off every bitmap.
    if (!fits(left) || !fits(top))
        return;
    context->textOut((int)left, (int)top, s.c_str(), s.length());
}

void GdiGraphics::drawStringOpaque(const String& s, int x, int y, const Color& textColor, FontMetrics* metrics)
{
    if (!context)
        return;
    flushPendingFill();
    FontMetrics* own = metrics ? nullptr : getFontMetrics(font);
    FontMetrics* m = metrics ? metrics : own;
    int height = m->getHeight(), width = m->stringWidth(s);
    delete own;
    int64_t left = (int64_t)x + tx, base = (int64_t)y + ty;
    if (!fits(left - 2) || !fits(base - height) || !fits(left + width + 2) || !fits(base + 2))
        return;
    plat::GdiRect box = {(int)left - 2, (int)(base - height), (int)(left + width + 2), (int)base + 2};
    plat::ColorRef oldText = context->setTextColor(textColor.toPlatformColor());
    plat::ColorRef oldBk = context->setBkColor(penColor.toPlatformColor());
    // The font selected in the context is used as it is.
    plat::TextMetrics tm = {};
    context->getTextMetrics(tm);
    context->extTextOut((int)left, saturate(base - tm.ascent), true, &box, s.c_str(), s.length());
    context->setTextColor(oldText);
    context->setBkColor(oldBk);
}

void GdiGraphics::flush()
{
    flushPendingFill();
}
