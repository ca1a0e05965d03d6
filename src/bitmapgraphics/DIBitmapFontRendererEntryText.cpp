// Bitmap font text: the glyph rasteriser with its coverage-grid cache, and drawing and measuring strings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "bitmapgraphics/BidiReorder.h"
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/GlyphRowCode.h"
#include "bitmapgraphics/PixelOps.h"
#include "mawt/Color.h"
#include "mawt/Rectangle.h"
#include "mbase/Character.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace MDIG {

namespace {

const int STACK_TEXT = 256;

int saturate(int64_t v)
{
    return (int)std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v));
}

// A copy of text in visual order: on the stack below STACK_TEXT units, else on the heap.
class VisualText {
public:
    explicit VisualText(const MCHAR* text)
    {
        int n = 0;
        while (text[n])
            n++;
        length = n;
        chars = n < STACK_TEXT ? local : new MCHAR[(size_t)n + 1];
        std::memcpy(chars, text, sizeof(MCHAR) * ((size_t)n + 1));
        int direction = -1;
        reorderBidi(chars, &direction);
    }
    ~VisualText()
    {
        if (chars != local)
            delete[] chars;
    }
    MCHAR* chars;
    int length;

private:
    MCHAR local[STACK_TEXT];
};

// The cells of a cached grid that land on the drawn pixels: drawn row r reads grid row firstRow + r x step and
// drawn column c grid column firstCol + c x step (step -1 for the turned placement), shift takes a cell to Q15.
struct CellWalk {
    const uint32_t* cells;
    const uint16_t* spans;
    int pitch;
    int firstRow, firstCol, step;
    int cols, rows;
    int shift;
};

// Calls row(pixels, cell, from, to) for each drawn row of the walk that has ink: pixels is the row's first drawn
// pixel, cell the index of its grid cell (the cell of pixel i lies i x step on), and [from, to) the drawn columns
// whose cells lie in the row's inked span. The walking direction is fixed for the compiler, so that the callers'
// inner loops do not branch on it.
template <typename Pixel, int step, typename Row>
void walkRows(const CellWalk& w, Pixel* out, int stride, Row row)
{
    // The rows lie a stride apart and are rarely in the cache yet: all are asked for before the first is blended.
    for (int r = 0; r < w.rows; r++)
        __builtin_prefetch(reinterpret_cast<uint8_t*>(out) + (ptrdiff_t)r * stride, 1);
    for (int r = 0; r < w.rows; r++, out = reinterpret_cast<Pixel*>(reinterpret_cast<uint8_t*>(out) + stride)) {
        const int gr = w.firstRow + r * step;
        const int first = w.spans[2 * gr], end = w.spans[2 * gr + 1];
        // The drawn columns whose grid column lies in [first, end).
        int from, to;
        if (step > 0) {
            from = first - w.firstCol;
            to = end - w.firstCol;
        } else {
            from = w.firstCol - end + 1;
            to = w.firstCol - first + 1;
        }
        from = std::max(from, 0);
        to = std::min(to, w.cols);
        if (from < to)
            row(out, (ptrdiff_t)gr * w.pitch + w.firstCol, from, to);
    }
}

// Blends the coverage of the walk into the block of pixels starting at out; the blend is made for one pixel
// format so that the inner loop does not branch on it. Cells without coverage leave their pixels alone.
template <typename Pixel, int step, typename Blend>
void compositeWalk(const CellWalk& w, Pixel* out, int stride, Blend blend)
{
    walkRows<Pixel, step>(w, out, stride, [&w, blend](Pixel* o, ptrdiff_t cell, int from, int to) {
        const uint32_t* c = w.cells + cell;
        for (int i = from; i < to; i++) {
            uint32_t cover = c[(ptrdiff_t)i * step] >> w.shift;
            if (cover != 0)
                o[i] = (Pixel)blend(o[i], std::min<uint32_t>(cover, 32768));
        }
    });
}

template <typename Pixel, typename Blend>
void composite(const CellWalk& w, Pixel* out, int stride, Blend blend)
{
    if (w.step > 0)
        compositeWalk<Pixel, 1>(w, out, stride, blend);
    else
        compositeWalk<Pixel, -1>(w, out, stride, blend);
}

