// The tiles layer of the map canvas.
#include "mtiles/30/TilesLayer.h"

#include <algorithm>
#include <vector>

#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mbase/Math.h"
#include "mbase/System.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileGrid.h"
#include "mtiles/30/TileSet.h"
#include "mtiles/30/TilesCreditItem.h"
#include "pelox/StatusPainter.h"

// Holds one tile set and draws it when the canvas paints the layer's current level. setTiles
// decodes the images, builds the credit text and swaps the set in under the lock; paintTiles keeps
// that lock for the whole drawing, so a set is deleted only once no paint can be using it. The
// credit item exists only if a status painter was there at construction, so its users check for
// null.
const int TilesLayer::LEVELS[3] = {0, TilesLayer::LEVEL_UNDER, TilesLayer::LEVEL_OVER};

namespace {

// The clock the memory store stamps its uses with: its trim compares the layer's uses with its own.
int64_t now() { return System::currentTimeMillis(); }

} // namespace

TilesLayer::TilesLayer()
{
    painter = this;
    if (StatusPainter* status = StatusPainter::getInstance()) {
        creditItem = new TilesCreditItem;
        creditItem->attach(status, CREDIT_DISPLAY_MS);
    }
}

TilesLayer::~TilesLayer()
{
    // Waits for a paint in progress before the set goes away.
    lock.lock();
    delete tiles;
    tiles = nullptr;
    lock.unlock();
    delete creditItem;
}

bool TilesLayer::instanceof(int classId) const
{
    return CanvasObject::instanceof(classId) || MapObjectPainter::instanceof(classId);
}

void TilesLayer::stepLevel()
{
    const int current = level.load();
    // Any level other than 0 and LEVEL_UNDER steps to 0.
    level = current == 0 ? LEVEL_UNDER : current == LEVEL_UNDER ? LEVEL_OVER : 0;
}

void TilesLayer::setFont(Font* font)
{
    if (creditItem)
        creditItem->setFont(font);
}

String TilesLayer::creditText(TileSet* set)
{
    if (!set || set->tileCount() == 0)
        return String();
    String text(u"Imagery @ ");
    std::vector<const String*> taken;
    // The tile array ends with a null pointer, so no count is needed.
    for (Tile** t = set->tiles(); *t; t++) {
        const String* credit = (*t)->getCredit();
        if (!credit || credit->length() == 0)
            continue;
        // Whole credits: one that is part of another ("Map" in "Map Data Ltd") is a credit of its own.
        const bool seen = std::any_of(taken.begin(), taken.end(), [&](const String* c) { return c->equals(credit); });
        if (seen)
            continue;
        // Tests the credits taken, not the tile's position, so skipped tiles leave no stray comma:
        // "A", "", "A", "B" gives "Imagery @ A, B".
        if (!taken.empty())
            text.append(u", ");
        text.append(*credit);
        taken.push_back(credit);
    }
    return text;
}

void TilesLayer::setTiles(TileSet* set)
{
    // Decoding happens before the lock is taken, so painting of the old set isn't held up by it.
    if (set) {
        const int64_t t = now();
        for (Tile** tile = set->tiles(); *tile; tile++)
            (*tile)->getImage(t);
    }
    // Text and share are read while the set still belongs to this call; once published, a later
    // call may delete it.
    String text = creditText(set);
    const int percent = set ? set->percentLoaded() : 0;
    lock.lock();
    TileSet* previous = tiles;
    tiles = set;
    lock.unlock();
    // The set passed in must not be the current one, since the previous set is deleted here.
    delete previous;
    if (!creditItem)
        return;
    if (!set) {
        creditItem->setEnabled(false);
        return;
    }
    creditItem->setText(text);
    creditItem->setPercentage(percent);
    // An empty set still shows its percentage, with no credit text; only a null set hides the
    // item.
    creditItem->setEnabled(true);
}

int TilesLayer::currentTileCount()
{
    lock.lock();
    // -1 tells a missing set from an empty one, which gives 0.
    const int n = tiles ? tiles->tileCount() : -1;
    lock.unlock();
    return n;
}

bool TilesLayer::isUnsupportedView(MapTransform* view)
{
    if (!view)
        return false;
    if (view->selectBand(-1) != 1)
        return true;
    // Rotation is checked only for this view class, and the check has to precede the cast.
    if (view->instanceof(OID_MAPVIEW3D)) {
        MapView* rotated = static_cast<MapView*>(view);
        return rotated->rotationZ != 0 || rotated->rotationX != 0;
    }
    return false;
}

bool TilesLayer::hitTest(VLKObject*, int, MapTransform*, int, int, int) { return false; }

void TilesLayer::paint(VLKObject*, int paintLevel, MapTransform* view, Graphics* graphics)
{
    if (!view || !graphics || isUnsupportedView(view) || paintLevel != level.load())
        return;
    paintTiles(graphics, view);
}

void TilesLayer::paintTiles(Graphics* graphics, MapTransform* view)
{
    VLKPMap* map = view->map;
    if (!map)
        return;
    lock.lock();
    if (!tiles) {
        lock.unlock();
        return;
    }
    const int64_t t = now();
    int count = tiles->tileCount();
    Tile** all = tiles->tiles();
    // Coarsest first, so that finer tiles end up on top.
    for (int i = count - 1; i >= 0; i--) {
        Tile* tile = all[i];
        // Also stamps the tile as used now, which counts when the memory store is trimmed. A tile
        // without an image is skipped, leaving any coarser tile beneath it visible.
        Image* image = tile->getImage(t);
        if (!image)
            continue;
        double west, south, east, north;
        TileGrid::tileBounds(tile->getX(), tile->getY(), tile->getZ(), west, south, east, north);
        const int x1 = map->worldToX(west), x2 = map->worldToX(east);
        const int y1 = map->worldToY(south), y2 = map->worldToY(north);
        int left = 0, top = 0, right = 0, bottom = 0;
        // Taking the smaller and larger world coordinates gives the same two corners whichever way
        // the map's axes run.
        view->mapToScreen(std::min(x1, x2), std::min(y1, y2), 0, left, top);
        view->mapToScreen(std::max(x1, x2), std::max(y1, y2), 0, right, bottom);
        // A coarse tile under a deep zoom spans more pixels than an int holds: its size stops at the int range,
        // which still reaches past every screen edge.
        const int width = Math::clampToInt(static_cast<int64_t>(right) - left);
        const int height = Math::clampToInt(static_cast<int64_t>(bottom) - top);
        graphics->drawImage(image, left, top, width, height, 0, 0, image->getWidth(), image->getHeight(), 256);
    }
    lock.unlock();
}
