// A device context: drawing state (pen, brush, font, bitmap, colours, clip, origin) and the drawing primitives.
#include "platform/gdi/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

// Dashes: 18 pixels drawn, 6 left out.
const int kDashOn = 18;
const int kDashPeriod = 24;

// The pixel columns [x0, x1) whose centres lie in [left, right).
inline void centreSpan(double left, double right, int& x0, int& x1)
{
    // Far outside any bitmap either way; keeps the conversion to int defined.
    const double limit = 1 << 30;
    x0 = (int)std::ceil(std::max(-limit, std::min(limit, left - 0.5)));
    x1 = (int)std::ceil(std::max(-limit, std::min(limit, right - 0.5)));
}

struct Span {
    int x0;
    int x1;
};

// An ellipse in the box [l, r) x [t, b).
struct EllipseSpan {
    double l, t, r, b;
    Span operator()(int y) const
    {
        double rx = (r - l) / 2, ry = (b - t) / 2;
        if (rx <= 0 || ry <= 0)
            return {0, 0};
        double dy = (y + 0.5) - (t + b) / 2;
        if (std::fabs(dy) >= ry)
            return {0, 0};
        double half = rx * std::sqrt(1 - (dy / ry) * (dy / ry));
        double cx = (l + r) / 2;
        Span s;
        centreSpan(cx - half, cx + half, s.x0, s.x1);
        return s;
    }
};

// A rectangle [l, r) x [t, b) whose corners are quarter ellipses of radii rw and rh.
struct RoundRectSpan {
    double l, t, r, b, rw, rh;
    Span operator()(int y) const
    {
        if (r <= l || b <= t)
            return {0, 0};
        double sy = y + 0.5;
        if (sy < t || sy >= b)
            return {0, 0};
        double inset = 0;
        if (rw > 0 && rh > 0) {
            double dy = 0;
            if (sy < t + rh)
                dy = t + rh - sy;
            else if (sy > b - rh)
                dy = sy - (b - rh);
            if (dy > 0)
                inset = rw - rw * std::sqrt(std::max(0.0, 1 - (dy / rh) * (dy / rh)));
        }
        Span s;
        centreSpan(l + inset, r - inset, s.x0, s.x1);
        return s;
    }
};

// Puts object into the selection slot, moving the selection mark from the one it held; answers that one.
template <typename T>
T* reselect(T*& slot, T* object)
{
    if (!object)
        return nullptr;
    T* old = slot;
    object->addSelection();
    old->removeSelection();
    slot = object;
    return old;
}

} // namespace

DeviceContext::DeviceContext()
    : kind_(MEMORY), pen_((Pen*)GdiObject::stock(GdiObject::BLACK_PEN)),
      brush_((Brush*)GdiObject::stock(GdiObject::WHITE_BRUSH))
{
    updateClip();
}

DeviceContext::DeviceContext(Kind kind, Bitmap* target, GdiPoint origin, const GdiRect& limit)
    : DeviceContext(kind, target, origin, std::vector<GdiRect>{limit})
{
}

DeviceContext::DeviceContext(Kind kind, Bitmap* target, GdiPoint origin, const std::vector<GdiRect>& visible)
    : kind_(kind), target_(target), origin_(origin), visible_(visible),
      pen_((Pen*)GdiObject::stock(GdiObject::BLACK_PEN)), brush_((Brush*)GdiObject::stock(GdiObject::WHITE_BRUSH))
{
    updateClip();
}

DeviceContext::~DeviceContext()
{
    pen_->removeSelection();
    brush_->removeSelection();
    if (font_)
        font_->removeSelection();
    if (kind_ == MEMORY && target_)
        target_->removeSelection();
}

GdiFont* DeviceContext::font() const
{
    return font_ ? font_ : (GdiFont*)GdiObject::stock(GdiObject::SYSTEM_FONT);
}

Pen* DeviceContext::selectPen(Pen* pen)
{
    return reselect(pen_, pen);
}

Brush* DeviceContext::selectBrush(Brush* brush)
{
    return reselect(brush_, brush);
}

GdiFont* DeviceContext::selectFont(GdiFont* font)
{
    if (!font)
        return nullptr;
    GdiFont* old = this->font();
    font->addSelection();
    if (font_)
        font_->removeSelection();
    font_ = font;
    return old;
}

