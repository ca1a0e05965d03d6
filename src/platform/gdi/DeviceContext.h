// A device context: drawing state (pen, brush, font, bitmap, colours, clip, origin) and the drawing primitives.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Pen.h"

namespace plat {

// Coordinates handed to the drawing calls are logical: the viewport origin is added to reach the context's own
// coordinates, in which the clip is given; the context's origin in its bitmap is added to reach the pixels.
// Fills leave out the right and bottom edges; a line leaves out its last pixel.
class DeviceContext {
public:
    enum Kind { SCREEN, WINDOW, PAINT, MEMORY };

    // A memory context: nothing is drawn until a bitmap is selected.
    DeviceContext();
    // A context over target (not owned) whose (0, 0) lies at origin in target; drawing stays inside limit
    // (target coordinates). Screen, window and paint contexts are made this way.
    DeviceContext(Kind kind, Bitmap* target, GdiPoint origin, const GdiRect& limit);
    // As above, drawing inside the union of disjoint rectangles (target coordinates): the visible part of a window
    // that other windows partly cover.
    DeviceContext(Kind kind, Bitmap* target, GdiPoint origin, const std::vector<GdiRect>& visible);
    // Deselects everything it holds.
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    Kind kind() const { return kind_; }
    // The bitmap drawn into; null for a memory context without one.
    Bitmap* target() const { return target_; }

    // Selection returns the object it replaces (null when none was selected).
    Pen* selectPen(Pen* pen);
    Brush* selectBrush(Brush* brush);
    GdiFont* selectFont(GdiFont* font);
    // Memory contexts only: answers the bitmap it replaces (null for none). Nothing changes when the bitmap is in
    // another context or this is no memory context; target() tells whether it was selected.
    Bitmap* selectBitmap(Bitmap* bitmap);
    // The above by the object's kind.
    GdiObject* selectObject(GdiObject* obj);
    Pen* pen() const { return pen_; }
    Brush* brush() const { return brush_; }
    // The selected font, else the stock font.
    GdiFont* font() const;

    ColorRef setTextColor(ColorRef color);
    ColorRef textColor() const { return textColor_; }
    ColorRef setBkColor(ColorRef color);
    ColorRef bkColor() const { return bkColor_; }
    int setBkMode(int mode);
    int bkMode() const { return bkMode_; }
    GdiPoint setViewportOrigin(int x, int y);
    GdiPoint viewportOrigin() const { return viewport_; }

    // A rectangular clip in the context's coordinates; null removes it. Returns the kind of the resulting clip.
    int selectClipRect(const GdiRect* rect);
    // The box drawing is limited to, in logical coordinates; REGION_NULL when it is empty, REGION_COMPLEX when
    // only parts of the box are visible.
    int getClipBox(GdiRect& box) const;

    bool line(int x1, int y1, int x2, int y2);
    bool polyline(const GdiPoint* points, int count);
    // Filled with the brush by the even-odd rule, outlined with the pen.
    bool polygon(const GdiPoint* points, int count);
    bool rectangle(int left, int top, int right, int bottom);
    bool roundRect(int left, int top, int right, int bottom, int arcWidth, int arcHeight);
    bool ellipse(int left, int top, int right, int bottom);
    bool fillRect(const GdiRect& rect, const Brush* brush);

    ColorRef getPixel(int x, int y) const;
    // Returns the colour actually stored, or kInvalidColor outside the clip.
    ColorRef setPixel(int x, int y, ColorRef color);

    bool bitBlt(int dx, int dy, int width, int height, const DeviceContext& src, int sx, int sy);
    // Nearest-neighbour scaling.
    bool stretchBlt(int dx, int dy, int dw, int dh, const DeviceContext& src, int sx, int sy, int sw, int sh);
    // As stretchBlt, leaving out source pixels of the key colour.
    bool transparentBlt(int dx, int dy, int dw, int dh, const DeviceContext& src, int sx, int sy, int sw, int sh,
                        ColorRef key);