#if defined(__SSE2__)
// PixelOps::blend16 of eight pixels at once, in the same 32-bit arithmetic: a holds the eight weights as 16-bit
// lanes, spread the colour's spread16.
inline void blend16x8(uint16_t* o, __m128i a, __m128i spread)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i redBlue = _mm_set1_epi32(0xF81F), green = _mm_set1_epi32(0x7E0);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o));
    auto half = [&](__m128i pixels, __m128i weights) {
        const __m128i sd =
            _mm_or_si128(_mm_and_si128(pixels, redBlue), _mm_slli_epi32(_mm_and_si128(pixels, green), 16));
        // (spread - sd) x weight modulo 2^32 from 16-bit products: the weight is below 2^16, so the high half of
        // the difference contributes only its low product, shifted up.
        const __m128i diff = _mm_sub_epi32(spread, sd);
        const __m128i product =
            _mm_add_epi32(_mm_mullo_epi16(diff, weights), _mm_slli_epi32(_mm_mulhi_epu16(diff, weights), 16));
        const __m128i b = _mm_add_epi32(sd, _mm_srli_epi32(product, 5));
        const __m128i packed = _mm_or_si128(_mm_and_si128(b, redBlue), _mm_and_si128(_mm_srli_epi32(b, 16), green));
        // Sign-extended, so that the saturating pack below keeps all 16 bits.
        return _mm_srai_epi32(_mm_slli_epi32(packed, 16), 16);
    };
    const __m128i low = half(_mm_unpacklo_epi16(d, zero), _mm_unpacklo_epi16(a, a));
    const __m128i high = half(_mm_unpackhi_epi16(d, zero), _mm_unpackhi_epi16(a, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packs_epi32(low, high));
}

// The eight weights from a on as 16-bit lanes in drawing order: a, a + 1, ... forwards, a, a - 1, ... backwards.
template <int step>
inline __m128i weightsOf(const uint8_t* a)
{
    const __m128i zero = _mm_setzero_si128();
    if (step > 0)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero);
    const __m128i w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a - 7)), zero);
    const __m128i pairs = _mm_shuffle_epi32(w, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

// The 5:6:5 blend from the grid's weights. The blend of weight 0 gives the pixel back unchanged, so every pixel
// of the span is blended, which saves a branch that guesses wrong along every glyph edge. For the same reason the
// span is blended eight drawn pixels at a time where eight fit in the block, reaching past the span's end, or
// before its start for a span near the block's right edge; each pixel is blended once.
template <int step>
void compositeWeights16(const CellWalk& w, const uint8_t* weights, uint16_t* out, int stride, uint32_t pixel)
{
#if defined(__SSE2__)
    const __m128i spread = _mm_set1_epi32((int)PixelOps::spread16(pixel));
#endif
    const int cols = w.cols;
    walkRows<uint16_t, step>(w, out, stride, [&](uint16_t* o, ptrdiff_t cell, int from, int to) {
        const uint8_t* a = weights + cell;
        int i = from;
#if defined(__SSE2__)
        const int start = std::min(from, cols - 8);
        if (start >= 0 && to <= start + 8) {
            blend16x8(o + start, weightsOf<step>(a + (ptrdiff_t)start * step), spread);
            return;
        }
        for (; i < to && i + 8 <= cols; i += 8)
            blend16x8(o + i, weightsOf<step>(a + (ptrdiff_t)i * step), spread);
#endif
        for (; i < to; i++)
            o[i] = PixelOps::blend16(o[i], pixel, a[(ptrdiff_t)i * step]);
    });
}

// weight16 of every inked cell's coverage, once per grid rather than once per pixel drawn: the grid of a
// character is drawn for its halo and its face. Cells outside the spans weigh 0.
void makeWeights16(DIGlyphCacheEntry* entry, int shift, uint8_t* weights)
{
    const uint32_t* cells = entry->cells();
    const uint16_t* spans = entry->spans();
    std::memset(weights, 0, (size_t)entry->pitch * entry->rows);
    for (int r = 0; r < entry->rows; r++) {
        const size_t base = (size_t)r * entry->pitch;
        for (int c = spans[2 * r]; c < spans[2 * r + 1]; c++)
            weights[base + c] = (uint8_t)PixelOps::weight16((int)std::min<uint32_t>(cells[base + c] >> shift, 32768));
    }
}

// Drops the decoded glyphs, which a new renderer's glyph records could otherwise be taken for.
void forgetRuns(DIGlyphCache* cache)
{
    cache->runArena.freeAll();
    std::fill(std::begin(cache->runBuckets), std::end(cache->runBuckets), nullptr);
    cache->runCount = 0;
}

}