Bitmap* DeviceContext::selectBitmap(Bitmap* bitmap)
{
    if (!bitmap || kind_ != MEMORY)
        return nullptr;
    if (bitmap == target_)
        return bitmap;
    if (bitmap->isSelected())
        return nullptr;
    Bitmap* old = target_;
    bitmap->addSelection();
    if (old)
        old->removeSelection();
    target_ = bitmap;
    visible_.assign(1, GdiRect{0, 0, bitmap->width(), bitmap->height()});
    updateClip();
    return old;
}

GdiObject* DeviceContext::selectObject(GdiObject* obj)
{
    if (!obj)
        return nullptr;
    switch (obj->kind()) {
    case GdiObject::PEN:
        return selectPen((Pen*)obj);
    case GdiObject::BRUSH:
        return selectBrush((Brush*)obj);
    case GdiObject::FONT:
        return selectFont((GdiFont*)obj);
    case GdiObject::BITMAP:
        return selectBitmap((Bitmap*)obj);
    }
    return nullptr;
}

ColorRef DeviceContext::setTextColor(ColorRef color)
{
    ColorRef old = textColor_;
    textColor_ = color & 0xFFFFFF;
    return old;
}

ColorRef DeviceContext::setBkColor(ColorRef color)
{
    ColorRef old = bkColor_;
    bkColor_ = color & 0xFFFFFF;
    return old;
}

int DeviceContext::setBkMode(int mode)
{
    int old = bkMode_;
    if (mode == BK_TRANSPARENT || mode == BK_OPAQUE)
        bkMode_ = mode;
    return old;
}

GdiPoint DeviceContext::setViewportOrigin(int x, int y)
{
    GdiPoint old = viewport_;
    viewport_ = GdiPoint{x, y};
    return old;
}

void DeviceContext::updateClip()
{
    clip_ = GdiRect{0, 0, 0, 0};
    clipRects_.clear();
    if (!target_)
        return;
    GdiRect bounds = {0, 0, target_->width(), target_->height()};
    if (hasClipRect_)
        bounds = bounds.intersect(clipRect_.offset(origin_.x, origin_.y));
    for (const GdiRect& v : visible_) {
        GdiRect part = v.intersect(bounds);
        if (part.isEmpty())
            continue;
        if (clipRects_.empty()) {
            clip_ = part;
        } else {
            clip_.left = std::min(clip_.left, part.left);
            clip_.top = std::min(clip_.top, part.top);
            clip_.right = std::max(clip_.right, part.right);
            clip_.bottom = std::max(clip_.bottom, part.bottom);
        }
        clipRects_.push_back(part);
    }
    // One rectangle is its own bounding box.
    if (clipRects_.size() == 1)
        clipRects_.clear();
}

int DeviceContext::selectClipRect(const GdiRect* rect)
{
    hasClipRect_ = rect != nullptr;
    if (rect)
        clipRect_ = *rect;
    updateClip();
    return clip_.isEmpty() ? REGION_NULL : clipRects_.empty() ? REGION_SIMPLE : REGION_COMPLEX;
}

int DeviceContext::getClipBox(GdiRect& box) const
{
    if (clip_.isEmpty()) {
        box = GdiRect{0, 0, 0, 0};
        return REGION_NULL;
    }
    box = clip_.offset(-origin_.x - viewport_.x, -origin_.y - viewport_.y);
    return clipRects_.empty() ? REGION_SIMPLE : REGION_COMPLEX;
}

void DeviceContext::fillSpanIn(const GdiRect& box, int y, int x0, int x1, uint32_t pixel)
{
    if (y < box.top || y >= box.bottom)
        return;
    if (x0 < box.left)
        x0 = box.left;
    if (x1 > box.right)
        x1 = box.right;
    if (x0 >= x1)
        return;
    uint8_t* row = target_->row(y);
    if (target_->bitsPerPixel() == 16) {
        uint16_t* p = (uint16_t*)row + x0;
        std::fill(p, p + (x1 - x0), (uint16_t)pixel);
    } else {
        uint32_t* p = (uint32_t*)row + x0;
        std::fill(p, p + (x1 - x0), pixel);
    }
}

