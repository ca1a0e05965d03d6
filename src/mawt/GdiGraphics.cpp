// Graphics over a platform device context, with cached pens, brushes and text colour and a deferred clear.
#include "mawt/GdiGraphics.h"

#include <algorithm>

#include "mawt/GdiFontMetrics.h"
#include "mawt/Image.h"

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
    int x1 = x + tx, y1 = y + ty;
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    clipLeft = std::max({baseLeft, x1, clipLeft});
    clipTop = std::max({baseTop, y1, clipTop});
    clipRight = std::min({baseRight, x1 + w, clipRight});
    clipBottom = std::min({baseBottom, y1 + h, clipBottom});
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

void GdiGraphics::drawLine(int x1, int y1, int x2, int y2)
{
    if (!context)
        return;
    flushPendingFill();
    preparePen();
    context->line(x1 + tx, y1 + ty, x2 + tx, y2 + ty);
}

void GdiGraphics::drawRect(int x, int y, int w, int h)
{
    if (!context)
        return;
    flushPendingFill();
    preparePen();
    x += tx;
    y += ty;
    plat::GdiPoint pts[5] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
    context->polyline(pts, 5);
}

void GdiGraphics::fillRect(int x, int y, int w, int h)
{
    if (!context)
        return;
    int left = x + tx, top = y + ty, right = left + w, bottom = top + h;
    if (deferFill && left <= clipLeft && top <= clipTop && right >= clipRight && bottom >= clipBottom) {
        fillPending = true;
        pendingColor.value = fillColor.value;
        return;
    }
    flushPendingFill();
    prepareBrush();
    context->fillRect(plat::GdiRect{left, top, right, bottom}, context->brush());
}

void GdiGraphics::drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight)
{
    if (!context)
        return;
    flushPendingFill();
    preparePen();
    plat::Brush* previous = context->selectBrush((plat::Brush*)plat::GdiObject::stock(plat::GdiObject::NULL_BRUSH));
    context->roundRect(x + tx, y + ty, x + tx + w, y + ty + h, arcWidth, arcHeight);
    context->selectBrush(previous);
}

void GdiGraphics::fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight, bool outline)
{
    if (!context)
        return;
    flushPendingFill();
    prepareBrush();
    withOutline(outline, [&] { context->roundRect(x + tx, y + ty, x + tx + w, y + ty + h, arcWidth, arcHeight); });
}

void GdiGraphics::fillOval(int left, int top, int right, int bottom, bool outline)
{
    if (!context)
        return;
    flushPendingFill();
    prepareBrush();
    withOutline(outline, [&] { context->ellipse(left + tx, top + ty, right + tx, bottom + ty); });
}

void GdiGraphics::drawPolyline(const int* xs, const int* ys, int n)
{
    if (!context || n < 2)
        return;
    flushPendingFill();
    preparePen();
    int count = buildPoints(xs, ys, n, false);
    context->polyline(points, count);
}

void GdiGraphics::fillPolygon(const int* xs, const int* ys, int n, bool outline)
{
    if (!context || n < 1)
        return;
    flushPendingFill();
    prepareBrush();
    withOutline(outline, [&] {
        int count = buildPoints(xs, ys, n, false);
        context->polygon(points, count);
    });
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
    for (int i = 0; i < n; i++)
        points[i] = plat::GdiPoint{xs[i] + tx, ys[i] + ty};
    if (closing)
        points[n] = plat::GdiPoint{xs[0] + tx, ys[0] + ty};
    return count;
}

void GdiGraphics::drawImage(Image* image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                            int)
{
    if (!context || !image || !image->bitmap)
        return;
    int left = dx + tx, top = dy + ty;
    if (fillPending && left <= clipLeft && top <= clipTop && left + dw >= clipRight && top + dh >= clipBottom)
        fillPending = false; // the image hides the background anyway
    else
        flushPendingFill();
    const plat::DeviceContext& src = *image->bitmap->dc;
    if (image->hasTransparentColor())
        context->transparentBlt(left, top, dw, dh, src, sx, sy, sw, sh, image->bitmap->transparentColor);
    else if (dw == sw && dh == sh)
        context->bitBlt(left, top, dw, dh, src, sx, sy);
    else
        context->stretchBlt(left, top, dw, dh, src, sx, sy, sw, sh);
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
    context->textOut(x + tx, y + ty - textMetrics.ascent, s.c_str(), s.length());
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
    int left = x + tx, base = y + ty;
    plat::GdiRect box = {left - 2, base - height, left + width + 2, base + 2};
    plat::ColorRef oldText = context->setTextColor(textColor.toPlatformColor());
    plat::ColorRef oldBk = context->setBkColor(penColor.toPlatformColor());
    // The font selected in the context is used as it is.
    plat::TextMetrics tm = {};
    context->getTextMetrics(tm);
    context->extTextOut(left, base - tm.ascent, true, &box, s.c_str(), s.length());
    context->setTextColor(oldText);
    context->setBkColor(oldBk);
}

void GdiGraphics::flush()
{
    flushPendingFill();
}
