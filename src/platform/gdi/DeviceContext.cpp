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
    // Pixel x has its centre at x + 0.5, so the first column at or after left is ceil(left - 0.5).
    // Left 2.5 gives column 2, while right 2.5 gives an end of 2 and leaves that column out, so
    // spans that meet at an edge neither overlap nor leave a gap.
    x0 = (int)std::ceil(std::max(-limit, std::min(limit, left - 0.5)));
    x1 = (int)std::ceil(std::max(-limit, std::min(limit, right - 0.5)));
}

// Half-open run of columns [x0, x1) on one row; x0 >= x1 means that the row is empty.
struct Span {
    int x0;
    int x1;
};

// An ellipse in the box [l, r) x [t, b).
struct EllipseSpan {
    // Edges are doubles in target coordinates. An inner ellipse whose box was shrunk past nothing
    // has r <= l or b <= t and yields empty spans.
    double l, t, r, b;
    Span operator()(int y) const
    {
        double rx = (r - l) / 2, ry = (b - t) / 2;
        if (rx <= 0 || ry <= 0)
            return {0, 0};
        // Measured from the row's centre. In the box 0..4 by 0..4, row 0 has dy = -1.5, half is
        // about 1.32, and the edges 0.68 and 3.32 give columns 1 and 2.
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
        // How far both ends of the row move inward. It stays 0 between the corner bands and for
        // zero radii, so the same functor also serves plain rectangles.
        double inset = 0;
        if (rw > 0 && rh > 0) {
            double dy = 0;
            if (sy < t + rh)
                dy = t + rh - sy;
            else if (sy > b - rh)
                dy = sy - (b - rh);
            // The max keeps rounding from handing sqrt a negative number. With radii of 4, the top
            // row has dy = 3.5 and an inset of about 2.06, so it starts 2 pixels in.
            if (dy > 0)
                inset = rw - rw * std::sqrt(std::max(0.0, 1 - (dy / rh) * (dy / rh)));
        }
        Span s;
        centreSpan(l + inset, r - inset, s.x0, s.x1);
        return s;
    }
};

// The source pixels under the centres of consecutive destination pixels when n destination pixels show m source
// pixels: pixel i shows source pixel floor((2i + 1) m / 2n). One division at the start, then additions only.
class NearestStep {
public:
    // first: the first destination pixel, 0 <= first < n.
    NearestStep(int64_t first, int n, int m) : den_(2 * (int64_t)n), whole_(m / n), part_(2 * (int64_t)(m % n))
    {
        // The product can pass 64 bits when the box starts far outside the area, hence the 128-bit
        // numerator. The quotient is the source pixel, and the remainder is kept in rest_ for
        // next.
        __int128 num = (__int128)(2 * first + 1) * m;
        at_ = (int64_t)(num / den_);
        rest_ = (int64_t)(num % den_);
    }
    int64_t at() const { return at_; }
    // The numerator grows by 2m = whole * 2n + part each pixel.
    void next()
    {
        at_ += whole_;
        rest_ += part_;
        // rest_ and part_ are both below den_, so one carry is enough. With n = 2 and m = 3 the
        // constructor leaves at 0 and rest 3 of 4; next adds 1 and 2, and the carry makes it
        // source pixel 2, rest 1.
        if (rest_ >= den_) {
            at_++;
            rest_ -= den_;
        }
    }

private:
    // Invariant: 0 <= rest_ < den_, and at_ * den_ + rest_ is the exact numerator for the current
    // pixel, so no rounding error builds up along a row.
    int64_t den_, whole_, part_;
    int64_t at_ = 0, rest_ = 0;
};

// One row of a blit between bitmaps of one format; offsets[i] is the byte offset in the source row of the pixel for
// destination pixel i. apart: source and destination are different bitmaps, so pixels may be read ahead of the
// writes before them.
template <class Pixel>
void copyRow(Pixel* to, const uint8_t* from, const ptrdiff_t* offsets, size_t count, bool apart, bool keyed,
             Pixel key)
{
    auto at = [from](ptrdiff_t offset) { return *(const Pixel*)(from + offset); };
    if (!keyed) {
        size_t i = 0;
        // Eight pixels gathered, then stored at once: the loads need not wait behind stores that might overlap them.
        for (; apart && i + 8 <= count; i += 8) {
            const ptrdiff_t* o = offsets + i;
            Pixel eight[8] = {at(o[0]), at(o[1]), at(o[2]), at(o[3]), at(o[4]), at(o[5]), at(o[6]), at(o[7])};
            std::memcpy(to + i, eight, sizeof eight);
        }
        for (; i < count; i++)
            to[i] = at(offsets[i]);
        return;
    }
    // A pixel equal to the key leaves the destination as it was. The test is on raw pixels, so key
    // must already be in the bitmaps' common format.
    for (size_t i = 0; i < count; i++) {
        Pixel p = at(offsets[i]);
        if (p != key)
            to[i] = p;
    }
}