void DeviceContext::fillSpan(int y, int x0, int x1, uint32_t pixel)
{
    if (clipRects_.empty()) {
        fillSpanIn(clip_, y, x0, x1, pixel);
        return;
    }
    for (const GdiRect& area : clipRects_)
        fillSpanIn(area, y, x0, x1, pixel);
}

void DeviceContext::stamp(int x, int y, int width, uint32_t pixel)
{
    if (width <= 1) {
        plot(x, y, pixel);
        return;
    }
    // A round dot of the pen's width, centred on the pixel.
    double r = width / 2.0;
    int top = y - width / 2;
    for (int row = top; row < top + width; row++) {
        double dy = row + 0.5 - (y + 0.5);
        double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        int x0, x1;
        centreSpan(x + 0.5 - half, x + 0.5 + half, x0, x1);
        fillSpan(row, x0, x1, pixel);
    }
}

void DeviceContext::segment(int x1, int y1, int x2, int y2, const Pen& pen, uint32_t pixel, int& dash)
{
    // Bresenham's pixels, visiting only the steps near the clip: the loop starts at the first such step with the
    // minor coordinate ceil((2 i minor - major) / (2 major)) and the error term the loop would have there.
    int64_t dx = std::abs((int64_t)x2 - x1), dy = std::abs((int64_t)y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    bool xMajor = dx >= dy;
    int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int start = dash;
    dash = (int)((start + major) % kDashPeriod);
    if (major == 0)
        return;
    int w = pen.width();
    // Steps whose major coordinate lies within the clip, widened by the pen.
    int64_t from = xMajor ? x1 : y1, dir = xMajor ? sx : sy;
    int64_t low = (xMajor ? clip_.left : clip_.top) - w, high = (xMajor ? clip_.right : clip_.bottom) + w;
    int64_t first = dir > 0 ? low - from : from - high;
    int64_t last = dir > 0 ? high - from : from - low;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, major - 1);
    if (first > last)
        return;
    bool dashed = pen.style() == PEN_DASH;
    // The error term of the loop at step `first`, then the usual loop from there.
    __int128 num = (__int128)2 * first * minor - major;
    int64_t k = num <= 0 ? 0 : (int64_t)((num + 2 * major - 1) / (2 * major));
    int64_t err = (int64_t)((__int128)2 * minor - major + (__int128)2 * first * minor - (__int128)2 * k * major);
    for (int64_t i = first; i <= last; i++) {
        if (!dashed || (start + i) % kDashPeriod < kDashOn) {
            int64_t x = xMajor ? x1 + sx * i : x1 + sx * k;
            int64_t y = xMajor ? y1 + sy * k : y1 + sy * i;
            if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
                stamp((int)x, (int)y, w, pixel);
        }
        if (err > 0) {
            k++;
            err -= 2 * major;
        }
        err += 2 * minor;
    }
}

bool DeviceContext::line(int x1, int y1, int x2, int y2)
{
    GdiPoint pts[2] = {{x1, y1}, {x2, y2}};
    return polyline(pts, 2);
}

bool DeviceContext::polyline(const GdiPoint* points, int count)
{
    if (!points || count < 2)
        return false;
    if (!target_ || pen_->style() == PEN_NULL)
        return true;
    uint32_t pixel = target_->toPixel(pen_->color());
    int dash = 0;
    for (int i = 0; i + 1 < count; i++)
        segment(toX(points[i].x), toY(points[i].y), toX(points[i + 1].x), toY(points[i + 1].y), *pen_, pixel, dash);
    return true;
}

