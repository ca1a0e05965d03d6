// Painting of skin-driven widgets: layers, the surface of the current state with its nine-part stretching, the
// record of drawn parts, and the hit test on their opaque pixels.
#include <algorithm>
#include <cstdint>

#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mwt/ImageResource.h"
#include "mwt/MWTComponent.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"

namespace {

// Painting runs down the widget tree: update paints the children of layers -3 to -1, then the
// widget itself through paint, then the children of layers 1 to 3. For its surface, paint takes
// the current state, finds that state's parts in the table that rebuildSurfaces caches, and draws
// them with drawSurface (tiled) or addSurfaceRect (once). Both also leave an entry through record.
// The hit test in contains reads nothing but these entries and the image, so it answers for the
// last paint, and a new paint must start the list again.
constexpr int STATES = 7;
constexpr int OPAQUE = 256;

// Sets g's clip back to saved (in g's current translation).
void restoreClip(Graphics& g, const Rectangle& saved)
{
    // clipRect can only narrow the clip in force, so the old one has to go before a wider one can
    // be set.
    g.resetClip();
    g.clipRect(saved);
}

// Skin parts beyond the 16-bit range of widget coordinates come only from a broken skin; keeping them out keeps
// the arithmetic of the nine parts within the int range.
bool drawable(const Rectangle* r)
{
    // Null counts as drawable because each part of a state is optional.
    auto fits = [](int v) { return v >= -32768 && v <= 32767; };
    return !r || (fits(r->x) && fits(r->y) && fits(r->width) && fits(r->height));
}

// The comparisons are strict, so areas that only touch do not meet: a child over x 0 to 10 is
// skipped for a clip that starts at x 10.
bool meets(const ShortRect& r, const Rectangle& clip)
{
    return r.x < clip.x + clip.width && r.y < clip.y + clip.height && clip.x < r.x + r.width &&
           clip.y < r.y + r.height;
}

} // namespace

void MWTComponent::update(Graphics& g, bool force)
{
    // A sliding widget is painted even while its visible flag is off.
    if (!(flags & (VISIBLE | SLIDING)) && !force)
        return;
    // Read before the widget narrows the clip to itself, since this is the clip the caller must
    // get back.
    Rectangle clip;
    g.getClipBounds(clip);
    if (clipsChildren())
        g.clipRect(0, 0, bounds.width, bounds.height);
    const bool childForce = force || isSliding();
    const uint32_t present = childLayers();
    // Layer 0 stands for the widget's own surface, so this loop paints no child of layer 0, nor
    // one beyond -3 or 3.
    for (int layer = -3; layer <= 3; ++layer) {
        if (layer == 0) {
            if (font)
                g.setFont(*font);
            paint(g);
            continue;
        }
        // A set bit may be left over from a child that has changed layer, so it only permits the
        // pass; getLayer below decides for each child.
        if (!(present & (1u << (layer + 8))))
            continue;
        for (int i = 0; i < children.size(); ++i) {
            MWTComponent* c = static_cast<MWTComponent*>(children.elementAt(i));
            // The child's own flags are tested here, so force on the parent does not bring out a
            // hidden child.
            if (!(c->flags & (VISIBLE | SLIDING)) || c->getLayer() != layer || !meets(c->bounds, clip))
                continue;
            g.translate(c->bounds.x, c->bounds.y);
            c->update(g, childForce);
            // The bounds are read again for the way back: a child that moved itself during update
            // would leave the translation shifted for the widgets painted after it.
            g.translate(-c->bounds.x, -c->bounds.y);
        }
    }
    if (clipsChildren())
        restoreClip(g, clip);
}

// Looks up the surfaces of the seven states once and packs those that exist. Bit 3 * state + k of
// the mask stands for S, IS or TILE (k 0 to 2), and the table holds the rectangles in bit order
// without gaps. With S0, IS0 and TILE2 the bits 0, 1 and 8 are set and the table has three
// entries.
void MWTComponent::rebuildSurfaces()
{
    Rectangle* found[STATES * 3];
    int n = 0;
    surfaceMask = 0;
    for (int i = 0; i < STATES; ++i) {
        String number;
        number.append(i);
        Rectangle* s = getSkinRect(keyPrefix + u"S" + number);
        // IS marks the stretchable middle within S, so it is not looked up without one.
        Rectangle* is = s ? getSkinRect(keyPrefix + u"IS" + number) : nullptr;
        Rectangle* tile = getSkinRect(keyPrefix + u"TILE" + number);
        Rectangle* three[] = {s, is, tile};
        for (int k = 0; k < 3; ++k) {
            if (!three[k])
                continue;
            surfaceMask |= 1u << (3 * i + k);
            found[n++] = three[k];
        }
    }
    // Only the array goes; the rectangles are not the widget's to delete.
    delete[] surfaceTable;
    surfaceTable = new Rectangle*[n > 0 ? n : 1];
    for (int i = 0; i < n; ++i)
        surfaceTable[i] = found[i];
    surfacesStale = false;
}