// v held inside the int range.
int saturate(int64_t v)
{
    return (int)std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v));
}

// Puts object into the selection slot, moving the selection mark from the one it held; answers that one.
template <typename T>
T* reselect(T*& slot, T* object)
{
    // A null object changes nothing. The slot itself is used without a check, so it must hold an
    // object at all times; the constructors fill pen_ and brush_ with stock objects for that
    // reason.
    if (!object)
        return nullptr;
    T* old = slot;
    // The new mark is set before the old one is taken away, so reselecting the object already held
    // never leaves it unmarked in between.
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
    // Until selectBitmap supplies a target, this leaves the clip empty.
    updateClip();
}

DeviceContext::DeviceContext(Kind kind, Bitmap* target, GdiPoint origin, const GdiRect& limit)
    : DeviceContext(kind, target, origin, std::vector<GdiRect>{limit})
{
}

// visible lists the parts of the target, in target coordinates, that this context may draw on;
// updateClip cuts them to the bitmap. The list is copied, so the caller's vector need not outlive
// the call.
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
    // font_ stays null while the stock font merely stands in for it, so there may be no mark to
    // take back.
    if (font_)
        font_->removeSelection();
    // selectBitmap marks a target in MEMORY contexts only. A target passed to a constructor gets
    // no mark there, so other kinds leave the bitmap alone.
    if (kind_ == MEMORY && target_)
        target_->removeSelection();
}

GdiFont* DeviceContext::font() const
{
    // The fallback is looked up at each call and not stored, so font_ keeps telling whether a font
    // was really selected.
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
    // Taken through font(), so the first selection answers the stock font rather than the null in
    // font_, and the caller has something to select back.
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
    // Must come before the isSelected test: the current target carries a mark itself and would be
    // refused as taken.
    if (bitmap == target_)
        return bitmap;
    // A bitmap can sit in one context at a time; a second one gets null. Null is also the answer
    // when no bitmap was held before, so it does not by itself mean failure.
    if (bitmap->isSelected())
        return nullptr;
    Bitmap* old = target_;
    bitmap->addSelection();
    if (old)
        old->removeSelection();
    target_ = bitmap;
    // The visible part becomes the whole new bitmap. A rectangle set by selectClipRect stays in
    // force, and updateClip cuts it to the new size.
    visible_.assign(1, GdiRect{0, 0, bitmap->width(), bitmap->height()});
    updateClip();
    return old;
}

GdiObject* DeviceContext::selectObject(GdiObject* obj)
{
    if (!obj)
        return nullptr;
    // The casts rely on kind() telling the real class. A bitmap offered to a context that is not
    // MEMORY ends in null through selectBitmap.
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
    // Keeps the three 8-bit channels of the colour word and drops the top byte.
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
    // An unknown mode is ignored, yet the current mode is still returned, so the result does not
    // show whether the change took place.
    if (mode == BK_TRANSPARENT || mode == BK_OPAQUE)
        bkMode_ = mode;
    return old;
}

GdiPoint DeviceContext::setViewportOrigin(int x, int y)
{
    // No updateClip here: clip_ and clipRects_ are in target coordinates, and clipRect_ is moved
    // by origin_ alone, so the viewport does not affect them.
    GdiPoint old = viewport_;
    viewport_ = GdiPoint{x, y};
    return old;
}