bool DeviceContext::polygon(const GdiPoint* points, int count)
{
    if (!points || count < 2)
        return false;
    if (!target_)
        return true;
    if (!brush_->isHollow() && count >= 3) {
        uint32_t pixel = target_->toPixel(brush_->color());
        int minY = toY(points[0].y), maxY = minY;
        for (int i = 1; i < count; i++) {
            minY = std::min(minY, toY(points[i].y));
            maxY = std::max(maxY, toY(points[i].y));
        }
        minY = std::max(minY, clip_.top);
        maxY = std::min(maxY, clip_.bottom);
        for (int y = minY; y < maxY; y++) {
            double sy = y + 0.5;
            crossings_.clear();
            for (int i = 0; i < count; i++) {
                const GdiPoint& a = points[i];
                const GdiPoint& b = points[(i + 1) % count];
                double ay = toY(a.y), by = toY(b.y);
                if (ay == by)
                    continue;
                if (sy < std::min(ay, by) || sy >= std::max(ay, by))
                    continue;
                double ax = toX(a.x), bx = toX(b.x);
                crossings_.push_back(ax + (sy - ay) * (bx - ax) / (by - ay));
            }
            std::sort(crossings_.begin(), crossings_.end());
            for (size_t k = 0; k + 1 < crossings_.size(); k += 2) {
                int x0, x1;
                centreSpan(crossings_[k], crossings_[k + 1], x0, x1);
                fillSpan(y, x0, x1, pixel);
            }
        }
    }
    if (pen_->style() != PEN_NULL) {
        uint32_t pixel = target_->toPixel(pen_->color());
        int dash = 0;
        for (int i = 0; i < count; i++) {
            const GdiPoint& a = points[i];
            const GdiPoint& b = points[(i + 1) % count];
            segment(toX(a.x), toY(a.y), toX(b.x), toY(b.y), *pen_, pixel, dash);
        }
    }
    return true;
}

template <class SpanOf>
void DeviceContext::shape(int top, int bottom, SpanOf outer, SpanOf inner)
{
    bool outline = pen_->style() != PEN_NULL;
    bool fill = !brush_->isHollow();
    uint32_t penPixel = target_->toPixel(pen_->color());
    uint32_t brushPixel = target_->toPixel(brush_->color());
    top = std::max(top, clip_.top);
    bottom = std::min(bottom, clip_.bottom);
    for (int y = top; y < bottom; y++) {
        Span o = outer(y);
        if (o.x0 >= o.x1)
            continue;
        if (!outline) {
            if (fill)
                fillSpan(y, o.x0, o.x1, brushPixel);
            continue;
        }
        Span in = inner(y);
        if (in.x0 >= in.x1) {
            fillSpan(y, o.x0, o.x1, penPixel);
            continue;
        }
        fillSpan(y, o.x0, in.x0, penPixel);
        fillSpan(y, in.x1, o.x1, penPixel);
        if (fill)
            fillSpan(y, in.x0, in.x1, brushPixel);
    }
}

bool DeviceContext::rectangle(int left, int top, int right, int bottom)
{
    return roundRect(left, top, right, bottom, 0, 0);
}

bool DeviceContext::roundRect(int left, int top, int right, int bottom, int arcWidth, int arcHeight)
{
    if (!target_)
        return true;
    double l = toX(std::min(left, right)), r = toX(std::max(left, right));
    double t = toY(std::min(top, bottom)), b = toY(std::max(top, bottom));
    double rw = std::min((double)std::abs(arcWidth), r - l) / 2, rh = std::min((double)std::abs(arcHeight), b - t) / 2;
    int w = pen_->width();
    RoundRectSpan outer{l, t, r, b, rw, rh};
    RoundRectSpan inner{l + w, t + w, r - w, b - w, std::max(0.0, rw - w), std::max(0.0, rh - w)};
    shape((int)t, (int)b, outer, inner);
    return true;
}

bool DeviceContext::ellipse(int left, int top, int right, int bottom)
{
    if (!target_)
        return true;
    double l = toX(std::min(left, right)), r = toX(std::max(left, right));
    double t = toY(std::min(top, bottom)), b = toY(std::max(top, bottom));
    int w = pen_->width();
    EllipseSpan outer{l, t, r, b};
    EllipseSpan inner{l + w, t + w, r - w, b - w};
    shape((int)t, (int)b, outer, inner);
    return true;
}

bool DeviceContext::fillRect(const GdiRect& rect, const Brush* brush)
{
    if (!brush)
        return false;
    if (!target_ || brush->isHollow())
        return true;
    uint32_t pixel = target_->toPixel(brush->color());
    int x0 = toX(rect.left), x1 = toX(rect.right);
    int y0 = std::max(toY(rect.top), clip_.top), y1 = std::min(toY(rect.bottom), clip_.bottom);
    for (int y = y0; y < y1; y++)
        fillSpan(y, x0, x1, pixel);
    return true;
}