void DIBitmapFontRendererEntry::resetGlyphCache(DIGlyphCache* cache, bool createTable)
{
    forgetRuns(cache);
    if (createTable) {
        emptyGrids(cache);
        return;
    }
    cache->arena.freeAll();
    cache->table = nullptr;
}

void DIBitmapFontRendererEntry::emptyGrids(DIGlyphCache* cache)
{
    cache->arena.freeAll();
    void* memory = cache->arena.alloc(sizeof(DIGlyphCacheTable), 8);
    cache->table = static_cast<DIGlyphCacheTable*>(memory);
    std::memset(cache->table, 0, sizeof(DIGlyphCacheTable));
}

const DIGlyphRuns* DIBitmapFontRendererEntry::runsOf(DIGlyphCache* cache, const DIGlyph* g)
{
    const unsigned bucket = (unsigned)((uintptr_t)g / alignof(DIGlyph)) % DIGlyphCache::RUN_BUCKETS;
    for (DIGlyphRuns* r = cache->runBuckets[bucket]; r; r = r->next)
        if (r->glyph == g)
            return r;
    if (cache->runCount >= DIGlyphCache::MAX_RUNS)
        forgetRuns(cache);
    const int W = g->width, H = g->height;
    std::vector<int32_t>& starts = cache->decodedStarts;
    std::vector<uint16_t>& pairs = cache->decodedPairs;
    starts.assign(1, 0);
    pairs.clear();
    int32_t* states = cache->table->scratch;
    std::memset(states, 0, sizeof(int32_t) * (size_t)W);
    int32_t* stack = states + W + 1;
    GlyphRowCode::Decoder decoder(g->codeBytes(), g->codeSize);
    for (int r = 0; r < H; r++) {
        decoder.nextRow(states, W, stack);
        for (int c = 0; c < W;) {
            if (!states[c]) {
                c++;
                continue;
            }
            const int first = c;
            while (c < W && states[c])
                c++;
            pairs.push_back((uint16_t)first);
            pairs.push_back((uint16_t)c);
        }
        starts.push_back((int32_t)(pairs.size() / 2));
    }
    const size_t size = sizeof(DIGlyphRuns) + sizeof(int32_t) * starts.size() + sizeof(uint16_t) * pairs.size();
    DIGlyphRuns* runs = static_cast<DIGlyphRuns*>(cache->runArena.alloc(size, 8));
    runs->glyph = g;
    runs->rows = H;
    std::memcpy(runs->rowStarts(), starts.data(), sizeof(int32_t) * starts.size());
    if (!pairs.empty())
        std::memcpy(runs->pairs(), pairs.data(), sizeof(uint16_t) * pairs.size());
    runs->next = cache->runBuckets[bucket];
    cache->runBuckets[bucket] = runs;
    cache->runCount++;
    return runs;
}

void DIBitmapFontRendererEntry::attachGlyphCache(DIGlyphCache** slot)
{
    if (!*slot)
        *slot = new DIGlyphCache();
    resetGlyphCache(*slot, true);
}

void DIBitmapFontRendererEntry::detachGlyphCache(DIGlyphCache* cache)
{
    if (cache)
        resetGlyphCache(cache, false);
}