// The place of a rectangle in the table is the number of set bits below its own. Outputs without a
// rectangle are left untouched, so the caller must set them to null first.
void MWTComponent::surfacesOf(int s, Rectangle*& S, Rectangle*& IS, Rectangle*& TILE) const
{
    Rectangle** out[] = {&S, &IS, &TILE};
    int index = 0;
    for (int bit = 0; bit < 3 * STATES; ++bit) {
        if (!(surfaceMask & (1u << bit)))
            continue;
        if (bit / 3 == s)
            *out[bit % 3] = surfaceTable[index];
        ++index;
    }
}

// Adds 4 for disabled, 2 for selected and 1 for pressed or focused. The 1 is dropped for a
// disabled widget, so 6 is the highest state.
int MWTComponent::chooseState() const
{
    const bool disabled = isDisabled();
    const bool focused = skinRP && skinRP->focusOwner == this;
    int s = 4 * disabled + 2 * ((flags & SELECTED) != 0) + ((isPressed() || focused) && !disabled);
    // The 5 picks the S and TILE bits: either one alone can be painted.
    auto exists = [this](int state) { return (surfaceMask & (5u << (3 * state))) != 0; };
    // A missing state falls back to a plainer one: 6 to 4 to 0, 3 to 2 to 0, the others straight
    // to 0, which is answered even when it has no surface.
    while (!exists(s) && s != 0) {
        if (s == 6)
            s = 4;
        else if (s == 3)
            s = 2;
        else
            s = 0;
    }
    return s;
}

void MWTComponent::paint(Graphics& g)
{
    // Cleared ahead of the early returns, so that a widget that draws nothing is hit anywhere
    // inside its bounds.
    drawnCount = 0;
    if (!skin || !skin->image)
        return;
    if (surfacesStale || !surfaceTable)
        rebuildSurfaces();
    Rectangle *S = nullptr, *ISp = nullptr, *TILE = nullptr;
    surfacesOf(chooseState(), S, ISp, TILE);
    if (!drawable(S) || !drawable(ISp) || !drawable(TILE))
        return;
    const int w = bounds.width, h = bounds.height;
    // A tile without a middle rectangle covers the whole widget, and S is then not drawn.
    if (TILE && !ISp) {
        drawSurface(*TILE, g, 0, 0, w, h);
        return;
    }
    if (!S)
        return;
    if (!ISp) {
        addSurfaceRect(*S, g, nullptr, 0, 0);
        return;
    }
    Rectangle IS = *ISp;
    // A middle that starts on the edge of S means no stretching in that direction. With S 20 wide,
    // L becomes 20, R 0 and the middle width 0, so only pieces of fixed width remain.
    if (IS.x == S->x) {
        IS.x = S->x + S->width;
        IS.width = 0;
    }
    if (IS.y == S->y) {
        IS.y = S->y + S->height;
        IS.height = 0;
    }
    // Margins around the middle. S 30 by 20 with a middle of 12 by 8 at (10, 5) gives L 10, R 8, T
    // 5, B 7; in a widget of 100 by 50 the middle grows to 82 by 38.
    const int L = IS.x - S->x, R = S->width - IS.width - L;
    const int T = IS.y - S->y, B = S->height - IS.height - T;
    const int CW = w - (S->width - IS.width), CH = h - (S->height - IS.height);
    // The centre is filled from TILE only. Without one it stays undrawn, and a point there misses
    // the widget.
    if (TILE && IS.width && IS.height)
        drawSurface(*TILE, g, L, T, CW, CH);
    if (L && IS.height)
        drawSurface(Rectangle(S->x, IS.y, L, IS.height), g, 0, T, L, CH);
    if (R && IS.height)
        drawSurface(Rectangle(IS.x + IS.width, IS.y, R, IS.height), g, w - R, T, R, CH);
    if (T && IS.width)
        drawSurface(Rectangle(IS.x, S->y, IS.width, T), g, L, 0, CW, T);
    if (B && IS.width)
        drawSurface(Rectangle(IS.x, IS.y + IS.height, IS.width, B), g, L, h - B, CW, B);
    // Corners keep their size and come last, so in a widget smaller than the margins they lie over
    // the edges.
    if (L && T)
        addSurfaceRect(Rectangle(S->x, S->y, L, T), g, nullptr, 0, 0);
    if (R && T)
        addSurfaceRect(Rectangle(IS.x + IS.width, S->y, R, T), g, nullptr, w - R, 0);
    if (L && B)
        addSurfaceRect(Rectangle(S->x, IS.y + IS.height, L, B), g, nullptr, 0, h - B);
    if (R && B)
        addSurfaceRect(Rectangle(IS.x + IS.width, IS.y + IS.height, R, B), g, nullptr, w - R, h - B);
}