ColorRef DeviceContext::getPixel(int x, int y) const
{
    if (!target_)
        return kInvalidColor;
    int tx = toX(x), ty = toY(y);
    if (!inside(tx, ty))
        return kInvalidColor;
    return target_->toColorRef(target_->rawPixel(tx, ty));
}

ColorRef DeviceContext::setPixel(int x, int y, ColorRef color)
{
    if (!target_)
        return kInvalidColor;
    int tx = toX(x), ty = toY(y);
    if (!inside(tx, ty))
        return kInvalidColor;
    uint32_t p = target_->toPixel(color);
    target_->setRawPixel(tx, ty, p);
    return target_->toColorRef(p);
}

bool DeviceContext::blit(int dx, int dy, int dw, int dh, const DeviceContext& src, int sx, int sy, int sw, int sh,
                         bool keyed, ColorRef key)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    const Bitmap* from = src.target_;
    if (!target_ || !from)
        return false;
    int x0 = toX(dx), y0 = toY(dy);
    int fx = src.toX(sx), fy = src.toY(sy);
    if (clipRects_.empty()) {
        blitInto(clip_, x0, y0, dw, dh, *from, fx, fy, sw, sh, keyed, key);
        return true;
    }
    for (const GdiRect& area : clipRects_)
        blitInto(area, x0, y0, dw, dh, *from, fx, fy, sw, sh, keyed, key);
    return true;
}

void DeviceContext::blitInto(const GdiRect& area, int x0, int y0, int dw, int dh, const Bitmap& from, int fx, int fy,
                             int sw, int sh, bool keyed, ColorRef key)
{
    GdiRect dst = GdiRect{x0, y0, x0 + dw, y0 + dh}.intersect(area);
    if (dst.isEmpty())
        return;
    bool same = target_->sameFormat(from);
    uint32_t keyPixel = from.toPixel(key);
    bool scaled = dw != sw || dh != sh;
    if (!scaled && !keyed && same) {
        // Source pixels must come from inside the source bitmap.
        GdiRect s = GdiRect{dst.left - x0 + fx, dst.top - y0 + fy, dst.right - x0 + fx, dst.bottom - y0 + fy}
                        .intersect(GdiRect{0, 0, from.width(), from.height()});
        if (s.isEmpty())
            return;
        int bpp = target_->bytesPerPixel();
        for (int y = s.top; y < s.bottom; y++)
            std::memmove(target_->row(y - fy + y0) + (s.left - fx + x0) * bpp, from.row(y) + s.left * bpp,
                         (size_t)s.width() * bpp);
        return;
    }
    for (int y = dst.top; y < dst.bottom; y++) {
        int srcY = fy + (int)(((int64_t)(2 * (y - y0) + 1) * sh) / (2 * (int64_t)dh));
        if (srcY < 0 || srcY >= from.height())
            continue;
        for (int x = dst.left; x < dst.right; x++) {
            int srcX = fx + (int)(((int64_t)(2 * (x - x0) + 1) * sw) / (2 * (int64_t)dw));
            if (srcX < 0 || srcX >= from.width())
                continue;
            uint32_t p = from.rawPixel(srcX, srcY);
            if (keyed && p == keyPixel)
                continue;
            target_->setRawPixel(x, y, same ? p : target_->toPixel(from.toColorRef(p)));
        }
    }
}

bool DeviceContext::bitBlt(int dx, int dy, int width, int height, const DeviceContext& src, int sx, int sy)
{
    return blit(dx, dy, width, height, src, sx, sy, width, height, false, 0);
}

bool DeviceContext::stretchBlt(int dx, int dy, int dw, int dh, const DeviceContext& src, int sx, int sy, int sw,
                               int sh)
{
    return blit(dx, dy, dw, dh, src, sx, sy, sw, sh, false, 0);
}

bool DeviceContext::transparentBlt(int dx, int dy, int dw, int dh, const DeviceContext& src, int sx, int sy, int sw,
                                   int sh, ColorRef key)
{
    return blit(dx, dy, dw, dh, src, sx, sy, sw, sh, true, key & 0xFFFFFF);
}

