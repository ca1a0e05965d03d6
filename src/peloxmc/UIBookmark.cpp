// The receiver of the bookmark list.
#include "peloxmc/UIBookmark.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "pelox/NamedPosition.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/RoutePlanPlaces.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/UIBookmarkAdd.h"

namespace {

// What a running map animation is told when it is stopped.
constexpr int STOP_ANIMATION = 900;

// Acts on the user's choices in the bookmark list. handleEvent sorts the codes: a row chosen again
// goes to showBookmark, the four buttons use the row's bookmark, and other codes close the dialog.
// The search panel supplies the bookmarks and the main panel the map and route. Rows are checked
// against the current list at each use, so one that no longer exists is ignored.
VLKPMap* openMap(MMCPanel* panel) { return panel->maplet ? panel->maplet->currentMap() : nullptr; }

} // namespace

UIBookmark::UIBookmark(MMCPanel* panel, SearchPanel* search) : UICommand(panel), mmc(panel), search(search) {}

// A panel that is no SearchPanel gives null here; the list then counts as empty and its rows do
// nothing.
UICommand* UIBookmark::make(MMCPanel* panel) { return new UIBookmark(panel, dynamic_cast<SearchPanel*>(panel)); }

void UIBookmark::showList()
{
    BookmarkManager* bookmarks = search ? search->getBookmarks() : nullptr;
    if (bookmarks && bookmarks->size() > 0) {
        mmc->showBookmarks(this);
        return;
    }
    mmc->showMsgBox(this, String(u"NO_BM_DEFINED"), nullptr);
}

void UIBookmark::showBookmark(int row)
{
    BookmarkManager* bookmarks = search ? search->getBookmarks() : nullptr;
    if (!bookmarks || row < 0 || row >= bookmarks->size())
        return;
    MMCBookmarks* b = bookmarks->elementAt(row);
    VLKPMap* map = openMap(mmc);
    if (!map)
        return;
    // Left and top both 0.0 mean that no view is stored; a single 0.0 still counts as a view.
    const bool noView = b->viewLeft == 0.0 && b->viewTop == 0.0;
    if (noView && !map->contains(b->x, b->y))
        return;
    // Two opposite corners must lie on the map, so a view that is partly outside is refused as
    // well.
    if (!noView && !(map->contains(b->viewLeft, b->viewTop) && map->contains(b->viewRight, b->viewBottom)))
        return;
    MapTransform* view = mmc->getMapView();
    if (!view)
        return;
    // Comes after the checks, so a bookmark that cannot be shown leaves a running animation alone.
    // The maplet exists here, since openMap found a map through it.
    mmc->maplet->canvas->freeze(false, STOP_ANIMATION, 0);
    if (noView) {
        // A found place kept as a bookmark carries 1.0 as its last number.
        view->setCenter(map->worldToX(b->x), map->worldToY(b->y));
        view->setZoomPercent(b->viewBottom == 1.0 ? PLACE_ZOOM : BOOKMARK_ZOOM);
    } else {
        view->fitBounds(map->worldToX(b->viewLeft), map->worldToY(b->viewTop), map->worldToX(b->viewRight),
                        map->worldToY(b->viewBottom), 0);
    }
    mmc->setMapView(view);
}

int UIBookmark::handleEvent(int code, MWORD value, MWTComponent* dialog)
{
    const int row = static_cast<int>(value);
    // Tested first because 101 lies below CODE_START and would otherwise close the dialog.
    if (code == CODE_ROW_AGAIN) {
        showBookmark(row);
        return 1;
    }
    if (code < CODE_START || code > CODE_BOOKMARK) {
        panel->closeDlg(dialog, true);
        return 1;
    }
    BookmarkManager* bookmarks = search ? search->getBookmarks() : nullptr;
    if (!bookmarks || row < 0 || row >= bookmarks->size())
        return 1;
    MMCBookmarks* b = bookmarks->elementAt(row);
    if (code == CODE_BOOKMARK) {
        // The place is converted from minutes of arc to map units. The new command needs no owner
        // here: asking deletes it when no name dialog came up, and otherwise it deletes itself
        // when it ends.
        VLKPMap* map = openMap(mmc);
        if (map)
            UIBookmarkAdd::asking(new UIBookmarkAdd(mmc, search, map->worldToX(b->x), map->worldToY(b->y)));
        // A new bookmark is no route point: nothing is marked.
        return 1;
    }
    // Bookmarks keep minutes of arc; routes take degrees.
    NamedPosition* position = new NamedPosition(b->x / 60.0, b->y / 60.0);
    position->text1 = b->name;
    // Codes 110, 111 and 112 become 10, 11 and 12 for start, destination and via point.
    RoutePlanPlaces::add(mmc, context, code - 100, position);
    // Takes the same degrees as the position above, so both calls name one place: 3000.0 minutes
    // are 50.0 degrees.
    mmc->setRoutePoint(code - 100, b->x / 60.0, b->y / 60.0, false);
    return 1;
}
