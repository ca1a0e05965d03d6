// Graphics of a DibImage: lines, polygons, rectangles, images and text drawn by the system's own rasterisers
// into the image's pixels, with the platform drawing of GdiGraphics for everything else.
#include "bitmapgraphics/DibGraphics.h"

#include "bitmapgraphics/DibDiscPen.h"
#include "bitmapgraphics/DibFill.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/DibOutlinePen.h"
#include "bitmapgraphics/DibSmoothPen.h"
#include "bitmapgraphics/DibSmoothThinPen.h"
#include "bitmapgraphics/DibSquarePen.h"
#include "mbase/System.h"

// Draws into the pixels of the attached image with pens and a fill that are set up lazily. The
// setters only mark the pen, fill or font as stale, and the next drawing call refreshes what it
// needs; lines and polygons go to the platform when no pen or fill results. A rectangle covering
// the whole clip can be held back as a pending fill, which later drawing must paint first to keep
// the order. Scratch buffer, pens and renderer are owned here, and takeBuffer moves them between
// graphics instead of building them anew.
DibGraphics::DibGraphics(int x, int y, int width, int height) : GdiGraphics(x, y, width, height) {}

DibGraphics::~DibGraphics()
{
    delete fill;
    delete[] scratch;
    // currentPen is one of these or null, so it needs no delete of its own.
    for (DibPen*& pen : pens) {
        delete pen;
        pen = nullptr;
    }
    releaseRenderer();
}

void DibGraphics::attachImage(Image* img)
{
    GdiGraphics::attachImage(img);
    // The cast is unchecked: img must be a DibImage or null.
    image = static_cast<DibImage*>(img);
    imageWidth = img ? img->getWidth() : 0;
    imageHeight = img ? img->getHeight() : 0;
    packageFlags = DibImage::getFactoryFlags();
    clipRight = imageWidth;
    clipBottom = imageHeight;
}

void DibGraphics::takeBuffer(Graphics* other)
{
    DibGraphics* o = static_cast<DibGraphics*>(other);
    if (o) {
        // Each pointer taken over is cleared in the other graphics, so that the two destructors do
        // not free the same object.
        delete[] scratch;
        scratch = o->scratch;
        scratchSize = o->scratchSize;
        o->scratch = nullptr;
        o->scratchSize = 0;
        // Only these four kinds move. The two smooth pens stay with the other graphics and are
        // deleted with it.
        for (int kind : {KIND_OUTLINE, KIND_DISC, KIND_THIN, KIND_SQUARE}) {
            int slot = slotOf(kind);
            if (!o->pens[slot])
                continue;
            delete pens[slot];
            pens[slot] = o->pens[slot];
            o->pens[slot] = nullptr;
            pens[slot]->setGraphics(this);
        }
        if (o->currentPen && (o->currentPen->kind == KIND_SMOOTH || o->currentPen->kind == KIND_SMOOTH_THIN))
            o->currentPen = nullptr;
        // The pen in use here may just have been deleted in the loop. The dirty flag set below
        // makes refreshPen choose again before the next line.
        currentPen = nullptr;
        takeRenderer(o);
    }
    penDirty = fillDirty = fontDirty = true;
    GdiGraphics::takeBuffer(other);
}

void DibGraphics::setColor(const Color& c)
{
    GdiGraphics::setColor(c);
    penDirty = true;
    fillDirty = true;
}

void DibGraphics::setFont(const Font& f)
{
    fontDirty = true;
    GdiGraphics::setFont(f);
}

void DibGraphics::setStroke(int width, const Color* colour, int style)
{
    penDirty = true;
    GdiGraphics::setStroke(width, colour, style);
}

int DibGraphics::slotOf(int kind)
{
    switch (kind) {
    case KIND_OUTLINE:
        return 0;
    case KIND_THIN:
        return 1;
    case KIND_SMOOTH_THIN:
        return 2;
    case KIND_SQUARE:
        return 3;
    case KIND_DISC:
        return 4;
    // KIND_SMOOTH, like any number not listed, gets the last slot.
    default:
        return 5;
    }
}

// A pen is built at the first use of its kind and then reused for other widths, so the caller has
// to set width and colour. Without anti-aliasing, width 1 gives the thin pen, width 64 the disc
// pen and width 65 the outline pen.
DibPen* DibGraphics::getPen(int width, int style, bool antiAlias)
{
    if (style != 1 || width == 0)
        return nullptr;
    int kind;
    if (width == 1)
        kind = antiAlias ? KIND_SMOOTH_THIN : KIND_THIN;
    else if (antiAlias)
        kind = KIND_SMOOTH;
    else
        kind = width <= 64 ? KIND_DISC : KIND_OUTLINE;
    DibPen*& pen = pens[slotOf(kind)];
    if (pen)
        return pen;
    switch (kind) {
    case KIND_THIN:
        pen = new DibThinPen(this);
        break;
    case KIND_SMOOTH_THIN:
        pen = new DibSmoothThinPen(this);
        break;
    case KIND_SMOOTH:
        pen = new DibSmoothPen(this, width);
        break;
    case KIND_DISC:
        pen = new DibDiscPen(this, width);
        break;
    default:
        pen = new DibOutlinePen(this, width);
        break;
    }
    return pen;
}