void DeviceContext::drawText(int x, int y, const MCHAR* text, int length)
{
    GdiFont* f = font();
    if (!f)
        return;
    int angle = f->quadrantAngle();
    int ox = toX(x), oy = toY(y);
    // (u, v): along the baseline and down the cell, from the cell's top-left corner.
    auto place = [&](int u, int v, int& px, int& py) {
        switch (angle) {
        case 900:
            px = ox + v;
            py = oy - u - 1;
            break;
        case 1800:
            px = ox - u - 1;
            py = oy - v - 1;
            break;
        case 2700:
            px = ox - v - 1;
            py = oy + u;
            break;
        default:
            px = ox + u;
            py = oy + v;
        }
    };
    const TextMetrics& tm = f->metrics();
    std::lock_guard<std::mutex> guard(f->mutex());
    if (bkMode_ == BK_OPAQUE) {
        int extent = 0;
        for (int i = 0; i < length;)
            extent += f->glyph(GdiFont::nextCodePoint(text, length, i)).advance;
        int ax, ay, bx, by;
        place(0, 0, ax, ay);
        place(extent - 1, tm.height - 1, bx, by);
        uint32_t bk = target_->toPixel(bkColor_);
        for (int row = std::min(ay, by); row <= std::max(ay, by); row++)
            fillSpan(row, std::min(ax, bx), std::max(ax, bx) + 1, bk);
    }
    uint32_t ink = target_->toPixel(textColor_);
    int pen = 0;
    for (int i = 0; i < length;) {
        const GdiFont::Glyph& g = f->glyph(GdiFont::nextCodePoint(text, length, i));
        for (int gy = 0; gy < g.rows; gy++) {
            const uint8_t* bits = g.bits.data() + (size_t)gy * g.width;
            int v = tm.ascent - g.top + gy;
            if (angle == 0) {
                int py = oy + v;
                if (py < clip_.top || py >= clip_.bottom)
                    continue;
                for (int gx = 0; gx < g.width; gx++)
                    if (bits[gx])
                        plot(ox + pen + g.left + gx, py, ink);
                continue;
            }
            for (int gx = 0; gx < g.width; gx++) {
                if (!bits[gx])
                    continue;
                int px, py;
                place(pen + g.left + gx, v, px, py);
                plot(px, py, ink);
            }
        }
        pen += g.advance;
    }
}

bool DeviceContext::textOut(int x, int y, const MCHAR* text, int length)
{
    return extTextOut(x, y, false, nullptr, text, length);
}

bool DeviceContext::extTextOut(int x, int y, bool opaque, const GdiRect* rect, const MCHAR* text, int length)
{
    if (length < 0 || (length > 0 && !text))
        return false;
    if (!target_)
        return true;
    if (opaque && rect) {
        uint32_t bk = target_->toPixel(bkColor_);
        int y0 = std::max(toY(rect->top), clip_.top), y1 = std::min(toY(rect->bottom), clip_.bottom);
        for (int row = y0; row < y1; row++)
            fillSpan(row, toX(rect->left), toX(rect->right), bk);
    }
    if (length > 0)
        drawText(x, y, text, length);
    return true;
}

bool DeviceContext::getTextExtent(const MCHAR* text, int length, GdiSize& size) const
{
    GdiFont* f = font();
    if (!f || length < 0 || (length > 0 && !text))
        return false;
    size.cx = length > 0 ? f->textExtent(text, length) : 0;
    size.cy = f->metrics().height;
    return true;
}

bool DeviceContext::getTextMetrics(TextMetrics& metrics) const
{
    GdiFont* f = font();
    if (!f)
        return false;
    metrics = f->metrics();
    return true;
}

bool DeviceContext::getCharWidths(int first, int last, int* widths) const
{
    GdiFont* f = font();
    if (!f || !widths || last < first || first < 0)
        return false;
    for (int c = first; c <= last; c++) {
        CharAbc abc = f->charAbc((uint32_t)c);
        widths[c - first] = abc.a + abc.b + abc.c;
    }
    return true;
}

bool DeviceContext::getCharAbcWidths(int first, int last, CharAbc* abc) const
{
    GdiFont* f = font();
    if (!f || !abc || last < first || first < 0)
        return false;
    for (int c = first; c <= last; c++)
        abc[c - first] = f->charAbc((uint32_t)c);
    return true;
}

} // namespace plat
