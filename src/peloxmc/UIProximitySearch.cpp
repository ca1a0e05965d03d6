// The search for points of interest around a place.
#include "peloxmc/UIProximitySearch.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mutil/Request.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ProximityService.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIPersistentConnect.h"

// Runs a place search as a state machine: process passes each step to enter, event or completed,
// and these choose the next state. The input's parameters and the places found are kept in the
// service context, where the search, the labels, the route codes and the bookmarks read them. An
// offline search passes through CONNECTING first, and both the connection and the search report
// back to completed through a request. The actions on a found place that leave the list open are
// handled in handleEvent, outside the states.
UIProximitySearch::UIProximitySearch(MMCPanel* panel, SearchPanel* search)
    : UIRequestCommand(panel), mmc(panel), searchFace(search)
{
}

UIProximitySearch::~UIProximitySearch()
{
    // No step may start in a command whose parts go, and no completion may reach it: it is withdrawn first (its
    // steps on other threads end, and the search's request is given up) before the service part, whose end
    // completes that request.
    withdraw();
    delete component;
    dropPendingConnect();
}

UICommand* UIProximitySearch::make(MMCPanel* panel)
{
    // The cast gives null for a panel without a search face; the bookmark and result steps test
    // for that.
    return new UIProximitySearch(panel, dynamic_cast<SearchPanel*>(panel));
}

// The context's third part holds the current search parameters.
ProximityParams* UIProximitySearch::params() { return dynamic_cast<ProximityParams*>(context->getThird()); }

ResultList* UIProximitySearch::places() { return context->getResultList(); }

void UIProximitySearch::startSearch(int searchKind)
{
    // Set before the step, because entering INPUT reads it to pick the panel.
    kind = searchKind;
    step(KIND_ENTER, INPUT, 0, 0, 0);
}

void UIProximitySearch::getLabel(String& out, int index)
{
    // Without a result list, out stays as the caller passed it.
    ResultList* list = places();
    if (!list)
        return;
    // The place's name; its first text, else its street.
    out = list->text1(index);
    out += u"\n";
    const String detail = list->text2(index);
    out += detail.length() > 0 ? detail : list->text4(index);
}

int UIProximitySearch::handleEvent(int code, MWORD value, MWTComponent* source)
{
    if (code == EVENT_POSITIVE) {
        step(KIND_EVENT, static_cast<MWORD>(code), value, reinterpret_cast<MWORD>(source), 0);
        return 1;
    }
    // Lets 101 and 110 to 112 through; the rest, such as 105 or the bookmark code 113, goes to the
    // base class.
    if (code < CODE_CENTRE || (code > CODE_CENTRE && code < CODE_START) || code > CODE_VIA)
        return UIRequestCommand::handleEvent(code, value, source);
    ResultList* list = places();
    const int index = static_cast<int>(value);
    VLKPMap* map = mmc->maplet ? mmc->maplet->currentMap() : nullptr;
    // The index comes from outside, so it is checked before any lookup. A bad index, or no list or
    // map, is answered with 1 and changes nothing.
    if (!list || index < 0 || index >= list->count() || !map)
        return 1;
    const double worldX = list->longitude(index);
    const double worldY = list->latitude(index);
    if (code == CODE_CENTRE) {
        MapTransform* view = mmc->getMapView();
        if (!view)
            return 1;
        view->setCenter(map->worldToX(worldX), map->worldToY(worldY));
        view->setZoomPercent(PLACE_ZOOM);
        mmc->setMapView(view);
        return 1;
    }
    // The list holds arc minutes, as worldToX takes them, while a route position is in degrees:
    // 540 becomes 9.0.
    NamedPosition* position = new NamedPosition(worldX / 60.0, worldY / 60.0);
    getLabel(position->text1, index);
    if (code == CODE_START) {
        mmc->getRouteParams(true)->setStartPosition(position);
    } else if (code == CODE_DESTINATION) {
        mmc->getRouteParams(false)->setDestPosition(position);
    } else if (RoutePlan* plan = static_cast<RoutePlan*>(context->getRouteParams())) {
        plan->viaPoints.addElement(position);
    } else {
        // No route to add the via point to.
        delete position;
    }
    // The panel numbers its route points 100 lower: 110 gives 10, 112 gives 12.
    mmc->setRoutePoint(code - 100, worldX / 60.0, worldY / 60.0, false);
    return 1;
}