void MWTComponent::drawSurface(const Rectangle& src, Graphics& g, int x, int y, int w, int h)
{
    // A part without area would never advance.
    if (src.width <= 0 || src.height <= 0 || w <= 0 || h <= 0)
        return;
    Rectangle saved;
    g.getClipBounds(saved);
    g.clipRect(x, y, w, h);
    Rectangle visible;
    g.getClipBounds(visible);
    // Only the tiles that meet the clip are drawn and the area is recorded once: a tiny part over a large widget
    // costs what the clip shows, never a record or a draw per tile of the whole area.
    if (skin && skin->image && visible.width > 0 && visible.height > 0) {
        const int64_t right = std::min<int64_t>((int64_t)x + w, (int64_t)visible.x + visible.width);
        const int64_t bottom = std::min<int64_t>((int64_t)y + h, (int64_t)visible.y + visible.height);
        // Steps to the last tile border at or before the clip, so the pattern stays aligned with
        // x. For x 10, tiles 16 wide and a clip from 50, the first column is 42.
        const int64_t left = visible.x > x ? x + ((int64_t)visible.x - x) / src.width * src.width : x;
        const int64_t top = visible.y > y ? y + ((int64_t)visible.y - y) / src.height * src.height : y;
        for (int64_t column = left; column < right; column += src.width)
            for (int64_t row = top; row < bottom; row += src.height)
                skin->image->drawRegion(&src, &g, (int)column, (int)row, OPAQUE);
    }
    Rectangle area(x, y, w, h);
    // The full area is recorded, not the clipped one: a partial repaint must not shrink where the
    // widget can be hit.
    record(src, &area, x, y, true);
    restoreClip(g, saved);
}

// The clip limits the hit test only; the drawing itself is not narrowed to it.
void MWTComponent::addSurfaceRect(const Rectangle& src, Graphics& g, const Rectangle* clip, int x, int y)
{
    if (skin && skin->image)
        skin->image->drawRegion(&src, &g, x, y, OPAQUE);
    record(src, clip, x, y, false);
}

// An entry takes two rectangles and three numbers. Capacity grows 8, 16, 32, 64 and is kept
// between paints; the warning starts with the step to 64.
void MWTComponent::record(const Rectangle& src, const Rectangle* clip, int x, int y, bool tiled)
{
    if (drawnCount == drawnCapacity) {
        int grown = drawnCapacity ? drawnCapacity * 2 : 8;
        if (drawnCount >= 32) {
            String text(u"MWTComponent warning: increasing # surface rects of \"");
            text.append(name ? *name : String()).append(u"\" to ").append(grown).append(u". Check your skin props!");
            Log::getLog()->log(text, 4);
        }
        ShortRect* rects = new ShortRect[2 * grown];
        int16_t* positions = new int16_t[3 * grown];
        for (int i = 0; i < 2 * drawnCount; ++i)
            rects[i] = drawnRects[i];
        for (int i = 0; i < 3 * drawnCount; ++i)
            positions[i] = drawnPositions[i];
        delete[] drawnRects;
        delete[] drawnPositions;
        drawnRects = rects;
        drawnPositions = positions;
        drawnCapacity = grown;
    }
    drawnRects[2 * drawnCount].set(src.x, src.y, src.width, src.height);
    if (clip)
        drawnRects[2 * drawnCount + 1].set(clip->x, clip->y, clip->width, clip->height);
    else
        drawnRects[2 * drawnCount + 1].set(0, 0, -1, 0);
    drawnPositions[3 * drawnCount] = (int16_t)x;
    drawnPositions[3 * drawnCount + 1] = (int16_t)y;
    drawnPositions[3 * drawnCount + 2] = tiled;
    ++drawnCount;
}

bool MWTComponent::contains(int x, int y)
{
    if (x < 0 || y < 0 || x >= bounds.width || y >= bounds.height)
        return false;
    if (drawnCount == 0)
        return true;
    ImageResource* image = skin ? skin->image : nullptr;
    if (!image)
        return true;
    // One opaque pixel in one part is enough for a hit; parts that miss or are transparent leave
    // the decision to the next.
    for (int i = 0; i < drawnCount; ++i) {
        const ShortRect& src = drawnRects[2 * i];
        const ShortRect& clip = drawnRects[2 * i + 1];
        if (clip.width != -1 && !clip.contains(x, y))
            continue;
        const int px = drawnPositions[3 * i], py = drawnPositions[3 * i + 1];
        if (x < px || y < py || src.width <= 0 || src.height <= 0)
            continue;
        // A tiled area repeats its part from its corner on; a single part covers its own size.
        int dx = x - px, dy = y - py;
        // With a tile 16 wide drawn from x 10, the point x 45 is 35 in and falls on pixel column 3
        // of the part.
        if (drawnPositions[3 * i + 2]) {
            dx %= src.width;
            dy %= src.height;
        }
        if (dx >= src.width || dy >= src.height)
            continue;
        const int ix = src.x + dx, iy = src.y + dy;
        if (ix >= image->width || iy >= image->height)
            return false;
        Rectangle region(src.x, src.y, src.width, src.height);
        if (!image->isTransparentIn(region, dx, dy))
            return true;
    }
    return false;
}
