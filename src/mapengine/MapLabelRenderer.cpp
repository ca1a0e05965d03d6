// Writes street names and other line labels along their lines, character by character, without overlaps.
#include "mapengine/MapLabelRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "bitmapgraphics/BidiReorder.h"
#include "mapengine/LabelGrid.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "mawt/Color.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/Character.h"
#include "mbase/ChunkAllocator.h"

namespace {

constexpr int64_t ONE = 65536;
// A bound on the steps along one chain, so that no layout can run without end.
constexpr int MAX_STEPS = 200000;
// Candidates in a text's largest block: about 1.5 KB, small enough to come from the pool's chunks.
constexpr int MAX_BLOCK = 15;

int64_t px(int v)
{
    return (int64_t)v * ONE;
}

// The 16.16 length of each segment of a screen polyline, into lengths (n - 1 values).
void measureSegments(const int* xs, const int* ys, int n, int64_t* lengths)
{
    for (int i = 0; i + 1 < n; i++) {
        double dx = xs[i + 1] - xs[i], dy = ys[i + 1] - ys[i];
        lengths[i] = (int64_t)(std::sqrt(dx * dx + dy * dy) * ONE);
    }
}

// A position along a screen polyline: segment and 16.16 distance into it. The segments' lengths are measured once
// for the polyline, since the walk and its copies ask for them at every step.
struct Walker {
    const int* xs = nullptr;
    const int* ys = nullptr;
    const int64_t* lengths = nullptr;
    int n = 0;
    int seg = 0;
    int64_t along = 0;

    int64_t length(int i) const { return lengths[i]; }
    // Moves on by d (16.16); false at the end of the line (left there).
    bool moveOn(int64_t d)
    {
        while (seg < n - 1) {
            int64_t rest = length(seg) - along;
            if (d <= rest) {
                along += d;
                return true;
            }
            d -= rest;
            seg++;
            along = 0;
        }
        seg = n - 2;
        along = length(seg);
        return false;
    }
    void point(int64_t& x, int64_t& y) const
    {
        int64_t len = length(seg);
        int64_t dx = xs[seg + 1] - xs[seg], dy = ys[seg + 1] - ys[seg];
        x = px(xs[seg]) + (len > 0 ? dx * along * ONE / len : 0);
        y = px(ys[seg]) + (len > 0 ? dy * along * ONE / len : 0);
    }
    bool onScreen(int w, int h) const
    {
        int64_t x, y;
        point(x, y);
        return x >= 0 && y >= 0 && x <= px(w) && y <= px(h);
    }
};

}

struct MapLabelRenderer::Candidate {
    const Color* textColour;
    const Color* haloColour;
    VLKObject* object;
    // The piece's screen polyline, in the pool.
    int* xs;
    int* ys;
    int count;
    int firstX, firstY, lastX, lastY;
    bool used;
    bool reversed;
    Candidate* prev;
    Candidate* next;
    // The text's candidates in the order added.
    Candidate* before;
    int order;
};

// One end of a candidate in the hash of chain ends.
// One end of a piece in the join table; its position is copied so that a look-up reads no piece far away.
struct MapLabelRenderer::End {
    Candidate* candidate;
    bool last;
    int x, y;
    End* next;
};

// Candidates of one text, in the order added, behind this header in one piece of the pool.
struct MapLabelRenderer::Block {
    Block* previous;
    int size;
    int used;

    Candidate* items() { return reinterpret_cast<Candidate*>(this + 1); }
};

// A text copied into the pool, zero-terminated, so that no heap memory outlives the draw. Its candidates are
// taken from blocks of its own, each about twice the last up to MAX_BLOCK, so that the projection and the joins walk
// them through few cache lines.
struct MapLabelRenderer::Text {
    MCHAR* chars;
    int length;
    int hash;
    Candidate* last;
    Text* next;
    Block* block;
    int candidates;
};

