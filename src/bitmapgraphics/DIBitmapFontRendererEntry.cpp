// One bitmap font: metrics, the glyph table, glyphs rendered from the platform font, and the glyph file.
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/GlyphRowCode.h"
#include "mawt/Color.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/Character.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/File.h"
#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mbase/WholeFile.h"

namespace MDIG {

namespace {

// Guards taking glyph records from the pools, which renderers share.
std::mutex poolLock;

// A big-endian 16-bit value; a stream that ends inside it is an error (readFully's "EOF").
int readShortFully(DataInputStream& data, Exception*& error)
{
    unsigned char b[2];
    data.readFully(b, 0, 2, error);
    // The cast restores the sign: bytes FF FE give -2. The 0 returned on failure is also a valid
    // value, so callers have to look at error.
    return error ? 0 : (int16_t)(b[0] << 8 | b[1]);
}

}

// Without a font the renderer never draws glyphs itself and has only those that read brings in.
// With one, a 1 by 1 image serves just to reach a platform graphics that can report the font's
// metrics.
DIBitmapFontRendererEntry::DIBitmapFontRendererEntry(ChunkAllocator* pool, const Font* f, int shift)
    : DIGlyphTable(pool), sizeShift(shift)
{
    if (!f)
        return;
    font = *f;
    rendersGlyphs = true;
    Image* image = Image::createImage(1, 1, 0);
    if (!image)
        return;
    DibImage* dib = dynamic_cast<DibImage*>(image);
    Graphics* g = dib ? dib->getGdiGraphics() : image->getGraphics(nullptr);
    if (g) {
        g->setFont(font);
        FontMetrics* m = g->getFontMetrics();
        // The order of these six values is also their order in the glyph file, so write and read
        // depend on it.
        metrics[0] = (int16_t)m->getAscent();
        metrics[1] = (int16_t)m->getDescent();
        metrics[2] = (int16_t)m->getMaxAscent();
        metrics[3] = (int16_t)m->getMaxDescent();
        metrics[4] = (int16_t)m->getHeight();
        metrics[5] = (int16_t)m->getLeading();
        delete m;
        delete g;
    }
    delete image;
}

int DIBitmapFontRendererEntry::getAscent()
{
    // metrics holds the plain values that also go into the file; fixed is applied on the way out,
    // here and in the getters below.
    return fixed(metrics[0]);
}

int DIBitmapFontRendererEntry::getDescent()
{
    return fixed(metrics[1]);
}

int DIBitmapFontRendererEntry::getMaxAscent()
{
    return fixed(metrics[2]);
}

int DIBitmapFontRendererEntry::getMaxDescent()
{
    return fixed(metrics[3]);
}

int DIBitmapFontRendererEntry::getHeight()
{
    return fixed(metrics[4]);
}

int DIBitmapFontRendererEntry::getLeading()
{
    return fixed(metrics[5]);
}

// Looks without the lock first, so a glyph already in the table costs no waiting. A glyph that
// cannot be made is not remembered, and the next call for it tries again.
DIGlyph* DIBitmapFontRendererEntry::getGlyph(uint32_t c)
{
    if (DIGlyph* g = find(c))
        return g;
    lock.lock();
    // Another thread may have linked the same glyph while this one waited, so the search is
    // repeated before a second record is made.
    DIGlyph* g = find(c);
    if (!g) {
        g = createGlyph(c);
        if (g)
            link(g);
    }
    lock.unlock();
    return g;
}

bool DIBitmapFontRendererEntry::getCharMetrics(uint32_t c, int* advance, int* xOffset, int* width, int* top, int* height)
{
    DIGlyph* g = getGlyph(c);
    // On failure the output values are left as the caller had them.
    if (!g)
        return false;
    getGlyphMetrics(g, advance, xOffset, width, top, height);
    return true;
}

DIGlyph* DIBitmapFontRendererEntry::newGlyph(int codeSize)
{
    void* memory;
    {
        // The pool is shared by every renderer of the package, while each renderer holds only its own lock.
        std::lock_guard<std::mutex> held(poolLock);
        // The record and its row code are one block, with the code's length added to the record's
        // size; codeSize has to be known before the record is taken.
        memory = pool->alloc(sizeof(DIGlyph) + (size_t)codeSize, alignof(DIGlyph));
    }
    return new (memory) DIGlyph();
}

namespace {

// An image of the display's format with the platform graphics on it and the font set.
struct Canvas {
    Image* image = nullptr;
    Graphics* graphics = nullptr;