int UIProximitySearch::process(int stepKind, MWORD a, MWORD b, MWORD, MWORD d)
{
    switch (stepKind) {
    case KIND_ENTER:
        return enter(static_cast<int>(a));
    case KIND_EVENT:
        return event(static_cast<int>(a), b);
    case KIND_COMPLETED:
        return completed(reinterpret_cast<Request*>(d));
    case KIND_CONNECT: {
        // The user may have closed the search between the posting and this step; the connection is
        // then dropped instead of started.
        if (!pendingConnect || state != CONNECTING) {
            dropPendingConnect();
            return 0;
        }
        UIPersistentConnect* connect = static_cast<UIPersistentConnect*>(pendingConnect);
        // Cleared before the start, since the connect command may have deleted itself by the time
        // start returns, and a later drop must not reach for it.
        pendingConnect = nullptr;
        connect->start();
        return 0;
    }
    default:
        return 0;
    }
}

// Records the state and closes the last one's dialog before showing or starting what the new one
// needs. DONE has no case of its own: entering it just closes the dialog, leaving the command
// ready for the next startSearch.
int UIProximitySearch::enter(int newState)
{
    state = newState;
    closeDialog();
    switch (newState) {
    case INPUT: {
        BookmarkManager* bookmarks = searchFace ? searchFace->getBookmarks() : nullptr;
        if (kind == PSInputPanel::KIND_BOOKMARK && (!bookmarks || bookmarks->size() < 1))
            return enter(NO_BOOKMARKS);
        dialog = mmc->openProximityInput(this, kind);
        return 0;
    }
    case NO_BOOKMARKS:
        dialog = panel->showMsgBox(this, String(u"NO_BM_DEFINED"), nullptr);
        return 0;
    case CONNECTING: {
        // A connection left from an earlier entry is let go first, as its pointer and key are
        // overwritten below.
        dropPendingConnect();
        UIPersistentConnect* connect =
            new UIPersistentConnect(panel, mmc->getConnectionCommand(), nullptr, newRequest());
        pendingConnect = connect;
        // Kept now, because the key cannot be asked of a connection that has already ended.
        pendingConnectKey = connect->getKey();
        postProcess(KIND_CONNECT, 0, 0, 0, 0);
        return 0;
    }
    case SEARCHING:
        return search();
    case RESULTS:
        if (!hasUsable(places()))
            return enter(NOTHING_FOUND);
        dialog = searchFace ? searchFace->showProximityResults(this) : nullptr;
        return 0;
    case NOTHING_FOUND:
        dialog = panel->showMsgBox(this, String(u"NO_POI_FOUND"), nullptr);
        return 0;
    default:
        return 0;
    }
}

void UIProximitySearch::dropPendingConnect()
{
    if (!pendingConnect)
        return;
    // The pointer serves here as a mark and is not followed, since its command may be gone; the
    // key alone names what to delete.
    pendingConnect = nullptr;
    UIRequestCommand::deleteLive(pendingConnectKey);
}

// One usable place is enough, and the list is not filtered, so its other entries may still fail
// this test. A null list gives false.
bool UIProximitySearch::hasUsable(ResultList* list)
{
    for (int i = 0; list && i < list->count(); ++i)
        if (list->longitude(i) != 0.0 && list->latitude(i) != 0.0 && list->text1(i).length() > 2)
            return true;
    return false;
}