    // Text with (x, y) the top-left corner of the text's cell, turned by the font's angle.
    bool textOut(int x, int y, const MCHAR* text, int length);
    // As textOut; with opaque set, rect is filled with the background colour first.
    bool extTextOut(int x, int y, bool opaque, const GdiRect* rect, const MCHAR* text, int length);
    bool getTextExtent(const MCHAR* text, int length, GdiSize& size) const;
    bool getTextMetrics(TextMetrics& metrics) const;
    bool getCharWidths(int first, int last, int* widths) const;
    bool getCharAbcWidths(int first, int last, CharAbc* abc) const;

private:
    void updateClip();
    // Target coordinates are 64-bit: a logical coordinate near the int limits plus the origins does not fit 32 bits.
    int64_t toX(int x) const { return (int64_t)x + viewport_.x + origin_.x; }
    int64_t toY(int y) const { return (int64_t)y + viewport_.y + origin_.y; }
    void fillSpan(int64_t y, int64_t x0, int64_t x1, uint32_t pixel);
    bool inside(int64_t x, int64_t y) const
    {
        if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom)
            return false;
        if (clipRects_.empty())
            return true;
        for (const GdiRect& r : clipRects_)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    }
    void plot(int64_t x, int64_t y, uint32_t pixel)
    {
        if (inside(x, y))
            target_->setRawPixel((int)x, (int)y, pixel);
    }
    void fillSpanIn(const GdiRect& box, int64_t y, int64_t x0, int64_t x1, uint32_t pixel);
    void stamp(int64_t x, int64_t y, int width, uint32_t pixel);
    // A segment in target coordinates without its last pixel; dash keeps the pattern's phase across segments.
    void segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Pen& pen, uint32_t pixel, int& dash);
    // Fills and outlines a shape given by its span on each row; inner is the same shape inset by the pen.
    template <class SpanOf>
    void shape(int64_t top, int64_t bottom, SpanOf outer, SpanOf inner);
    bool blit(int dx, int dy, int dw, int dh, const DeviceContext& src, int sx, int sy, int sw, int sh, bool keyed,
              ColorRef key);
    // The part of a blit that lands in area (target coordinates).
    void blitInto(const GdiRect& area, int64_t x0, int64_t y0, int dw, int dh, const Bitmap& from, int64_t fx,
                  int64_t fy, int sw, int sh, bool keyed, ColorRef key);
    // A scaled or keyed blitInto between bitmaps of one format, cut to [left, right) x [top, bottom): raw pixels are
    // copied through a table of source columns, without a division per pixel.
    void blitSameFormat(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t x0, int64_t y0, int dw,
                        int dh, const Bitmap& from, int64_t fx, int64_t fy, int sw, int sh, bool keyed,
                        uint32_t keyPixel);
    void drawText(int x, int y, const MCHAR* text, int length);

    Kind kind_;
    Bitmap* target_ = nullptr;
    GdiPoint origin_ = {0, 0};
    std::vector<GdiRect> visible_;
    bool hasClipRect_ = false;
    GdiRect clipRect_ = {0, 0, 0, 0};
    // Where pixels may be written, target coordinates: the bounding box, and the rectangles when it is more than one.
    GdiRect clip_ = {0, 0, 0, 0};
    std::vector<GdiRect> clipRects_;
    GdiPoint viewport_ = {0, 0};
    Pen* pen_;
    Brush* brush_;
    GdiFont* font_ = nullptr;
    ColorRef textColor_ = 0;
    ColorRef bkColor_ = 0xFFFFFF;
    int bkMode_ = BK_OPAQUE;
    std::vector<double> crossings_;
    // A scaled or keyed blit's source column for each destination column (a byte offset in the source row), kept
    // to spare an allocation per blit.
    std::vector<ptrdiff_t> columns_;
};

} // namespace plat