    // May be called again for another size, since it lets go of the former image first. After a
    // failure the destructor frees whatever had been made.
    bool make(int w, int h, const Font& font)
    {
        release();
        image = Image::createImage(w, h, 0);
        if (!image)
            return false;
        DibImage* dib = dynamic_cast<DibImage*>(image);
        graphics = dib ? dib->getGdiGraphics() : image->getGraphics(nullptr);
        if (!graphics)
            return false;
        graphics->setFont(font);
        return true;
    }
    void release()
    {
        // The graphics goes before the image it draws on, and the nulls make a repeated release
        // harmless.
        delete graphics;
        delete image;
        graphics = nullptr;
        image = nullptr;
    }
    ~Canvas() { release(); }
};

}

// Draws the character in white on black with the platform font, finds the box around its ink and
// stores only that box as row code. getGlyph calls it with the renderer's lock held and links the
// result.
DIGlyph* DIBitmapFontRendererEntry::createGlyph(uint32_t c)
{
    if (!rendersGlyphs)
        return nullptr;
    int S = metrics[4];
    if (S < 1)
        S = 1;
    Canvas canvas;
    if (!canvas.make(S, S, font))
        return nullptr;
    FontMetrics* fm = canvas.graphics->getFontMetrics();
    int advance = 0, bearing = 0, blackWidth = 0, ascent = 0, fontHeight = 0;
    fm->getGlyphMetrics(c, advance, bearing, blackWidth, ascent, fontHeight);
    delete fm;
    // The values carry 16 fraction bits, which are dropped: 0xA8000 (10.5) becomes 10. Negative
    // ones round down, so -0.5 becomes -1.
    advance >>= 16;
    bearing >>= 16;
    blackWidth >>= 16;
    ascent >>= 16;
    int W = S;
    // A character wider than the font is high would be cut off at the right edge, so it gets a
    // wider canvas.
    if (blackWidth > W) {
        W = blackWidth;
        if (!canvas.make(W, S, font))
            return nullptr;
    }
    canvas.graphics->setColor(Color::black());
    canvas.graphics->fillRect(0, 0, W, S);
    canvas.graphics->setColor(Color::white());
    // Room for a character of two code units and the closing zero.
    MCHAR text[3];
    text[Character::toChars(c, text)] = 0;
    // Shifting by the bearing brings the ink to the left edge: with a bearing of -2 drawing starts
    // at x = 2, so the overhang is not lost. xOffset adds the bearing back later, and ink found at
    // column 0 gets -2.
    canvas.graphics->drawString(String(text), -bearing, ascent);
    // The pixels are read directly from the bitmap next, so drawing still queued by the platform
    // must be finished by then.
    canvas.graphics->flush();

    const NativeBitmap* bitmap = canvas.image->bitmap;
    const int bytes = canvas.image->format.bytesPerPixel;
    std::vector<uint8_t> mask((size_t)W * S);
    int minX = W, maxX = -1, minY = S, maxY = -1;
    for (int y = 0; y < S; y++) {
        const uint8_t* row = bitmap->pixels + (size_t)y * bitmap->stride();
        for (int x = 0; x < W; x++) {
            // The top byte of a 32-bit pixel is no colour and is masked off. Whatever is not black
            // then counts as full ink, softened edges included.
            uint32_t p = bytes == 4 ? reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF
                                    : reinterpret_cast<const uint16_t*>(row)[x];
            if (!p)
                continue;
            mask[(size_t)y * W + x] = 1;
            minX = x < minX ? x : minX;
            maxX = x > maxX ? x : maxX;
            minY = y < minY ? y : minY;
            maxY = y > maxY ? y : maxY;
        }
    }
    std::vector<uint8_t> code;
    int width = 0, height = 0, top = 0, xOffset = 0;
    // A character without ink, such as a space, keeps zero width and height and an empty code;
    // only its advance matters.
    if (maxX >= 0) {
        width = maxX - minX + 1;
        height = maxY - minY + 1;
        // Counted upwards from the baseline: with an ascent of 12 and the first ink in row 3, top
        // is 9.
        top = ascent - minY;
        xOffset = minX + bearing;
        std::vector<uint8_t> cells((size_t)width * height);
        for (int y = 0; y < height; y++)
            std::memcpy(&cells[(size_t)y * width], &mask[(size_t)(minY + y) * W + minX], (size_t)width);
        GlyphRowCode::encode(cells.data(), width, height, code);
    }
    // This is only reported: the glyph is still made and linked, but writeGlyph will leave it out
    // of the file.
    if (code.size() > (size_t)MAX_CODE_SIZE)
        Log::getLog()->log(u"MDIG::DIBitmapFontRendererEntry: maximum codesize reached, fix me up", 4);
    DIGlyph* g = newGlyph((int)code.size());
    g->code = c;
    g->width = (int16_t)width;
    g->height = (int16_t)height;
    g->top = (int16_t)top;
    g->xOffset = (int16_t)xOffset;
    g->advance = (int16_t)advance;
    g->codeSize = (int32_t)code.size();
    if (!code.empty())
        std::memcpy(g->codeBytes(), code.data(), code.size());
    return g;
}

// The file holds the six metrics, then the glyph entries, each opened by a byte 1, then a byte 0.
// The lock is held throughout, so getGlyph cannot link a new glyph halfway, and after an error the
// remaining steps are skipped.
void DIBitmapFontRendererEntry::write(OutputStream* out, Exception*& error)
{
    lock.lock();
    DataOutputStream data(out, false);
    for (int16_t m : metrics) {
        data.writeShort(m, error);
        if (error)
            break;
    }
    if (!error)
        writeGlyphs(&data, error);
    // readGlyphs stops at a marker other than 1, so this byte ends the list.
    if (!error)
        data.writeByte(0, error);
    if (!error)
        data.flush(error);
    lock.unlock();
}

void DIBitmapFontRendererEntry::writeGlyphs(OutputStream* out, Exception*& error)
{
    // write already holds this lock when it calls here, so the lock must allow the same thread to
    // take it again; read and readGlyphs rely on that as well.
    lock.lock();
    for (int b = 0; b < BUCKETS && !error; b++)
        for (DIGlyph* g = buckets[b].load(std::memory_order_acquire); g && !error;
             g = g->next.load(std::memory_order_acquire))
            writeGlyph(out, g, error);
    lock.unlock();
}

void DIBitmapFontRendererEntry::writeGlyph(OutputStream* out, DIGlyph* g, Exception*& error)
{
    // The file's character field has 16 bits: a glyph of a later character is rendered again when it is needed.
    if (g->code > 0xFFFF)
        return;
    // The file's size field has 16 bits: a longer code cannot be written and the glyph is left out.
    if (g->codeSize > MAX_CODE_SIZE) {
        String message(u"MDIG::DIBitmapFontRendererEntry: glyph code too long for the glyph file, glyph skipped: ");
        message.append((int)g->code);
        Log::getLog()->log(message, 4);
        return;
    }
    // The entry is the marker, the code's size, the character, five measures and the code itself,
    // 15 bytes before the code. readGlyph expects the same order, apart from the marker, which
    // readGlyphs has taken.
    DataOutputStream data(out, false);
    data.writeByte(1, error);
    if (!error)
        data.writeShort(g->codeSize, error);
    if (!error)
        data.writeShort(g->code, error);
    const int16_t fields[5] = {g->width, g->height, g->top, g->xOffset, g->advance};
    for (int16_t f : fields)
        if (!error)
            data.writeShort(f, error);
    if (!error && g->codeSize > 0)
        data.write(g->codeBytes(), 0, g->codeSize, error);
}

void DIBitmapFontRendererEntry::read(InputStream* in, Exception*& error)
{
    lock.lock();
    DataInputStream data(in, false);
    // Read into a local array first, so a file that ends within the header leaves the present
    // metrics and glyphs as they were. An error further on leaves the new metrics and the glyphs
    // linked up to that point.
    int16_t header[6];
    for (int i = 0; i < 6 && !error; i++)
        header[i] = (int16_t)readShortFully(data, error);
    if (!error) {
        std::memcpy(metrics, header, sizeof(metrics));
        clearChains();
        readGlyphs(&data, error);
    }
    lock.unlock();
}

// Adds to the table without searching it for the same character, which is why read empties the
// chains beforehand. Glyphs linked before an error stay in the table.
void DIBitmapFontRendererEntry::readGlyphs(InputStream* in, Exception*& error)
{
    lock.lock();
    for (;;) {
        int marker = in->read(error);
        if (error || marker != 1)
            break;
        DIGlyph* g = readGlyph(in, error);
        if (!g)
            break;
        link(g);
    }
    lock.unlock();
}

DIGlyph* DIBitmapFontRendererEntry::readGlyph(InputStream* in, Exception*& error)
{
    DataInputStream data(in, false);
    int codeSize = readShortFully(data, error);
    // Masked because characters from 0x8000 up come back negative: 0xFEFB arrives as -261.
    int code = error ? 0 : readShortFully(data, error) & 0xFFFF;
    int16_t fields[5] = {};
    for (int16_t& f : fields)
        if (!error)
            f = (int16_t)readShortFully(data, error);
    if (error)
        return nullptr;
    // Sizes from the file are checked before anything is taken from the pool.
    if (codeSize < 0 || codeSize > MAX_CODE_SIZE || fields[0] < 0 || fields[0] > MAX_GLYPH_SIDE || fields[1] < 0 ||
        fields[1] > MAX_GLYPH_SIDE || (fields[0] == 0) != (fields[1] == 0)) {
        error = new IOException(String(u"Corrupt glyph entry"));
        return nullptr;
    }
    DIGlyph* g = newGlyph(codeSize);
    g->code = (uint16_t)code;
    g->width = fields[0];
    g->height = fields[1];
    g->top = fields[2];
    g->xOffset = fields[3];
    g->advance = fields[4];
    g->codeSize = codeSize;
    if (codeSize > 0)
        data.readFully(g->codeBytes(), 0, codeSize, error);
    // A record whose code was cut short is not handed back and so never linked; its memory stays
    // with the pool.
    return error ? nullptr : g;
}

// Glyphs are stored in whole pixels, and fixed converts each value here. All five pointers are
// written without a check, so none may be null.
void DIBitmapFontRendererEntry::getGlyphMetrics(const DIGlyph* g, int* advance, int* xOffset, int* width, int* top,
                                                int* height)
{
    *advance = fixed(g->advance);
    *xOffset = fixed(g->xOffset);
    *width = fixed(g->width);
    *top = fixed(g->top);
    *height = fixed(g->height);
}

// A font named Sans with style 1 and size 12 gives Sans-1-12. The renderer's size shift is not in
// the name, and the stored values do not depend on it.
void DIBitmapFontRendererEntry::makeFileName(String& out, const String& name, int style, int size)
{
    out = name;
    out.append(u"-");
    out.append(style);
    out.append(u"-");
    out.append(size);
}

void DIBitmapFontRendererEntry::saveToDirectory(const String* directory, DIBitmapFontRendererEntry* renderer,
                                                Exception*& error)
{
    const Font* f = renderer->getFont();
    // Without a font there is no name to save under, so nothing is written and error stays
    // untouched.
    if (!f)
        return;
    String fileName;
    makeFileName(fileName, f->getName(), f->getStyle(), f->getSize());
    File* parent = directory ? new File(*directory) : nullptr;
    File file(parent, fileName);
    delete parent;
    // Written whole or not at all: a glyph file cut short would load without an error and lack glyphs.
    WholeFile::write(
        file.getPath(), [renderer](OutputStream* out, Exception*& failed) { renderer->write(out, failed); }, error);
}

}
