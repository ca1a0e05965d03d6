// The toolkit's drawing context: translation, clip, colours, font, stroke and the drawing operations of a paint.
#include "mawt/Graphics.h"

#include <algorithm>
#include <cstdint>

#include "mawt/FontMetrics.h"
#include "mawt/Rectangle.h"

namespace {

// Sums and differences of coordinates and the translation are taken in 64 bits and held at the ends of the int
// range: near the int limits they do not fit an int.
int saturate(int64_t v)
{
    return (int)std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v));
}

}  // namespace

Graphics::Graphics(int left, int top, int right, int bottom)
    : baseLeft(left), baseTop(top), baseRight(right), baseBottom(bottom)
{
}

Graphics::~Graphics()
{
    delete[] points;
}

void Graphics::dispose() {}

void Graphics::takeBuffer(Graphics* other)
{
    if (!other)
        return;
    delete[] points;
    points = other->points;
    pointCapacity = other->pointCapacity;
    other->points = nullptr;
    other->pointCapacity = 0;
    delete other;
}

const Color& Graphics::getColor() const
{
    return fillColor;
}

void Graphics::setColor(const Color& color)
{
    fillColor.value = color.value;
    penColor.value = color.value;
}

void Graphics::setFont(const Font& f)
{
    font = f;
    fontChanged = true;
}

const Font& Graphics::getFont() const
{
    return font;
}

FontMetrics* Graphics::getFontMetrics()
{
    return getFontMetrics(font);
}

void Graphics::setStroke(int width, const Color* color, int style)
{
    if (width != lineWidth || style != lineStyle) {
        lineWidth = width;
        lineStyle = style;
        penChanged = true;
    }
    if (color)
        penColor.value = color->value;
}

void Graphics::clipRect(const Rectangle& r)
{
    clipRect(r.x, r.y, r.width, r.height);
}

void Graphics::setClip(const Rectangle& r)
{
    setClip(r.x, r.y, r.width, r.height);
}

void Graphics::setClip(int x, int y, int w, int h)
{
    // Device coordinates: cut without the translation, which they may not survive a round trip through near the
    // int limits.
    int savedTx = tx, savedTy = ty;
    tx = ty = 0;
    clipRect(x, y, w, h);
    tx = savedTx;
    ty = savedTy;
}

void Graphics::getClipBounds(Rectangle& out) const
{
    out.setBounds(saturate((int64_t)clipLeft - tx), saturate((int64_t)clipTop - ty), clipRight - clipLeft,
                  clipBottom - clipTop);
}

void Graphics::translate(int dx, int dy)
{
    setTranslation(saturate((int64_t)tx + dx), saturate((int64_t)ty + dy));
}

void Graphics::setTranslation(int x, int y)
{
    tx = x;
    ty = y;
}

void Graphics::getTranslation(int& x, int& y) const
{
    x = tx;
    y = ty;
}

void Graphics::draw3DRect(int x, int y, int w, int h, bool raised)
{
    Color saved = penColor;
    int savedWidth = lineWidth, savedStyle = lineStyle;
    Color light = penColor.brighter(), dark = penColor.darker();
    setStroke(1, raised ? &light : &dark, 1);
    drawLine(x, y, x, y + h);
    drawLine(x + 1, y, x + w - 1, y);
    setStroke(1, raised ? &dark : &light, 1);
    drawLine(x + 1, y + h, x + w, y + h);
    drawLine(x + w, y, x + w, y + h - 1);
    setStroke(savedWidth, &saved, savedStyle);
}

void Graphics::fill3DRect(int x, int y, int w, int h, bool raised)
{
    fillRect(x + 1, y + 1, w - 2, h - 2);
    draw3DRect(x, y, w, h, raised);
}

void Graphics::drawPolylines(const int* runs, size_t size)
{
    forEachPolyline(runs, size, [this](const int* xs, const int* ys, int n) { drawPolyline(xs, ys, n); });
}

void Graphics::drawStringFixed(const String& s, int x, int y, int, int)
{
    drawString(s, x >> 16, y >> 16);
}

void Graphics::setDeferredFill(bool on)
{
    deferFill = on;
}

void Graphics::setAntiAliasing(bool on)
{
    antiAliasing = on;
}

void Graphics::flushPendingFill()
{
    if (!fillPending)
        return;
    fillPending = false;
    Color savedColor = fillColor;
    bool savedDefer = deferFill;
    fillColor.value = pendingColor.value;
    deferFill = false;
    // The clip is in device coordinates: filled without the translation, which it may not survive a round trip
    // through near the int limits.
    int savedTx = tx, savedTy = ty;
    tx = ty = 0;
    fillRect(clipLeft, clipTop, clipRight - clipLeft, clipBottom - clipTop);
    tx = savedTx;
    ty = savedTy;
    fillColor.value = savedColor.value;
    deferFill = savedDefer;
}
