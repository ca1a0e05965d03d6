// Graphics of a DibImage: lines, polygons, rectangles, images and text drawn by the system's own rasterisers
// into the image's pixels, with the platform drawing of GdiGraphics for everything else.
#pragma once

#include <cstdint>

#include "mawt/GdiGraphics.h"

class DibFill;
class DibImage;
class DibPen;

namespace MDIG {
class DIBitmapFontRendererEntry;
struct DIGlyphCache;
}

class DibGraphics : public GdiGraphics {
public:
    // Pen kinds, each with its own slot.
    enum { KIND_THIN = 2, KIND_SQUARE = 3, KIND_OUTLINE = 4, KIND_DISC = 5, KIND_SMOOTH_THIN = 6, KIND_SMOOTH = 7 };

    DibGraphics(int x, int y, int width, int height);
    ~DibGraphics() override;

    // Binds the platform side and takes the image's size, the factory flags and the full-image clip.
    void attachImage(Image* image) override;
    // other is a DibGraphics of the same image: its scratch, pens, renderer and glyph cache move over.
    void takeBuffer(Graphics* other) override;
    void setColor(const Color& c) override;
    void setFont(const Font& f) override;
    using GdiGraphics::getFontMetrics;
    FontMetrics* getFontMetrics(const Font& f) override;
    void setStroke(int width, const Color* colour, int style) override;
    void drawLine(int x0, int y0, int x1, int y1) override;
    void fillRect(int x, int y, int w, int h) override;
    void drawPolyline(const int* xs, const int* ys, int n) override;
    // The pen set up once for all of the runs.
    void drawPolylines(const int* runs, size_t size) override;
    void fillPolygon(const int* xs, const int* ys, int n, bool outline) override;
    using GdiGraphics::drawImage;
    void drawImage(Image* image, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                   int srcHeight, int alpha) override;
    void drawString(const String& s, int x, int y) override;
    // Position and baseline direction in 16.16 user coordinates.
    void drawStringFixed(const String& s, int x, int y, int dx, int dy) override;
    void flushPendingFill() override;
    // Device coordinates: the pixel inside the clip becomes 0.
    virtual void clearPixel(int x, int y);

    // The cached pen for the stroke, or null when the platform draws it.
    DibPen* getPen(int width, int style, bool antiAlias);
    // At least n bytes, contents not kept when it grows.
    uint8_t* getScratch(int n);
    // Device coordinates; drawn by the platform.
    void drawLineByGdi(int x0, int y0, int x1, int y1);
    // Counts every getScratch, so a pen can tell that another user touched the buffer since its last draw.
    uint32_t scratchUses() const { return scratchUseCount; }

    DibImage* image = nullptr;
    int imageWidth = 0;
    int imageHeight = 0;
    int packageFlags = 0;
    DibPen* currentPen = nullptr;
    bool penDirty = true;
    DibFill* fill = nullptr;
    bool fillDirty = true;
    MDIG::DIBitmapFontRendererEntry* renderer = nullptr;
    MDIG::DIGlyphCache* glyphCache = nullptr;
    bool fontDirty = true;
    int scratchSize = 0;
    uint8_t* scratch = nullptr;
    // Pens by kind 4, 2, 6, 3, 5, 7.
    DibPen* pens[6] = {};

private:
    static int slotOf(int kind);
    void refreshPen();
    void refreshFill();
    void refreshRenderer();
    // Gives the renderer back (its glyph cache emptied) and deletes the glyph cache.
    void releaseRenderer();
    // Moves other's renderer and glyph cache over.
    void takeRenderer(DibGraphics* other);
    // The direct copy of drawImage; false when the platform must draw it.
    bool blit(DibImage* src, int x, int y, int srcX, int srcY, int w, int h, int alpha);
    uint32_t scratchUseCount = 0;
};