void DibGraphics::refreshPen()
{
    if (!penDirty)
        return;
    DibPen* p = image && image->pixels ? getPen(lineWidth, lineStyle, antiAliasing) : nullptr;
    // A pen coming back into use may still hold the colour and width of its last turn, so both are
    // set. For the pen already in use only what changed is passed on.
    if (p && p != currentPen) {
        p->setColor(&penColor);
        p->setWidth(lineWidth);
    } else if (p) {
        if (p->width != lineWidth)
            p->setWidth(lineWidth);
        if (p->colour.value != penColor.value)
            p->setColor(&penColor);
    }
    currentPen = p;
    penDirty = false;
}

void DibGraphics::refreshFill()
{
    if (!fillDirty)
        return;
    if (image && image->pixels)
        fill = DibFill::obtain(this, fill, &fillColor, 0, antiAliasing);
    fillDirty = false;
}

void DibGraphics::drawLine(int x0, int y0, int x1, int y1)
{
    refreshPen();
    if (!currentPen) {
        GdiGraphics::drawLine(x0, y0, x1, y1);
        return;
    }
    // The waiting fill lies beneath the line, so it has to reach the pixels first.
    flushPendingFill();
    currentPen->drawLine(x0, y0, x1, y1);
}

void DibGraphics::drawPolyline(const int* xs, const int* ys, int n)
{
    if (System::isFlagSet(4) || n < 2)
        return;
    refreshPen();
    if (!currentPen) {
        GdiGraphics::drawPolyline(xs, ys, n);
        return;
    }
    flushPendingFill();
    currentPen->drawPolyline(xs, ys, n);
}

void DibGraphics::drawPolylines(const int* runs, size_t size)
{
    if (System::isFlagSet(4))
        return;
    refreshPen();
    if (!currentPen) {
        GdiGraphics::drawPolylines(runs, size);
        return;
    }
    // As drawPolyline does, a waiting fill is painted only when a line is drawn.
    if (fillPending) {
        bool drawn = false;
        // A dry run: the callback only notes that some run is handed out as a line and draws
        // nothing.
        forEachPolyline(runs, size, [&drawn](const int*, const int*, int) { drawn = true; });
        if (!drawn)
            return;
        flushPendingFill();
    }
    currentPen->drawPolylines(runs, size);
}

void DibGraphics::fillPolygon(const int* xs, const int* ys, int n, bool outline)
{
    if (n < 3)
        return;
    refreshFill();
    if (!fill) {
        GdiGraphics::fillPolygon(xs, ys, n, outline);
        return;
    }
    flushPendingFill();
    // Painting the pending fill leaves its colour in the fill object, so the polygon's own colour
    // is put back here.
    refreshFill();
    fill->fillPolygon(xs, ys, n);
    if (outline) {
        drawPolyline(xs, ys, n);
        // The polyline leaves the figure open; this line joins the last point to the first.
        drawLine(xs[n - 1], ys[n - 1], xs[0], ys[0]);
    }
}

void DibGraphics::fillRect(int x, int y, int w, int h)
{
    // The sums are 64-bit so that large coordinates cannot wrap. With a clip from 0 to 100, a
    // rectangle from -5 with width 200 ends at 195 and covers that direction.
    int64_t left = (int64_t)x + tx, top = (int64_t)y + ty;
    if (deferFill && left <= clipLeft && top <= clipTop && left + w >= clipRight && top + h >= clipBottom) {
        // Only the colour is kept. A second covering fill replaces the first one unpainted, since
        // it would hide it anyway.
        fillPending = true;
        pendingColor.value = fillColor.value;
        return;
    }
    flushPendingFill();
    refreshFill();
    if (fill)
        fill->fillRect(x, y, w, h);
}

void DibGraphics::flushPendingFill()
{
    if (!fillPending)
        return;
    if (!image || !image->pixels) {
        GdiGraphics::flushPendingFill();
        return;
    }
    fill = DibFill::obtain(this, fill, &pendingColor, 0, antiAliasing);
    // The fill object now has the pending colour, not fillColor, so the next refreshFill must not
    // skip its work.
    fillDirty = true;
    // The clip is in device coordinates: filled without the translation, which it may not survive a round trip
    // through near the int limits.
    int savedTx = tx, savedTy = ty;
    tx = ty = 0;
    fill->fillRect(clipLeft, clipTop, clipRight - clipLeft, clipBottom - clipTop);
    tx = savedTx;
    ty = savedTy;
    fillDirty = true;
    fillPending = false;
}

void DibGraphics::clearPixel(int x, int y)
{
    if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom || !image || !image->pixels)
        return;
    // Painted later, the waiting fill would cover the cleared pixel again.
    flushPendingFill();
    uint8_t* p = image->pixels + (intptr_t)y * image->stride + (intptr_t)x * image->bytesPerPixel();
    if (image->bytesPerPixel() == 4)
        *reinterpret_cast<uint32_t*>(p) = 0;
    else
        *reinterpret_cast<uint16_t*>(p) = 0;
}

uint8_t* DibGraphics::getScratch(int n)
{
    scratchUseCount++;
    // The buffer only grows. A larger request frees the old block, so pointers from earlier calls
    // must not be used after it.
    if (scratchSize < n) {
        delete[] scratch;
        scratch = new uint8_t[(size_t)n];
        scratchSize = n;
    }
    return scratch;
}

void DibGraphics::drawLineByGdi(int x0, int y0, int x1, int y1)
{
    // Device coordinates: drawn without the translation, as the deferred fill is.
    int savedTx = tx, savedTy = ty;
    tx = ty = 0;
    GdiGraphics::drawLine(x0, y0, x1, y1);
    tx = savedTx;
    ty = savedTy;
}