struct MapLabelRenderer::Placed {
    // A code point: a character beyond the first 65536 is placed as one.
    uint32_t character;
    int left, top, right, bottom;
    int64_t originX, originY;
    // The drawing direction (reversed when laid out from the last character) and the line's direction.
    int dirX, dirY;
    int lineX, lineY;
    Placed* next;
};

MapLabelRenderer::~MapLabelRenderer()
{
    for (int i = 0; i < freeBuffers.size(); i++)
        delete freeBuffers[i];
    delete mapPoints;
    delete[] segmentLengths;
}

void MapLabelRenderer::setStyle(ChunkAllocator* p, PointBuffer* work, MapTransform* v, Graphics* g, int w, int h,
                                LabelGrid* labelGrid)
{
    pool = p;
    workBuffer = work;
    view = v;
    graphics = g;
    screenWidth = w;
    screenHeight = h;
    grid = labelGrid;
    if (fontsMade)
        return;
    normalFont.setFont(u"Helvetica", 0, 10, 0, true);
    quickFont.setFont(u"Helvetica:0", 0, 10, 0, true);
    fontsMade = true;
}

VLKObject* MapLabelRenderer::addLabel(const String& text, VLKObject* object, const Color* textColour,
                                      const Color* haloColour)
{
    return addLabel(textEntry(text), object, textColour, haloColour);
}

VLKObject* MapLabelRenderer::addLabel(const String& text, const unsigned char* utf8, int n, VLKObject* object,
                                      const Color* textColour, const Color* haloColour)
{
    Text* t = textEntry(text);
    if (n > 0) {
        if ((byteCount + 1) * 2 > (int)byteSlots.size())
            growByteSlots();
        const uint32_t hash = hashBytes(utf8, n);
        size_t i = byteSlotOf(hash);
        while (byteSlots[i].text)
            i = (i + 1) & (byteSlots.size() - 1);
        unsigned char* copy = static_cast<unsigned char*>(pool->alloc((size_t)n, 1));
        memcpy(copy, utf8, (size_t)n);
        byteSlots[i] = ByteSlot{hash, n, copy, t};
        byteCount++;
    }
    return addLabel(t, object, textColour, haloColour);
}

MapLabelRenderer::Text* MapLabelRenderer::textOf(const unsigned char* utf8, int n) const
{
    if (n <= 0 || byteCount == 0)
        return nullptr;
    const uint32_t hash = hashBytes(utf8, n);
    const size_t mask = byteSlots.size() - 1;
    for (size_t i = byteSlotOf(hash); byteSlots[i].text; i = (i + 1) & mask) {
        const ByteSlot& s = byteSlots[i];
        if (s.hash == hash && s.length == n && memcmp(s.bytes, utf8, (size_t)n) == 0)
            return s.text;
    }
    return nullptr;
}

MapLabelRenderer::Text* MapLabelRenderer::textEntry(const String& text)
{
    const int hash = text.hashCode();
    const int length = text.length();
    if ((textCount + 1) * 2 > (int)textSlots.size())
        growTextSlots();
    const size_t mask = textSlots.size() - 1;
    size_t i = slotOf(hash);
    while (textSlots[i].text && !(textSlots[i].hash == hash && textSlots[i].text->length == length &&
                                  (length == 0 ||
                                   memcmp(textSlots[i].text->chars, text.getBuffer(), sizeof(MCHAR) * length) == 0)))
        i = (i + 1) & mask;
    Text* t = textSlots[i].text;
    if (t)
        return t;
    MCHAR* chars = static_cast<MCHAR*>(pool->alloc(sizeof(MCHAR) * (length + 1), 2));
    if (length > 0)
        memcpy(chars, text.getBuffer(), sizeof(MCHAR) * length);
    chars[length] = 0;
    t = new (*pool, 8) Text{chars, length, hash, nullptr, nullptr, nullptr, 0};
    textSlots[i] = TextSlot{hash, t};
    textCount++;
    if (lastText)
        lastText->next = t;
    else
        texts = t;
    lastText = t;
    return t;
}