// Rebuilds clip_ and clipRects_ from target_, visible_, origin_ and the selected rectangle; it
// must run after a change to any of these. clip_ is the bounding box of the visible parts, and
// clipRects_ lists them only when there are two or more. Drawing code reads an empty list as clip_
// being the exact area, and every rectangle kept lies inside the bitmap.
void DeviceContext::updateClip()
{
    clip_ = GdiRect{0, 0, 0, 0};
    clipRects_.clear();
    if (!target_)
        return;
    GdiRect bounds = {0, 0, target_->width(), target_->height()};
    if (hasClipRect_) {
        // Moved to target coordinates in 64 bits and cut to the bitmap, so any rectangle is taken.
        GdiRect moved = {saturate((int64_t)clipRect_.left + origin_.x), saturate((int64_t)clipRect_.top + origin_.y),
                         saturate((int64_t)clipRect_.right + origin_.x),
                         saturate((int64_t)clipRect_.bottom + origin_.y)};
        bounds = bounds.intersect(moved);
    }
    for (const GdiRect& v : visible_) {
        GdiRect part = v.intersect(bounds);
        if (part.isEmpty())
            continue;
        // The first part replaces the empty box instead of joining it; a union with 0, 0, 0, 0
        // would stretch the box to the bitmap's corner.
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
    // Null removes the rectangle and restores the full visible area. Each call replaces the former
    // rectangle and does not intersect with it.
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
    // Undoes origin and viewport to answer in the caller's coordinates: with origin 100 and
    // viewport 10, a clip starting at column 130 is reported at 20. The sums are 64-bit, so
    // extreme origins saturate instead of wrapping.
    int64_t dx = -(int64_t)origin_.x - viewport_.x, dy = -(int64_t)origin_.y - viewport_.y;
    box = GdiRect{saturate(clip_.left + dx), saturate(clip_.top + dy), saturate(clip_.right + dx),
                  saturate(clip_.bottom + dy)};
    return clipRects_.empty() ? REGION_SIMPLE : REGION_COMPLEX;
}

// box must lie inside the target, as the rectangles made by updateClip do; row and pointer are
// then in bounds without another check. Coordinates arrive in 64 bits and are narrowed only after
// the cut, and an empty or reversed span draws nothing.
void DeviceContext::fillSpanIn(const GdiRect& box, int64_t y, int64_t x0, int64_t x1, uint32_t pixel)
{
    if (y < box.top || y >= box.bottom)
        return;
    if (x0 < box.left)
        x0 = box.left;
    if (x1 > box.right)
        x1 = box.right;
    if (x0 >= x1)
        return;
    uint8_t* row = target_->row((int)y);
    if (target_->bitsPerPixel() == 16) {
        uint16_t* p = (uint16_t*)row + x0;
        std::fill(p, p + (x1 - x0), (uint16_t)pixel);
    } else {
        uint32_t* p = (uint32_t*)row + x0;
        std::fill(p, p + (x1 - x0), pixel);
    }
}

void DeviceContext::fillSpan(int64_t y, int64_t x0, int64_t x1, uint32_t pixel)
{
    // With several rectangles the gaps between them must stay untouched, so the span is cut to
    // each one in turn and not to their bounding box.
    if (clipRects_.empty()) {
        fillSpanIn(clip_, y, x0, x1, pixel);
        return;
    }
    for (const GdiRect& area : clipRects_)
        fillSpanIn(area, y, x0, x1, pixel);
}

void DeviceContext::stamp(int64_t x, int64_t y, int width, uint32_t pixel)
{
    if (width <= 1) {
        plot(x, y, pixel);
        return;
    }
    // A round dot of the pen's width, centred on the pixel; only its rows inside the clip.
    double r = width / 2.0;
    int64_t top = y - width / 2;
    // Cutting the rows here keeps a wide pen from walking rows that cannot show; fillSpan cuts the
    // columns.
    int64_t first = std::max<int64_t>(top, clip_.top), end = std::min<int64_t>(top + width, clip_.bottom);
    for (int64_t row = first; row < end; row++) {
        double dy = (double)(row - y);
        // The 0.5 below is the centre of the middle column. For width 5 the radius is 2.5: two
        // rows off centre half is 1.5 and columns -1 to 1 are drawn, one row off it is 2.29 and
        // columns -2 to 2 are.
        double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        // Columns relative to the dot's centre, then moved there in 64 bits.
        int x0, x1;
        centreSpan(0.5 - half, 0.5 + half, x0, x1);
        fillSpan(row, x + x0, x + x1, pixel);
    }
}

void DeviceContext::segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Pen& pen, uint32_t pixel,
                            int& dash)
{
    // Bresenham's pixels, visiting only the steps near the clip: the loop starts at the first such step with the
    // minor coordinate ceil((2 i minor - major) / (2 major)) and the error term the loop would have there.
    int64_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    bool xMajor = dx >= dy;
    int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int start = dash;
    // The phase moves on by the full length before any early return, so a segment outside the clip
    // still uses up its share of the pattern. After 30 steps from phase 0 the next segment starts
    // at phase 6.
    dash = (int)((start + major) % kDashPeriod);
    // Both ends coincide: there is no step to draw, and the divisions by 2 * major further down
    // need major above 0.
    if (major == 0)
        return;
    int w = pen.width();
    // Steps whose major coordinate lies within the clip, widened by the pen.
    int64_t from = xMajor ? x1 : y1, dir = xMajor ? sx : sy;
    int64_t low = (xMajor ? clip_.left : clip_.top) - w, high = (xMajor ? clip_.right : clip_.bottom) + w;
    // Step i sits at from + dir * i, so a falling segment swaps the limits. From 100 downwards
    // with a clip of 0 to 50 and w = 1, low is -1, high is 51, and the steps are 49 to 101.
    int64_t first = dir > 0 ? low - from : from - high;
    int64_t last = dir > 0 ? high - from : from - low;
    first = std::max<int64_t>(first, 0);
    // The end point is left out, so a vertex shared by two segments of a polyline belongs to the
    // second one alone and the last point of an open line is not drawn.
    last = std::min<int64_t>(last, major - 1);
    if (first > last)
        return;
    bool dashed = pen.style() == PEN_DASH;
    // The error term of the loop at step `first`, then the usual loop from there.
    __int128 num = (__int128)2 * first * minor - major;
    // Adding 2 * major - 1 turns the division into a ceiling. For major 4, minor 2 and step 2, num
    // is 4 and k = 11 / 8 = 1; err is then 0, just as after running steps 0 and 1.
    int64_t k = num <= 0 ? 0 : (int64_t)((num + 2 * major - 1) / (2 * major));
    int64_t err = (int64_t)((__int128)2 * minor - major + (__int128)2 * first * minor - (__int128)2 * k * major);
    for (int64_t i = first; i <= last; i++) {
        if (!dashed || (start + i) % kDashPeriod < kDashOn) {
            int64_t x = xMajor ? x1 + sx * i : x1 + sx * k;
            int64_t y = xMajor ? y1 + sy * k : y1 + sy * i;
            if (w <= 1)
                plot(x, y, pixel);
            else
                stamp(x, y, w, pixel);
        }
        // Strictly above 0: on a tie the minor coordinate waits one more step. The ceiling above
        // follows the same rule, so changing one without the other would make lines shift with the
        // clip.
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
    // Bad arguments fail first; a missing target or a null pen then counts as success with nothing
    // to draw.
    if (!target_ || pen_->style() == PEN_NULL)
        return true;
    uint32_t pixel = target_->toPixel(pen_->color());
    // One phase runs through the whole polyline, so dashes go on around corners instead of
    // restarting at each vertex.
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
    // Two points enclose no area, so they get the outline alone. The fill comes before the
    // outline, which then covers its edge.
    if (!brush_->isHollow() && count >= 3) {
        uint32_t pixel = target_->toPixel(brush_->color());
        int64_t minY = toY(points[0].y), maxY = minY;
        for (int i = 1; i < count; i++) {
            minY = std::min(minY, toY(points[i].y));
            maxY = std::max(maxY, toY(points[i].y));
        }
        // Cutting to the clip bounds the work by the bitmap's height, however tall the polygon is.
        // The comparisons stay in 64 bits because points may lie far outside.
        minY = std::max<int64_t>(minY, clip_.top);
        maxY = std::min<int64_t>(maxY, clip_.bottom);
        for (int64_t y = minY; y < maxY; y++) {
            // Vertices are whole numbers and the scanline runs through row centres, so it never
            // meets a vertex. Each edge is crossed or missed cleanly and a closed outline gives an
            // even number of crossings.
            double sy = y + 0.5;
            crossings_.clear();
            for (int i = 0; i < count; i++) {
                const GdiPoint& a = points[i];
                const GdiPoint& b = points[(i + 1) % count];
                double ay = (double)toY(a.y), by = (double)toY(b.y);
                // A horizontal edge has no crossing with the scanline; skipping it also avoids
                // dividing by zero below.
                if (ay == by)
                    continue;
                if (sy < std::min(ay, by) || sy >= std::max(ay, by))
                    continue;
                double ax = (double)toX(a.x), bx = (double)toX(b.x);
                crossings_.push_back(ax + (sy - ay) * (bx - ax) / (by - ay));
            }
            std::sort(crossings_.begin(), crossings_.end());
            // Sorted crossings are taken in pairs, which is the even-odd rule: areas enclosed
            // twice stay open. A square from 0 to 4 crosses at 0 and 4 and fills columns 0 to 3.
            for (size_t k = 0; k + 1 < crossings_.size(); k += 2) {
                int x0, x1;
                centreSpan(crossings_[k], crossings_[k + 1], x0, x1);
                fillSpan(y, x0, x1, pixel);
            }
        }
    }
    if (pen_->style() != PEN_NULL) {
        uint32_t pixel = target_->toPixel(pen_->color());
        // The modulo closes the outline from the last point back to the first, and the dash phase
        // carries over that edge too.
        int dash = 0;
        for (int i = 0; i < count; i++) {
            const GdiPoint& a = points[i];
            const GdiPoint& b = points[(i + 1) % count];
            segment(toX(a.x), toY(a.y), toX(b.x), toY(b.y), *pen_, pixel, dash);
        }
    }
    return true;
}

// Common body of roundRect and ellipse. outer gives the figure's columns on a row, inner those
// left inside the pen's band; the pen gets the difference and the brush gets inner. The frame
// therefore lies wholly within the figure's box. The caller must have checked target_.
template <class SpanOf>
void DeviceContext::shape(int64_t top, int64_t bottom, SpanOf outer, SpanOf inner)
{
    bool outline = pen_->style() != PEN_NULL;
    bool fill = !brush_->isHollow();
    uint32_t penPixel = target_->toPixel(pen_->color());
    uint32_t brushPixel = target_->toPixel(brush_->color());
    // Rows inside the clip only, so the bounds fit an int.
    top = std::max<int64_t>(top, clip_.top);
    bottom = std::min<int64_t>(bottom, clip_.bottom);
    for (int64_t row = top; row < bottom; row++) {
        int y = (int)row;
        Span o = outer(y);
        if (o.x0 >= o.x1)
            continue;
        // Without an outline the brush takes the whole outer span; the inner figure, shrunk by the
        // pen's width, is not consulted.
        if (!outline) {
            if (fill)
                fillSpan(y, o.x0, o.x1, brushPixel);
            continue;
        }
        Span in = inner(y);
        // Rows within the top or bottom edge of the frame have no inside, and neither do figures
        // thinner than two pen widths; the pen then covers the full row.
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
    // Zero arcs give zero radii, so RoundRectSpan never insets a row and the corners stay square.
    return roundRect(left, top, right, bottom, 0, 0);
}

bool DeviceContext::roundRect(int left, int top, int right, int bottom, int arcWidth, int arcHeight)
{
    if (!target_)
        return true;
    // Corners may come in any order; min and max sort them before the move to target coordinates.
    // Right and bottom are exclusive: 0 to 10 covers columns 0 to 9.
    double l = (double)toX(std::min(left, right)), r = (double)toX(std::max(left, right));
    double t = (double)toY(std::min(top, bottom)), b = (double)toY(std::max(top, bottom));
    // An arc is a full diameter, cut to the box and then halved, so opposite corners cannot
    // overlap: an arc of 20 in a box 10 wide gives a radius of 5.
    double rw = std::min(std::fabs((double)arcWidth), r - l) / 2, rh = std::min(std::fabs((double)arcHeight), b - t) / 2;
    int w = pen_->width();
    RoundRectSpan outer{l, t, r, b, rw, rh};
    // Shrinking box and radii by the same w keeps the band even around the corners. Radii stop at
    // 0, so a pen wider than the radius leaves square inner corners.
    RoundRectSpan inner{l + w, t + w, r - w, b - w, std::max(0.0, rw - w), std::max(0.0, rh - w)};
    shape((int64_t)t, (int64_t)b, outer, inner);
    return true;
}

bool DeviceContext::ellipse(int left, int top, int right, int bottom)
{
    if (!target_)
        return true;
    double l = (double)toX(std::min(left, right)), r = (double)toX(std::max(left, right));
    double t = (double)toY(std::min(top, bottom)), b = (double)toY(std::max(top, bottom));
    int w = pen_->width();
    EllipseSpan outer{l, t, r, b};
    // If the pen is wider than half the box, this box turns inside out; EllipseSpan answers empty
    // spans and the ellipse is filled with the pen.
    EllipseSpan inner{l + w, t + w, r - w, b - w};
    shape((int64_t)t, (int64_t)b, outer, inner);
    return true;
}

bool DeviceContext::fillRect(const GdiRect& rect, const Brush* brush)
{
    if (!brush)
        return false;
    if (!target_ || brush->isHollow())
        return true;
    uint32_t pixel = target_->toPixel(brush->color());
    // The rectangle is not sorted as in roundRect: if right <= left or bottom <= top, nothing is
    // filled.
    int64_t x0 = toX(rect.left), x1 = toX(rect.right);
    int64_t y0 = std::max<int64_t>(toY(rect.top), clip_.top), y1 = std::min<int64_t>(toY(rect.bottom), clip_.bottom);
    for (int64_t y = y0; y < y1; y++)
        fillSpan(y, x0, x1, pixel);
    return true;
}

ColorRef DeviceContext::getPixel(int x, int y) const
{
    if (!target_)
        return kInvalidColor;
    // Kept in 64 bits until inside has accepted the position; the narrowing to int comes after
    // that.
    int64_t tx = toX(x), ty = toY(y);
    if (!inside(tx, ty))
        return kInvalidColor;
    return target_->toColorRef(target_->rawPixel((int)tx, (int)ty));
}

ColorRef DeviceContext::setPixel(int x, int y, ColorRef color)
{
    if (!target_)
        return kInvalidColor;
    int64_t tx = toX(x), ty = toY(y);
    if (!inside(tx, ty))
        return kInvalidColor;
    uint32_t p = target_->toPixel(color);
    target_->setRawPixel((int)tx, (int)ty, p);
    // Answers the colour as stored, which can differ from the one asked for: white in a 5:6:5
    // bitmap comes back as 0xF8FCF8.
    return target_->toColorRef(p);
}

bool DeviceContext::blit(int dx, int dy, int dw, int dh, const DeviceContext& src, int sx, int sy, int sw, int sh,
                         bool keyed, ColorRef key)
{
    // Sizes must be positive, so there is no mirroring, and the later divisions by dw and dh are
    // sound. Unlike the shapes, a blit without a target or a source bitmap reports failure.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    const Bitmap* from = src.target_;
    if (!target_ || !from)
        return false;
    int64_t x0 = toX(dx), y0 = toY(dy);
    // The source position goes through the source's own origins, but its clip is not consulted;
    // reading is limited by the source bitmap's edges alone.
    int64_t fx = src.toX(sx), fy = src.toY(sy);
    if (clipRects_.empty()) {
        blitInto(clip_, x0, y0, dw, dh, *from, fx, fy, sw, sh, keyed, key);
        return true;
    }
    // Each area gets the uncut box, so the mapping from destination to source pixels is the same
    // in all of them and a scaled picture has no seams between areas.
    for (const GdiRect& area : clipRects_)
        blitInto(area, x0, y0, dw, dh, *from, fx, fy, sw, sh, keyed, key);
    return true;
}

void DeviceContext::blitInto(const GdiRect& area, int64_t x0, int64_t y0, int dw, int dh, const Bitmap& from,
                             int64_t fx, int64_t fy, int sw, int sh, bool keyed, ColorRef key)
{
    // The destination box cut to the area, in 64 bits: the box may reach past the int range.
    int64_t left = std::max<int64_t>(x0, area.left), top = std::max<int64_t>(y0, area.top);
    int64_t right = std::min<int64_t>(x0 + dw, area.right), bottom = std::min<int64_t>(y0 + dh, area.bottom);
    if (left >= right || top >= bottom)
        return;
    bool same = target_->sameFormat(from);
    // The key is reduced to the source's format once and compared with raw pixels. Colours that
    // fall on the same pixel are all left out: in 5:6:5, red 248 to 255 are one value.
    uint32_t keyPixel = from.toPixel(key);
    bool scaled = dw != sw || dh != sh;
    if (!scaled && !keyed && same) {
        // Source pixels must come from inside the source bitmap.
        int64_t sl = std::max<int64_t>(left - x0 + fx, 0), st = std::max<int64_t>(top - y0 + fy, 0);
        int64_t sr = std::min<int64_t>(right - x0 + fx, from.width()), sb = std::min<int64_t>(bottom - y0 + fy, from.height());
        if (sl >= sr || st >= sb)
            return;
        int bpp = target_->bytesPerPixel();
        for (int64_t y = st; y < sb; y++)
            std::memmove(target_->row((int)(y - fy + y0)) + (sl - fx + x0) * bpp, from.row((int)y) + sl * bpp,
                         (size_t)(sr - sl) * bpp);
        return;
    }
    if (same) {
        blitSameFormat(left, top, right, bottom, x0, y0, dw, dh, from, fx, fy, sw, sh, keyed, keyPixel);
        return;
    }
    // Different formats: each pixel passes through a colour word. Positions that fall outside the
    // source leave the destination unchanged, and the key is tested before conversion, while the
    // pixel is still in the source's format.
    for (int64_t y = top; y < bottom; y++) {
        // The source row under the centre of this row; y - y0 < dh, so the product fits 128 bits with room.
        int64_t srcY = fy + (int64_t)(((__int128)(2 * (y - y0) + 1) * sh) / (2 * (int64_t)dh));
        if (srcY < 0 || srcY >= from.height())
            continue;
        for (int64_t x = left; x < right; x++) {
            int64_t srcX = fx + (int64_t)(((__int128)(2 * (x - x0) + 1) * sw) / (2 * (int64_t)dw));
            if (srcX < 0 || srcX >= from.width())
                continue;
            uint32_t p = from.rawPixel((int)srcX, (int)srcY);
            if (keyed && p == keyPixel)
                continue;
            target_->setRawPixel((int)x, (int)y, target_->toPixel(from.toColorRef(p)));
        }
    }
}

void DeviceContext::blitSameFormat(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t x0, int64_t y0,
                                   int dw, int dh, const Bitmap& from, int64_t fx, int64_t fy, int sw, int sh,
                                   bool keyed, uint32_t keyPixel)
{
    // The source columns under the destination columns, found once for all rows. The source position never falls
    // as the destination position grows, so the columns inside the source are one run.
    columns_.clear();
    int64_t first = left;
    NearestStep column(left - x0, dw, sw);
    for (int64_t x = left; x < right; x++, column.next()) {
        int64_t srcX = fx + column.at();
        if (srcX < 0) {
            // first ends up as the destination column that belongs to columns_[0]; it moves along
            // only while source columns are still left of the bitmap.
            first = x + 1;
            continue;
        }
        if (srcX >= from.width())
            break;
        columns_.push_back((ptrdiff_t)srcX * from.bytesPerPixel());
    }
    if (columns_.empty())
        return;
    // A blit within one bitmap reads each pixel after the writes before it, as the pixel-by-pixel blit does.
    const bool apart = &from != target_;
    // NearestStep needs a start of 0 or more, which holds because blitInto has cut top to at least
    // y0 and left to at least x0. next runs in the loop header, so rows skipped by continue still
    // advance it.
    NearestStep row(top - y0, dh, sh);
    for (int64_t y = top; y < bottom; y++, row.next()) {
        int64_t srcY = fy + row.at();
        if (srcY < 0)
            continue;
        if (srcY >= from.height())
            break;
        // Both bitmaps share a format here, so the target's pixel size also fits the source
        // offsets and the key.
        uint8_t* to = target_->row((int)y) + first * target_->bytesPerPixel();
        if (target_->bitsPerPixel() == 16)
            copyRow((uint16_t*)to, from.row((int)srcY), columns_.data(), columns_.size(), apart, keyed,
                    (uint16_t)keyPixel);
        else
            copyRow((uint32_t*)to, from.row((int)srcY), columns_.data(), columns_.size(), apart, keyed, keyPixel);
    }
}

bool DeviceContext::bitBlt(int dx, int dy, int width, int height, const DeviceContext& src, int sx, int sy)
{
    // Equal sizes on both sides, so blitInto sees no scaling and can copy whole rows when the
    // formats match.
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

// Draws the background cell if the mode is opaque, then the glyphs. target_ must be set and text
// valid for length units; extTextOut checks both.
void DeviceContext::drawText(int x, int y, const MCHAR* text, int length)
{
    GdiFont* f = font();
    if (!f)
        return;
    int angle = f->quadrantAngle();
    int64_t ox = toX(x), oy = toY(y);
    // (u, v): along the baseline and down the cell, from the cell's top-left corner; target positions in 64 bits.
    auto place = [&](int64_t u, int64_t v, int64_t& px, int64_t& py) {
        // Quarter turns in tenths of a degree; other angles are drawn upright. The -1 terms arise
        // because a pixel covers the space after its coordinate: at 900 the cell's first pixel is
        // the one just above the origin, at oy - 1.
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
    // Held to the end, so the glyph references below are used under the lock. std::mutex is not
    // recursive: nothing called from here may lock it again.
    std::lock_guard<std::mutex> guard(f->mutex());
    if (bkMode_ == BK_OPAQUE) {
        int64_t extent = 0;
        // nextCodePoint moves i forward itself, so a character can take more than one unit of
        // text; the loop has no step of its own.
        for (int i = 0; i < length;)
            extent += f->glyph(GdiFont::nextCodePoint(text, length, i)).advance;
        int64_t ax, ay, bx, by;
        place(0, 0, ax, ay);
        // The two opposite corner pixels are both inclusive, and turning may swap them, hence min
        // and max. At 900 from (0, 20), extent 10 and height 5 give corners (0, 19) and (4, 10):
        // rows 10 to 19, columns 0 to 4.
        place(extent - 1, tm.height - 1, bx, by);
        uint32_t bk = target_->toPixel(bkColor_);
        int64_t first = std::max<int64_t>(std::min(ay, by), clip_.top);
        int64_t last = std::min<int64_t>(std::max(ay, by), clip_.bottom - 1);
        for (int64_t row = first; row <= last; row++)
            fillSpan(row, std::min(ax, bx), std::max(ax, bx) + 1, bk);
    }
    uint32_t ink = target_->toPixel(textColor_);
    int64_t pen = 0;
    for (int i = 0; i < length;) {
        const GdiFont::Glyph& g = f->glyph(GdiFont::nextCodePoint(text, length, i));
        for (int gy = 0; gy < g.rows; gy++) {
            // Glyph bitmaps hold one byte per pixel, g.width bytes a row; any nonzero byte is
            // drawn in full ink, with no blending.
            const uint8_t* bits = g.bits.data() + (size_t)gy * g.width;
            // Distance from the cell's top to this glyph row: with an ascent of 12 and a glyph top
            // of 9, the first row lies 3 pixels down.
            int v = tm.ascent - g.top + gy;
            // Upright text keeps a glyph row on one target row, so rows outside the clip are
            // dropped whole. When turned by 900 or 2700 a glyph row becomes a column, and each
            // pixel is placed by itself.
            if (angle == 0) {
                int64_t py = oy + v;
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
                int64_t px, py;
                place(pen + g.left + gx, v, px, py);
                plot(px, py, ink);
            }
        }
        // Added for glyphs without pixels too, so blanks still move the text on by the same widths
        // the background was measured with.
        pen += g.advance;
    }
}

bool DeviceContext::textOut(int x, int y, const MCHAR* text, int length)
{
    return extTextOut(x, y, false, nullptr, text, length);
}

bool DeviceContext::extTextOut(int x, int y, bool opaque, const GdiRect* rect, const MCHAR* text, int length)
{
    // Null text is accepted with length 0, which lets a caller fill just the rectangle.
    if (length < 0 || (length > 0 && !text))
        return false;
    if (!target_)
        return true;
    // Filled before the text so that the text lies on top, and in the background colour whatever
    // the background mode is. The rectangle bounds this fill only; the text is not cut to it.
    if (opaque && rect) {
        uint32_t bk = target_->toPixel(bkColor_);
        int64_t y0 = std::max<int64_t>(toY(rect->top), clip_.top);
        int64_t y1 = std::min<int64_t>(toY(rect->bottom), clip_.bottom);
        for (int64_t row = y0; row < y1; row++)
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
    // Empty text never reaches the font, since text may be null then; the height is still the
    // font's. No target is needed to measure.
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
    // widths must have room for last - first + 1 entries; the range includes last.
    if (!f || !widths || last < first || first < 0)
        return false;
    for (int c = first; c <= last; c++) {
        CharAbc abc = f->charAbc((uint32_t)c);
        // The full step to the next character: the space before it, its body and the space after
        // it, which is why the three parts are summed.
        widths[c - first] = abc.a + abc.b + abc.c;
    }
    return true;
}

bool DeviceContext::getCharAbcWidths(int first, int last, CharAbc* abc) const
{
    GdiFont* f = font();
    if (!f || !abc || last < first || first < 0)
        return false;
    // Same range rules as getCharWidths, but the three parts are handed over unsummed, entry 0
    // belonging to first.
    for (int c = first; c <= last; c++)
        abc[c - first] = f->charAbc((uint32_t)c);
    return true;
}

} // namespace plat