int DIBitmapFontRendererEntry::rasterize(DIGlyphCache* cache, const RenderTarget* target, const DIGlyph* g, int x,
                                         int y, int dx, int dy, uint32_t pixel)
{
    const int s = sizeShift;
    const int advance = fixed(g->advance);
    const int W = g->width, H = g->height;
    if (W <= 0 || H <= 0)
        return advance;
    int64_t ux = dx >> s, uy = dy >> s;
    int64_t X0 = (int64_t)x + g->top * uy + g->xOffset * ux;
    int64_t Y0 = (int64_t)y + g->xOffset * uy - g->top * ux;
    const bool mirrored = ux < 0;
    if (mirrored) {
        X0 = -X0;
        Y0 = -Y0;
        ux = -ux;
        uy = -uy;
    }
    const int ax = (int)((ux < 0 ? -ux : ux) >> 1), ay = (int)((uy < 0 ? -uy : uy) >> 1);
    int fx = (int)((X0 >> 1) & 0x7FFF), fy = (int)((Y0 >> 1) & 0x7FFF);
    const int sy = uy >= 0 ? ay : -ay;
    int startCol, startRow, cols, rows;
    if (sy >= 0) {
        startCol = (int)(((int64_t)ay * H) >> 15) + 1;
        startRow = 0;
        cols = startCol + (int)(((int64_t)ax * W) >> 15) + 3;
        rows = (int)(((int64_t)ay * W + (int64_t)ax * H) >> 15) + 3;
    } else {
        startRow = (int)(((int64_t)ay * W) >> 15) + 1;
        startCol = 0;
        rows = startRow + (int)(((int64_t)ax * H) >> 15) + 3;
        cols = (int)(((int64_t)ax * W + (int64_t)ay * H) >> 15) + 3;
    }
    int pitch = 1;
    while (pitch < cols)
        pitch <<= 1;

    if (!cache->table)
        resetGlyphCache(cache, true);
    const uint32_t positionKey = (uint32_t)fx | (uint32_t)fy << 16;
    const uint32_t stepKey = (uint32_t)ax | (uint32_t)sy << 16;
    const unsigned bucket = ((unsigned)g->code * 31u ^ stepKey * 3u ^ positionKey) % DIGlyphCacheTable::BUCKETS;
    DIGlyphCacheEntry* entry = nullptr;
    for (DIGlyphCacheEntry* e = cache->table->buckets[bucket]; e; e = e->next)
        if (e->code == g->code && e->positionKey == positionKey && e->stepKey == stepKey && e->glyph == g) {
            entry = e;
            break;
        }
    if (!entry) {
        if (++cache->table->count >= DIGlyphCacheTable::BUCKETS)
            emptyGrids(cache);
        DIGlyphCacheTable* table = cache->table;
        size_t cells = (size_t)pitch * rows;
        entry = static_cast<DIGlyphCacheEntry*>(
            cache->arena.alloc(sizeof(DIGlyphCacheEntry) + cells * 4 + (size_t)rows * 2 * sizeof(uint16_t), 8));
        entry->code = g->code;
        entry->positionKey = positionKey;
        entry->stepKey = stepKey;
        entry->glyph = g;
        entry->pitch = pitch;
        entry->rows = rows;
        entry->weights16 = nullptr;
        entry->next = table->buckets[bucket];
        table->buckets[bucket] = entry;
        // The decoder's column states, a word to spare, then its span stack.
        int needed = 2 * W + 1 + 2 * W + 2;
        if (table->scratchCapacity < needed) {
            table->scratchCapacity = needed | 31;
            table->scratch = static_cast<int32_t*>(cache->arena.alloc((size_t)table->scratchCapacity * 4, 4));
        }
        uint32_t* grid = entry->cells();
        std::memset(grid, 0, cells * 4);
        const DIGlyphRuns* runs = runsOf(cache, g);
        const int32_t* runStarts = runs->rowStarts();
        const uint16_t* runPairs = runs->pairs();
        // Row start: cell and fractions of the glyph's top-left subpixel.
        int64_t rowCell = (int64_t)startRow * pitch + startCol;
        int rowFx = fx, rowFy = fy;
        const int64_t lastCell = (int64_t)(rows - 1) * pitch + (pitch - 1);
        for (int r = 0; r < H; r++) {
            for (int p = runStarts[r]; p < runStarts[r + 1]; p++) {
                const int first = runPairs[2 * p], end = runPairs[2 * p + 1];
                // The subpixel at column first, as the steps from the row start would reach it: the carries of
                // the fractions are the whole parts of their sums.
                const int64_t sumX = rowFx + (int64_t)first * ax, sumY = rowFy + (int64_t)first * sy;
                int64_t cell = rowCell + (sumX >> 15) + (sumY >> 15) * pitch;
                int cfx = (int)(sumX & 0x7FFF), cfy = (int)(sumY & 0x7FFF);
                for (int c = first; c < end; c++) {
                    if (cell >= 0 && cell + pitch + 1 <= lastCell) {
                        uint32_t w00 = (uint32_t)(((32768 - cfx) * (int64_t)(32768 - cfy)) >> 15);
                        grid[cell] += w00;
                        grid[cell + 1] += (uint32_t)(32768 - cfy) - w00;
                        grid[cell + pitch] += (uint32_t)(32768 - cfx) - w00;
                        grid[cell + pitch + 1] += (uint32_t)cfy - ((uint32_t)(32768 - cfx) - w00);
                    }
                    cfx += ax;
                    cfy += sy;
                    cell += (cfx >> 15) + (int64_t)(cfy >> 15) * pitch;
                    cfx &= 0x7FFF;
                    cfy &= 0x7FFF;
                }
            }
            rowFx -= sy;
            rowFy += ax;
            rowCell += (rowFx >> 15) + (int64_t)(rowFy >> 15) * pitch;
            rowFx &= 0x7FFF;
            rowFy &= 0x7FFF;
        }
        uint16_t* spans = entry->spans();
        for (int r = 0; r < rows; r++) {
            const uint32_t* row = grid + (size_t)r * pitch;
            int first = 0, end = cols;
            while (first < cols && (row[first] >> (2 * s)) == 0)
                first++;
            while (end > first && (row[end - 1] >> (2 * s)) == 0)
                end--;
            spans[2 * r] = (uint16_t)(first < end ? first : 0);
            spans[2 * r + 1] = (uint16_t)(first < end ? end : 0);
        }
    }

    int left, top;
    if (!mirrored) {
        left = (int)(X0 >> 16) - startCol;
        top = (int)(Y0 >> 16) - startRow;
    } else {
        left = startCol - cols + 1 - (int)(X0 >> 16);
        top = startRow - rows + 1 - (int)(Y0 >> 16);
    }
    // Cells cut off at each side of the clip.
    int cutTop = 0, cutBottom = 0, cutLeft = 0, cutRight = 0;
    if (top < target->clipTop)
        cutTop = target->clipTop - top;
    if (top + rows > target->clipBottom)
        cutBottom = top + rows - target->clipBottom;
    if (left < target->clipLeft)
        cutLeft = target->clipLeft - left;
    if (left + cols > target->clipRight)
        cutRight = left + cols - target->clipRight;
    int drawRows = rows - cutTop - cutBottom, drawCols = cols - cutLeft - cutRight;
    if (drawRows <= 0 || drawCols <= 0)
        return advance;
    // Forwards from the first cell left after the cut, or backwards from the last used cell for the turned placement.
    const CellWalk walk{entry->cells(),
                        entry->spans(),
                        pitch,
                        mirrored ? rows - 1 - cutTop : cutTop,
                        mirrored ? cols - 1 - cutLeft : cutLeft,
                        mirrored ? -1 : 1,
                        drawCols,
                        drawRows,
                        2 * s};
    uint8_t* corner = target->pixels + (intptr_t)(top + cutTop) * target->stride +
                      (intptr_t)(left + cutLeft) * target->bytesPerPixel;
    const int stride = target->stride;
    switch (target->bitsPerPixel) {
    case 24: {
        auto blend = [pixel](uint32_t d, uint32_t c) { return PixelOps::blend24(d, pixel, PixelOps::weight24((int)c)); };
        composite<uint32_t>(walk, reinterpret_cast<uint32_t*>(corner), stride, blend);
        break;
    }
    case 16: {
        if (!entry->weights16) {
            entry->weights16 = static_cast<uint8_t*>(cache->arena.alloc((size_t)pitch * rows, 1));
            makeWeights16(entry, 2 * s, entry->weights16);
        }
        uint16_t* out = reinterpret_cast<uint16_t*>(corner);
        if (walk.step > 0)
            compositeWeights16<1>(walk, entry->weights16, out, stride, pixel);
        else
            compositeWeights16<-1>(walk, entry->weights16, out, stride, pixel);
        break;
    }
    case 12: {
        auto blend = [pixel](uint32_t d, uint32_t c) { return PixelOps::blend12(d, pixel, PixelOps::weight12((int)c)); };
        composite<uint16_t>(walk, reinterpret_cast<uint16_t*>(corner), stride, blend);
        break;
    }
    default:
        break;
    }
    return advance;
}