int UIProximitySearch::search()
{
    dialog = panel->showMsgBox(this, String(u"LOCATION_SEARCH"), nullptr);
    ProximityParams* query = params();
    if (!query)
        return enter(DONE);
    // Made at the first search and reused by later ones until the destructor.
    if (!component)
        component = new ProximityService(panel->getClient(), mmc->sessionHolder);
    VLKPMap* map = mmc->maplet ? mmc->maplet->currentMap() : nullptr;
    if (kind == PSInputPanel::KIND_MAP_WINDOW && map) {
        // Half the diagonal, in metres, of the map's raster size around the centre.
        const int cx = map->worldToX(query->longitude * 60.0);
        const int cy = map->worldToY(query->latitude * 60.0);
        const int halfW = map->rasterWidth / 2;
        const int halfH = map->rasterHeight / 2;
        // A centre on the edge of a map whose served extent reaches the int ends: the corners stop there.
        const int left = Math::clampToInt(int64_t(cx) - halfW), top = Math::clampToInt(int64_t(cy) - halfH);
        const int right = Math::clampToInt(int64_t(cx) + halfW), bottom = Math::clampToInt(int64_t(cy) + halfH);
        const double half = map->getDistance(left, top, right, bottom) / 2.0;
        // Capped before the cast, because converting a double beyond the int range is undefined.
        const int radius = half >= INT_MAX ? INT_MAX : static_cast<int>(half);
        // Half a diagonal of 150000 m is raised to 200000, while 350000.7 becomes 350000.
        query->radius = std::max(radius, MAP_WINDOW_MIN_RADIUS);
    } else if (query->radius < MIN_RADIUS) {
        // Also reached by a map-window search without a map: a radius of 5000 becomes 20000, one
        // of 50000 stays.
        query->radius = MIN_RADIUS;
    }
    component->findByPoints(*query, newRequest());
    return 0;
}

int UIProximitySearch::event(int code, MWORD value)
{
    switch (state) {
    case INPUT: {
        // In INPUT the value of a positive event is an object pointer, whereas in RESULTS it is a
        // place index, so it is read according to the state.
        Object* passed = code == EVENT_POSITIVE ? reinterpret_cast<Object*>(value) : nullptr;
        ProximityParams* given = dynamic_cast<ProximityParams*>(passed);
        // Any other code stores null here, which clears the context's parameters before the search
        // ends.
        context->setThird(given);
        if (!given)
            return enter(DONE);
        return enter(mmc->isOnline() ? SEARCHING : CONNECTING);
    }
    case SEARCHING:
        if (component)
            component->cancelAll();
        return enter(DONE);
    case RESULTS: {
        // Enter and the bookmark button keep the place; any other code (a new search, closing) keeps nothing.
        const int index = code == EVENT_POSITIVE || code == CODE_BOOKMARK ? static_cast<int>(value) : -1;
        if (index >= 0)
            keepAsBookmark(index);
        return enter(DONE);
    }
    case NO_BOOKMARKS:
    case NOTHING_FOUND:
    case CONNECTING:
        return enter(DONE);
    default:
        return 0;
    }
}

int UIProximitySearch::keepAsBookmark(int index)
{
    ResultList* list = places();
    BookmarkManager* bookmarks = searchFace ? searchFace->getBookmarks() : nullptr;
    // Checks the upper bound only; event has already turned negative indexes away.
    if (!list || !bookmarks || index >= list->count())
        return 0;
    String name;
    getLabel(name, index);
    MMCBookmarks* b = new MMCBookmarks(name, list->longitude(index), list->latitude(index), 0, 0, 0, 0);
    bookmarks->insertSorted(b);
    // A found place shows at the place zoom when chosen again.
    b->viewBottom = 1.0;
    // Saved after the zoom mark is set, so that the mark is included. The search face cannot be
    // null here, as the bookmarks came from it.
    searchFace->saveBookmarks();
    return 0;
}

int UIProximitySearch::completed(Request* done)
{
    Object* result = done ? done->result : nullptr;
    // The result is taken out of the request, so each path below must delete it or hand it to the
    // context.
    if (done)
        done->result = nullptr;
    if (state == CONNECTING) {
        delete result;
        // Status 1 means connected and goes on to the search; 0, or no request at all, ends it.
        return enter(done && done->status != 0 ? SEARCHING : DONE);
    }
    // An answer arriving after the search was left is discarded.
    if (state != SEARCHING) {
        delete result;
        return 0;
    }
    ResultList* list = dynamic_cast<ResultList*>(result);
    // An answer without a usable place replaces nothing: a list still shown goes on reading its own places.
    if (!hasUsable(list)) {
        delete result;
        return enter(NOTHING_FOUND);
    }
    // Stored before the state changes, because entering RESULTS reads the places from the context.
    context->setResultList(list);
    return enter(RESULTS);
}