VLKObject* MapLabelRenderer::addLabel(Text* t, VLKObject* object, const Color* textColour, const Color* haloColour)
{
    VLKObject* clone = object->clone(pool);
    if (!t->block || t->block->used == t->block->size) {
        const int size = t->block ? std::min(t->block->size * 2 + 1, MAX_BLOCK) : 1;
        Block* b = static_cast<Block*>(pool->alloc(sizeof(Block) + sizeof(Candidate) * (size_t)size, 8));
        *b = Block{t->block, size, 0};
        t->block = b;
    }
    Candidate* c = new (t->block->items() + t->block->used++)
        Candidate{textColour, haloColour, clone, nullptr, nullptr, 0, 0, 0, 0, 0, false, false, nullptr, nullptr,
                  t->last, t->candidates++};
    t->last = c;
    return clone;
}

uint32_t MapLabelRenderer::hashBytes(const unsigned char* bytes, int n)
{
    // Eight bytes a step, each step multiplied through, so that names differing in one character spread.
    uint64_t h = (uint64_t)n * 0x9E3779B97F4A7C15ull;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    if (i < n) {
        uint64_t w = 0;
        memcpy(&w, bytes + i, (size_t)(n - i));
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return (uint32_t)(h >> 32);
}

size_t MapLabelRenderer::byteSlotOf(uint32_t hash) const
{
    return (size_t)(hash >> (32 - byteBits));
}

void MapLabelRenderer::growByteSlots()
{
    byteBits = byteSlots.empty() ? 6 : byteBits + 1;
    std::vector<ByteSlot> old;
    old.swap(byteSlots);
    byteSlots.assign((size_t)1 << byteBits, ByteSlot{0, 0, nullptr, nullptr});
    const size_t mask = byteSlots.size() - 1;
    for (const ByteSlot& s : old) {
        if (!s.text)
            continue;
        size_t i = byteSlotOf(s.hash);
        while (byteSlots[i].text)
            i = (i + 1) & mask;
        byteSlots[i] = s;
    }
}

size_t MapLabelRenderer::slotOf(int hash) const
{
    // Fibonacci hashing: the top bits of the product, so that texts differing only in their last characters
    // spread over the table.
    return (size_t)(((uint32_t)hash * 0x9E3779B1u) >> (32 - slotBits));
}

void MapLabelRenderer::growTextSlots()
{
    slotBits = textSlots.empty() ? 6 : slotBits + 1;
    textSlots.assign((size_t)1 << slotBits, TextSlot{0, nullptr});
    const size_t mask = textSlots.size() - 1;
    for (Text* t = texts; t; t = t->next) {
        size_t i = slotOf(t->hash);
        while (textSlots[i].text)
            i = (i + 1) & mask;
        textSlots[i] = TextSlot{t->hash, t};
    }
}

void MapLabelRenderer::forgetTexts()
{
    if (textCount > 0)
        std::fill(textSlots.begin(), textSlots.end(), TextSlot{0, nullptr});
    textCount = 0;
    if (byteCount > 0)
        std::fill(byteSlots.begin(), byteSlots.end(), ByteSlot{0, 0, nullptr, nullptr});
    byteCount = 0;
    texts = lastText = nullptr;
}

PointBuffer* MapLabelRenderer::takeBuffer()
{
    if (freeBuffers.size() == 0)
        return new PointBuffer();
    PointBuffer* b = freeBuffers[freeBuffers.size() - 1];
    freeBuffers.resize(freeBuffers.size() - 1, b);
    return b;
}

void MapLabelRenderer::giveBuffer(PointBuffer* buffer)
{
    buffer->count = 0;
    freeBuffers.resize(freeBuffers.size() + 1, buffer);
}

MapLabelRenderer::Placed* MapLabelRenderer::newPlaced()
{
    if (!freePlaced)
        return new (*pool, 8) Placed();
    Placed* p = freePlaced;
    freePlaced = p->next;
    return p;
}

void MapLabelRenderer::drawLabels(int minStepPixels, int tag)
{
    if (!texts) {
        forgetTexts();
        return;
    }
    graphics->setFont(view->quickPaint ? quickFont : normalFont);
    metrics = graphics->getFontMetrics(normalFont);
    if (!mapPoints)
        mapPoints = new PointBuffer();
    for (Text* t = texts; t; t = t->next)
        drawTextChains(t, minStepPixels, tag);
    forgetTexts();
    freePlaced = nullptr;
    delete metrics;
    metrics = nullptr;
}

int MapLabelRenderer::projectPieces(Text* text, int minStepPixels, int tag)
{
    // The pieces' objects lie far apart in the pool, their records far apart in the map: all the text's objects
    // are asked for at once, then all their records, so that the memory fetches overlap instead of following one
    // another. Newest first, as the joins count them.
    for (Block* b = text->block; b; b = b->previous)
        for (int i = b->used - 1; i >= 0; i--)
            __builtin_prefetch(b->items()[i].object);
    for (Block* b = text->block; b; b = b->previous)
        for (int i = b->used - 1; i >= 0; i--) {
            const VLKObject* o = b->items()[i].object;
            if (o->data)
                __builtin_prefetch(o->data + o->geometryOffset);
        }
    PointBuffer* screen = takeBuffer();
    int pieces = 0;
    for (Block* b = text->block; b; b = b->previous)
        for (int i = b->used - 1; i >= 0; i--)
            pieces += projectPiece(b->items() + i, minStepPixels, tag, *screen);
    giveBuffer(screen);
    return pieces;
}

bool MapLabelRenderer::projectPiece(Candidate* c, int minStepPixels, int tag, PointBuffer& screen)
{
    int n = view->fetchGeometry(c->object, minStepPixels, 10, *mapPoints);
    if (n < 1 || !view->projectPolyline(mapPoints->x, mapPoints->y, n, tag, screen, false, 3, 10, *workBuffer) ||
        screen.count < 2) {
        c->used = true;
        return false;
    }
    const int points = screen.count;
    c->xs = static_cast<int*>(pool->alloc(sizeof(int) * 2 * (size_t)points, 4));
    c->ys = c->xs + points;
    memcpy(c->xs, screen.x, sizeof(int) * (size_t)points);
    memcpy(c->ys, screen.y, sizeof(int) * (size_t)points);
    c->count = points;
    c->firstX = c->xs[0];
    c->firstY = c->ys[0];
    c->lastX = c->xs[points - 1];
    c->lastY = c->ys[points - 1];
    return true;
}

void MapLabelRenderer::drawTextChains(Text* text, int minStepPixels, int tag)
{
    const int ends = 2 * projectPieces(text, minStepPixels, tag);
    const int64_t join2 = (int64_t)joinDistance * joinDistance;
    // The pieces' ends in cells four times joinDistance wide, so that a join mostly looks at one to four cells.
    int shift = 0;
    while ((1 << shift) < 4 * joinDistance)
        shift++;
    int buckets = 16;
    while (buckets < ends * 2)
        buckets *= 2;
    End** table = static_cast<End**>(pool->alloc(sizeof(End*) * buckets, 8));
    memset(table, 0, sizeof(End*) * buckets);
    auto bucketOf = [&](int cx, int cy) { return (int)(((unsigned)cx * 73856093u ^ (unsigned)cy * 19349663u) & (buckets - 1)); };
    End* end = static_cast<End*>(pool->alloc(sizeof(End) * (size_t)std::max(ends, 1), 8));
    for (Candidate* c = text->last; c; c = c->before) {
        if (c->used)
            continue;
        for (bool last : {false, true}) {
            int x = last ? c->lastX : c->firstX, y = last ? c->lastY : c->firstY;
            int b = bucketOf(x >> shift, y >> shift);
            table[b] = new (end++) End{c, last, x, y, table[b]};
        }
    }
    // For each kind of end, the unused candidate added last whose end of that kind lies within joinDistance of
    // (x, y) and that matches. The ends of pieces already used are taken out of the table as they are met: they
    // never join again, and where many ends crowd into one cell (far off in a tilted view) the look-ups would walk
    // them over and over.
    auto find = [&](int x, int y, auto matches, Candidate*& byFirst, Candidate*& byLast) {
        byFirst = byLast = nullptr;
        for (int cy = (y - joinDistance) >> shift; cy <= (y + joinDistance) >> shift; cy++)
            for (int cx = (x - joinDistance) >> shift; cx <= (x + joinDistance) >> shift; cx++)
                for (End** link = &table[bucketOf(cx, cy)]; *link;) {
                    End* e = *link;
                    Candidate* c = e->candidate;
                    if (c->used) {
                        *link = e->next;
                        continue;
                    }
                    link = &e->next;
                    int64_t dx = e->x - x, dy = e->y - y;
                    if (dx * dx + dy * dy > join2)
                        continue;
                    Candidate*& best = e->last ? byLast : byFirst;
                    if (!(best && best->order > c->order) && matches(c))
                        best = c;
                }
    };
    Candidate *byFirst, *byLast;
    // The chain's ends, seen in its own direction.
    auto headX = [](Candidate* c) { return c->reversed ? c->lastX : c->firstX; };
    auto headY = [](Candidate* c) { return c->reversed ? c->lastY : c->firstY; };
    auto tailX = [](Candidate* c) { return c->reversed ? c->firstX : c->lastX; };
    auto tailY = [](Candidate* c) { return c->reversed ? c->firstY : c->lastY; };
    for (Candidate* start = text->last; start; start = start->before) {
        if (start->used)
            continue;
        start->used = true;
        Candidate *first = start, *last = start;
        auto sameColours = [&](Candidate* c) {
            return c->textColour == last->textColour && c->haloColour == last->haloColour;
        };
        for (;;) {
            find(tailX(last), tailY(last), sameColours, byFirst, byLast);
            Candidate* c = byFirst ? byFirst : byLast;
            bool reversed = !byFirst;
            if (!c)
                break;
            c->reversed = reversed;
            c->used = true;
            c->prev = last;
            last->next = c;
            last = c;
        }
        auto sameValues = [&](Candidate* c) {
            return c->textColour->value == first->textColour->value && c->haloColour->value == first->haloColour->value;
        };
        for (;;) {
            find(headX(first), headY(first), sameValues, byFirst, byLast);
            Candidate* c = byLast ? byLast : byFirst;
            bool reversed = !byLast;
            if (!c)
                break;
            c->reversed = reversed;
            c->used = true;
            c->next = first;
            first->prev = c;
            first = c;
        }
        // One polyline through the pieces in chain order; joined ends are not repeated.
        PointBuffer* chain = takeBuffer();
        int total = 0;
        for (Candidate* c = first; c; c = c->next)
            total += c->count;
        chain->ensureCapacity(total, false);
        chain->count = 0;
        for (Candidate* c = first; c; c = c->next) {
            for (int i = 0; i < c->count; i++) {
                int k = c->reversed ? c->count - 1 - i : i;
                int n = chain->count;
                if (n > 0 && chain->x[n - 1] == c->xs[k] && chain->y[n - 1] == c->ys[k])
                    continue;
                chain->x[n] = c->xs[k];
                chain->y[n] = c->ys[k];
                chain->count = n + 1;
            }
        }
        currentText = first->textColour;
        currentHalo = first->haloColour;
        if (chain->count >= 2)
            placeLabels(String::borrow(text->chars), *chain);
        giveBuffer(chain);
    }
}

void MapLabelRenderer::placeLabels(const String& text, const PointBuffer& chain)
{
    int n = text.length();
    if (n == 0 || !metrics)
        return;
    MCHAR* chars = static_cast<MCHAR*>(pool->alloc(sizeof(MCHAR) * (n + 1), 2));
    int64_t* advance = static_cast<int64_t*>(pool->alloc(sizeof(int64_t) * n, 8));
    memcpy(chars, text.getBuffer(), sizeof(MCHAR) * n);
    chars[n] = 0;
    int direction = -1;
    MDIG::reorderBidi(chars, &direction);
    // The characters as code points: a surrogate pair is one character, measured, placed and drawn as one.
    uint32_t* points = static_cast<uint32_t*>(pool->alloc(sizeof(uint32_t) * n, 4));
    int count = 0;
    for (int i = 0; i < n;)
        points[count++] = Character::nextCodePoint(chars, n, i);
    n = count;
    int a0 = 0, bearing = 0, black = 0, ascent = 0, height = 0;
    int64_t W = 0;
    for (int i = 0; i < n; i++) {
        metrics->getGlyphMetrics(points[i], a0, bearing, black, ascent, height);
        advance[i] = a0;
        W += a0;
    }
    metrics->getGlyphMetrics(u'm', a0, bearing, black, ascent, height);
    const int64_t lookAhead = (int64_t)a0 * 17 / 10;
    const int64_t hThird = height / 3;
    const int64_t descent = std::max<int64_t>(0, height - ascent);
    // Extents of a character across the line, on its upper and lower side, in reading order.
    const int64_t extUp = std::max<int64_t>(0, ascent - hThird), extDown = descent + hThird;

    // The walk runs from the left end of the chain (the right end for right-to-left text).
    bool forward = chain.x[0] < chain.x[chain.count - 1];
    if (direction == 1)
        forward = !forward;
    PointBuffer* path = takeBuffer();
    path->ensureCapacity(chain.count, false);
    for (int i = 0; i < chain.count; i++) {
        int k = forward ? i : chain.count - 1 - i;
        path->x[i] = chain.x[k];
        path->y[i] = chain.y[k];
    }
    path->count = chain.count;
    if (segmentCapacity < path->count) {
        delete[] segmentLengths;
        segmentCapacity = path->count;
        segmentLengths = new int64_t[(size_t)segmentCapacity];
    }
    measureSegments(path->x, path->y, path->count, segmentLengths);
    Walker w{path->x, path->y, segmentLengths, path->count, 0, 0};
    int steps = 0;
    bool going = w.moveOn(px(labelOffset));
    bool retry = false, reading = true;
    while (going && steps++ < MAX_STEPS) {
        Walker S = w;
        Walker probe = w;
        if (!probe.moveOn(W))
            break;
        int64_t sx, sy, ex, ey;
        S.point(sx, sy);
        probe.point(ex, ey);
        if (!retry)
            reading = ex >= sx;
        w = S;
        int64_t Px = sx, Py = sy;
        bool havePrev = false;
        int64_t prevUx = 0, prevUy = 0, prevUp = 0, prevDown = 0;
        Placed *head = nullptr, *tail = nullptr, *wordStart = nullptr, *beforeWord = nullptr;
        int wordIndex = 0;
        enum { PLACED, DROPPED, OFFSCREEN, END } outcome = PLACED;
        for (int k = 0; k < n && outcome == PLACED;) {
            if (steps++ >= MAX_STEPS) {
                outcome = END;
                break;
            }
            int idx = reading ? k : n - 1 - k;
            const uint32_t ch = points[idx];
            int64_t a = advance[idx];
            int64_t up = reading ? extUp : extDown, down = reading ? extDown : extUp;
            // The direction towards the middle of the look-ahead, far enough for the character.
            bool moved = false;
            int64_t dx, dy, len;
            for (;;) {
                Walker Q = w;
                Q.moveOn(lookAhead);
                int64_t wx, wy, qx, qy;
                w.point(wx, wy);
                Q.point(qx, qy);
                dx = (wx + qx) / 2 - Px;
                dy = (wy + qy) / 2 - Py;
                int64_t manhattan = std::llabs(dx) + std::llabs(dy);
                if (manhattan < a) {
                    if (!w.moveOn(a - manhattan + ONE)) {
                        outcome = END;
                        break;
                    }
                    moved = true;
                    continue;
                }
                if (moved && !w.onScreen(screenWidth, screenHeight)) {
                    outcome = OFFSCREEN;
                    break;
                }
                len = (int64_t)std::sqrt((double)dx * dx + (double)dy * dy);
                if (len >= a)
                    break;
                if (!w.moveOn(a - len + ONE)) {
                    outcome = END;
                    break;
                }
                moved = true;
            }
            if (outcome != PLACED)
                break;
            // A character without advance (a combining mark) may stand exactly on P.
            if (len == 0) {
                dx = ONE;
                len = ONE;
            }
            int64_t ux = dx * ONE / len, uy = dy * ONE / len;
            // The bend against the previous character pushes this one along the line by the overlap.
            int64_t s = 0;
            if (havePrev) {
                int64_t c = (prevUx * uy - prevUy * ux) >> 18, kdot = (prevUx * ux + prevUy * uy) >> 18;
                int64_t ac = std::llabs(c);
                s = (ac * (c < 0 ? prevUp : prevDown)) >> 14;
                if (kdot > 0)
                    s = std::min(s, ac * (c < 0 ? up : down) / kdot);
            }
            if (len < a + s) {
                if (!w.moveOn(s + a - len + ONE)) {
                    outcome = END;
                    break;
                }
                continue;
            }
            // The character's box around its four turned corners; the text's upper side is left of the line.
            int64_t bx = Px + (s * ux >> 16), by = Py + (s * uy >> 16);
            int64_t nx = uy, ny = -ux;
            int64_t cx[4], cy[4];
            for (int corner = 0; corner < 4; corner++) {
                int64_t along = corner & 1 ? a : 0, across = corner & 2 ? -down : up;
                cx[corner] = bx + ((along * ux + across * nx) >> 16);
                cy[corner] = by + ((along * uy + across * ny) >> 16);
            }
            int64_t minX = *std::min_element(cx, cx + 4), maxX = *std::max_element(cx, cx + 4);
            int64_t minY = *std::min_element(cy, cy + 4), maxY = *std::max_element(cy, cy + 4);
            int left = (int)(minX >> 16), top = (int)(minY >> 16);
            int right = (int)((maxX + ONE - 1) >> 16), bottom = (int)((maxY + ONE - 1) >> 16);
            int gx = (int)((labelMargin * std::llabs(ux) + ONE - 1) >> 16);
            int gy = (int)((labelMargin * std::llabs(uy) + ONE - 1) >> 16);
            bool gridHit = grid && grid->test(left - gx, top - gy, right + gx, bottom + gy);
            bool ownHit = false;
            Placed* p = head;
            while (p && (int64_t)p->lineX * ux + (int64_t)p->lineY * uy > 0)
                p = p->next;
            for (; p && !ownHit; p = p->next)
                ownHit = left < p->right && p->left < right && top < p->bottom && p->top < bottom;
            if (ownHit) {
                outcome = DROPPED;
                break;
            }
            if (gridHit) {
                if (wordStart) {
                    // The word goes back and is laid out again from where the walker stands.
                    Placed* drop = wordStart;
                    if (beforeWord)
                        beforeWord->next = nullptr;
                    else
                        head = nullptr;
                    tail = beforeWord;
                    while (drop) {
                        Placed* nextDrop = drop->next;
                        drop->next = freePlaced;
                        freePlaced = drop;
                        drop = nextDrop;
                    }
                    wordStart = nullptr;
                    k = wordIndex;
                    if (!w.moveOn(a)) {
                        outcome = END;
                        break;
                    }
                    w.point(Px, Py);
                    havePrev = false;
                    continue;
                }
                Walker Q = w;
                if (!Q.moveOn(lookAhead)) {
                    outcome = END;
                    break;
                }
                w = Q;
                w.point(Px, Py);
                havePrev = false;
                continue;
            }
            Placed* rec = newPlaced();
            rec->character = ch;
            rec->left = left;
            rec->top = top;
            rec->right = right;
            rec->bottom = bottom;
            if (reading) {
                rec->originX = bx - (hThird * nx >> 16);
                rec->originY = by - (hThird * ny >> 16);
                rec->dirX = (int)ux;
                rec->dirY = (int)uy;
            } else {
                rec->originX = bx + (a * ux >> 16) + (hThird * nx >> 16);
                rec->originY = by + (a * uy >> 16) + (hThird * ny >> 16);
                rec->dirX = (int)-ux;
                rec->dirY = (int)-uy;
            }
            rec->lineX = (int)ux;
            rec->lineY = (int)uy;
            rec->next = nullptr;
            if (tail)
                tail->next = rec;
            else
                head = rec;
            if (reading && !wordStart && ch != u' ' && ch != u'-') {
                wordStart = rec;
                beforeWord = tail;
                wordIndex = k;
            }
            tail = rec;
            if (reading && (ch == u' ' || ch == u'-'))
                wordStart = nullptr;
            Px = bx + (a * ux >> 16);
            Py = by + (a * uy >> 16);
            prevUx = ux;
            prevUy = uy;
            prevUp = up;
            prevDown = down;
            havePrev = true;
            k++;
        }
        if (outcome == PLACED && head) {
            int64_t startX = head->originX, endX = tail->originX;
            bool leftToRight = reading ? endX >= startX : startX >= endX;
            if (leftToRight || retry) {
                drawPlaced(head);
                retry = false;
                going = w.moveOn(px(labelSpacing));
                continue;
            }
            for (Placed* p = head; p;) {
                Placed* nextP = p->next;
                p->next = freePlaced;
                freePlaced = p;
                p = nextP;
            }
            reading = !reading;
            retry = true;
            w = S;
            continue;
        }
        for (Placed* p = head; p;) {
            Placed* nextP = p->next;
            p->next = freePlaced;
            freePlaced = p;
            p = nextP;
        }
        retry = false;
        if (outcome == END)
            break;
        if (outcome == OFFSCREEN)
            while (going && !w.onScreen(screenWidth, screenHeight) && steps++ < MAX_STEPS)
                going = w.moveOn(ONE);
        // Every new attempt starts further on than the last.
        if (w.seg == S.seg && w.along == S.along)
            going = going && w.moveOn(ONE);
    }
    giveBuffer(path);
}

void MapLabelRenderer::drawPlaced(Placed* first)
{
    static const int halo[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // One character's code units, zero-terminated for the renderers.
    MCHAR one[3] = {0, 0, 0};
    auto text = [&one](uint32_t character) {
        const int units = Character::toChars(character, one);
        one[units] = 0;
        return String(one, units);
    };
    if (currentHalo->value != currentText->value) {
        graphics->setColor(*currentHalo);
        for (Placed* p = first; p; p = p->next) {
            String s = text(p->character);
            for (const int* o : halo)
                graphics->drawStringFixed(s, (int)(p->originX + o[0] * ONE), (int)(p->originY + o[1] * ONE), p->dirX,
                                          p->dirY);
        }
    }
    graphics->setColor(*currentText);
    Placed* p = first;
    while (p) {
        graphics->drawStringFixed(text(p->character), (int)p->originX, (int)p->originY, p->dirX, p->dirY);
        if (grid)
            grid->mark(p->left, p->top, p->right, p->bottom);
        Placed* nextP = p->next;
        p->next = freePlaced;
        freePlaced = p;
        p = nextP;
    }
}