bool DIBitmapFontRendererEntry::setUpTarget(DibGraphics* g, RenderTarget& target, uint32_t& pixel,
                                            const Color* colour)
{
    DibImage* image = g->image;
    if (!image || !image->pixels)
        return false;
    target.pixels = image->pixels;
    target.bitsPerPixel = image->bitsPerPixel();
    target.bytesPerPixel = image->bytesPerPixel();
    target.stride = image->stride;
    target.clipLeft = g->clipLeft;
    target.clipTop = g->clipTop;
    target.clipRight = g->clipRight;
    target.clipBottom = g->clipBottom;
    pixel = image->bytesPerPixel() == 4 ? (uint32_t)DibImage::toPixel32(*colour) : (uint32_t)image->toPixel16(*colour);
    return true;
}

void DIBitmapFontRendererEntry::drawChar(DibGraphics* g, uint32_t c, int x, int y, int dx, int dy, const Color* colour)
{
    RenderTarget target;
    uint32_t pixel;
    DIGlyph* glyph = getGlyph(c);
    if (!glyph || !setUpTarget(g, target, pixel, colour))
        return;
    // The translation in 16.16 needs 48 bits: cut to 32 it would bring text from far off back into the image.
    rasterize(g->glyphCache, &target, glyph, saturate(x + (int64_t)g->tx * 65536),
              saturate(y + (int64_t)g->ty * 65536), dx, dy, pixel);
}

