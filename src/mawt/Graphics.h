// The toolkit's drawing context: translation, clip, colours, font, stroke and the drawing operations of a paint.
#pragma once

#include <cstddef>

#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mbase/String.h"
#include "platform/gdi/GdiTypes.h"

class FontMetrics;
class Image;
class Rectangle;

class Graphics {
public:
    // The base rectangle in device coordinates; the clip starts as 0, 0, 16383, 16383.
    Graphics(int baseLeft, int baseTop, int baseRight, int baseBottom);
    virtual ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    virtual void dispose();
    // Takes over other's point buffer (this one's is expected empty) and deletes other.
    virtual void takeBuffer(Graphics* other);
    virtual const Color& getColor() const;
    // Fill and pen colour.
    virtual void setColor(const Color& color);
    virtual void setFont(const Font& font);
    virtual const Font& getFont() const;
    // A new metrics object that the caller deletes.
    virtual FontMetrics* getFontMetrics(const Font& font) = 0;
    virtual FontMetrics* getFontMetrics();
    // Width and style (0 none, 1 solid, else dashed) mark the pen for rebuilding when they change; a colour
    // given becomes the pen colour.
    virtual void setStroke(int width, const Color* color, int style);
    virtual void resetClip() = 0;
    virtual void clipRect(const Rectangle& r);
    // Intersects the clip with the translated rectangle.
    virtual void clipRect(int x, int y, int w, int h) = 0;
    virtual void setClip(const Rectangle& r);
    // A rectangle in device coordinates, intersected with the current clip.
    virtual void setClip(int x, int y, int w, int h);
    virtual void getClipBounds(Rectangle& out) const;
    virtual void translate(int dx, int dy);
    virtual void setTranslation(int x, int y);
    virtual void getTranslation(int& x, int& y) const;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    virtual void drawRect(int x, int y, int w, int h) = 0;
    virtual void fillRect(int x, int y, int w, int h) = 0;
    virtual void draw3DRect(int x, int y, int w, int h, bool raised);
    virtual void fill3DRect(int x, int y, int w, int h, bool raised);
    virtual void drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) = 0;
    virtual void fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight, bool outline) = 0;
    // The ellipse in the box between two corners.
    virtual void fillOval(int left, int top, int right, int bottom, bool outline) = 0;
    virtual void drawPolyline(const int* xs, const int* ys, int n) = 0;
    // Polylines one after another in runs: each a point count (its sign is the caller's own mark and ignored),
    // then its x values and its y values; one of fewer than two points draws nothing. The same as drawPolyline for
    // each in turn, here that call; a graphics sets up once for them all.
    virtual void drawPolylines(const int* runs, size_t size);
    virtual void fillPolygon(const int* xs, const int* ys, int n, bool outline) = 0;
    // Opacity in 256ths: 0 nothing, 255 and above opaque, between blends (where the graphics supports it).
    virtual void drawImage(Image* image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                           int opacity) = 0;
    virtual void drawImage(Image* image, int x, int y, int w, int h, int opacity) = 0;
    virtual void drawImage(Image* image, int x, int y, int opacity) = 0;
    // y is the baseline.
    virtual void drawString(const String& s, int x, int y) = 0;
    virtual void drawStringOpaque(const String& s, int x, int y, const Color& textColor, FontMetrics* metrics) = 0;
    // Position (and, for graphics that honour it, direction) in 16.16 fixed point; here drawString at the whole
    // pixel.
    virtual void drawStringFixed(const String& s, int x, int y, int dx = 0x10000, int dy = 0);
    virtual void setDeferredFill(bool on);
    virtual void flush() = 0;
    virtual void setAntiAliasing(bool on);
    // Paints a waiting full-clip fill.
    virtual void flushPendingFill();
    // Fills the point buffer with the translated points (and the first again when close is set and the outline
    // is open); answers the count.
    virtual int buildPoints(const int* xs, const int* ys, int n, bool close) = 0;

    // Calls line(xs, ys, n) for each polyline of runs (as drawPolylines reads them) with at least two points.
    template <typename Line>
    static void forEachPolyline(const int* runs, size_t size, Line&& line)
    {
        for (size_t i = 0; i < size;) {
            const int n = runs[i] < 0 ? -runs[i] : runs[i];
            if (n > 1)
                line(runs + i + 1, runs + i + 1 + n, n);
            i += 1 + 2 * (size_t)n;
        }
    }

    int tx = 0;
    int ty = 0;
    Color fillColor;
    Color penColor;
    Font font;
    bool fontChanged = true;
    int lineWidth = 1;
    int lineStyle = 1;
    bool penChanged = true;
    bool deferFill = false;
    bool fillPending = false;
    Color pendingColor;
    int baseLeft;
    int baseTop;
    int baseRight;
    int baseBottom;
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 16383;
    int clipBottom = 16383;
    int pointCapacity = 0;
    plat::GdiPoint* points = nullptr;
    bool antiAliasing = false;
};
