// One bitmap font: its line metrics and a table of supersampled one-bit glyphs, loaded from a glyph file or
// rendered on first use from the platform font; draws and measures text with them.
#pragma once

#include <cstdint>

#include "bitmapgraphics/DIGlyphCache.h"
#include "bitmapgraphics/DIGlyphTable.h"
#include "bitmapgraphics/RenderTarget.h"
#include "mawt/Font.h"

class Color;
class DibGraphics;
class Exception;
class InputStream;
class OutputStream;
class Rectangle;
class String;

namespace MDIG {

class DIBitmapFontRendererEntry : public DIGlyphTable {
public:
    // Sides and code sizes accepted from a glyph file.
    static const int MAX_GLYPH_SIDE = 4096;
    static const int MAX_CODE_SIZE = 32767;
    // The finest supersampling that draws: a coverage cell adds 32768 for each of the 4^s ink subpixels of a device
    // pixel in 32 bits.
    static const int MAX_SIZE_SHIFT = 8;

    // font null: a renderer that holds only what read loads. Otherwise the font's metrics are taken at once.
    DIBitmapFontRendererEntry(ChunkAllocator* pool, const Font* font, int sizeShift);
    ~DIBitmapFontRendererEntry() override = default;

    virtual int getAscent();
    virtual int getDescent();
    virtual int getMaxAscent();
    virtual int getMaxDescent();
    virtual int getHeight();
    virtual int getLeading();
    virtual void write(OutputStream* out, Exception*& error);
    virtual void read(InputStream* in, Exception*& error);
    // A new glyph of the code point from the platform font, or null when this renderer does not render glyphs.
    virtual DIGlyph* createGlyph(uint32_t c);
    virtual void writeGlyph(OutputStream* out, DIGlyph* g, Exception*& error);
    virtual DIGlyph* readGlyph(InputStream* in, Exception*& error);
    virtual void resetGlyphCache(DIGlyphCache* cache, bool createTable);
    // Draws g with its pen position at (x, y) along the unit direction (dx, dy), all 16.16 device coordinates;
    // answers the advance in 16.16.
    virtual int rasterize(DIGlyphCache* cache, const RenderTarget* target, const DIGlyph* g, int x, int y, int dx,
                          int dy, uint32_t pixel);
    virtual void getGlyphMetrics(const DIGlyph* g, int* advance, int* xOffset, int* width, int* top, int* height);

    // By code point: a character beyond the first 65536 has one glyph of its own.
    DIGlyph* getGlyph(uint32_t c);
    bool getCharMetrics(uint32_t c, int* advance, int* xOffset, int* width, int* top, int* height);
    const Font* getFont() const { return rendersGlyphs ? &font : nullptr; }
    void writeGlyphs(OutputStream* out, Exception*& error);
    void readGlyphs(InputStream* in, Exception*& error);

    void attachGlyphCache(DIGlyphCache** slot);
    void detachGlyphCache(DIGlyphCache* cache);
    // User coordinates of g, 16.16. Texts are drawn and measured a character at a time: a surrogate pair is one.
    void drawChar(DibGraphics* g, uint32_t c, int x, int y, int dx, int dy, const Color* colour);
    void drawString(DibGraphics* g, const MCHAR* text, MCHAR substitute, int x, int y, int dx, int dy,
                    const Color* colour);
    // Bounds in 16.16 relative to the pen origin on the baseline.
    void measureString(const MCHAR* text, MCHAR substitute, Rectangle* bounds);

    static void makeFileName(String& out, const String& name, int style, int size);
    static void saveToDirectory(const String* directory, DIBitmapFontRendererEntry* renderer, Exception*& error);

    int sizeShift;
    Font font;
    bool rendersGlyphs = false;
    // Ascent, descent, maximum ascent, maximum descent, height, leading; supersampled pixels.
    int16_t metrics[6] = {};

private:
    int fixed(int v) const { return (int)((uint32_t)v << (16 - sizeShift)); }
    DIGlyph* newGlyph(int codeSize);
    // The glyph of c, else of the substitute, else of the space; null when none of them exists.
    DIGlyph* glyphOrSubstitute(uint32_t c, MCHAR substitute);
    bool setUpTarget(DibGraphics* g, RenderTarget& target, uint32_t& pixel, const Color* colour);
    // Frees the grids and starts an empty table, keeping the decoded glyphs.
    void emptyGrids(DIGlyphCache* cache);
    // g's ink runs from the cache, decoded into it on first use; the table's scratch must hold 4 * width + 3 ints.
    const DIGlyphRuns* runsOf(DIGlyphCache* cache, const DIGlyph* g);
};

}