DIGlyph* DIBitmapFontRendererEntry::glyphOrSubstitute(uint32_t c, MCHAR substitute)
{
    DIGlyph* glyph = getGlyph(c);
    if (!glyph)
        glyph = getGlyph(substitute);
    if (!glyph)
        glyph = getGlyph(u' ');
    return glyph;
}

void DIBitmapFontRendererEntry::drawString(DibGraphics* g, const MCHAR* text, MCHAR substitute, int x, int y, int dx,
                                           int dy, const Color* colour)
{
    if (!text[0])
        return;
    if (!text[1]) {
        drawChar(g, text[0], x, y, dx, dy, colour);
        return;
    }
    RenderTarget target;
    uint32_t pixel;
    if (!setUpTarget(g, target, pixel, colour))
        return;
    VisualText visual(text);
    // The pen walks in 64 bits (long texts of wide glyphs pass the int range); it is held at the int limits for each
    // glyph, which then lies far outside any image.
    int64_t px = x + (int64_t)g->tx * 65536, py = y + (int64_t)g->ty * 65536;
    for (int i = 0; i < visual.length;) {
        DIGlyph* glyph = glyphOrSubstitute(Character::nextCodePoint(visual.chars, visual.length, i), substitute);
        if (!glyph)
            return;
        int a = rasterize(g->glyphCache, &target, glyph, saturate(px), saturate(py), dx, dy, pixel);
        // The 16.16 product a * d without overflow.
        px += (((int64_t)(a >> 14) * dx) >> 2) + (((int64_t)(a & 0x3FFF) * dx) >> 16);
        py += (((int64_t)(a >> 14) * dy) >> 2) + (((int64_t)(a & 0x3FFF) * dy) >> 16);
    }
}

void DIBitmapFontRendererEntry::measureString(const MCHAR* text, MCHAR substitute, Rectangle* bounds)
{
    VisualText visual(text);
    // Summed in 64 bits: glyph fields from a file reach the int range in 16.16 after a few characters. Bounds that
    // do not fit are held at the int limits.
    int64_t left = 0x40000000, right = -0x40000000, top = 0x40000000, bottom = -0x40000000;
    int64_t pen = 0;
    for (int i = 0; i < visual.length;) {
        DIGlyph* glyph = glyphOrSubstitute(Character::nextCodePoint(visual.chars, visual.length, i), substitute);
        // A character without any glyph takes no room.
        if (!glyph)
            continue;
        int advance, xOffset, width, gtop, height;
        getGlyphMetrics(glyph, &advance, &xOffset, &width, &gtop, &height);
        left = std::min(left, pen + xOffset);
        right = std::max(right, pen + xOffset + width);
        top = std::min(top, -(int64_t)gtop);
        bottom = std::max(bottom, (int64_t)height - gtop);
        pen += advance;
    }
    bounds->setBounds(saturate(left), saturate(top), right < left ? 0 : saturate(right - left),
                      bottom < top ? 0 : saturate(bottom - top));
}

}
