// The address search command.
#include "peloxmc/UIGeomatching.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mapplication/MApplication.h"
#include "mbase/Log.h"
#include "mutil/Request.h"
#include "pelox/NamedPosition.h"
#include "peloxmc/CEPlatform.h"
#include "peloxmc/GCS2Component.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/ResultDisplayPanel.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/RoutePlanPlaces.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/SearchParams.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIBookmarkAdd.h"
#include "peloxmc/UIPersistentConnect.h"

namespace {

// Runs an address search as a state machine: process hands entries, completions and events to
// enter, onCompleted and onEvent, which lead from an input, over a connection if offline, to the
// search and its outcome. The parameters and the result list live in the service context, where
// labels, map actions and route points find a place by its index. A search without places is run a
// second time before NO_RESULTS shows. Completions and events are read by the current state, so
// state has to be right before a request starts. A command that is not kept ends at STATE_DONE.
constexpr int LOG_ERROR = 4;
// Canvas sides below this are too small to centre on; such a canvas is first given a usable size.
constexpr int MIN_CANVAS_SIDE = 5;
constexpr int SMALL_CANVAS_SIZE = 50;
// Freeze off, with its timeout.
constexpr int UNFREEZE_TIMEOUT = 900;

VLKPMap* mapOf(Maplet* maplet) { return maplet ? maplet->currentMap() : nullptr; }

} // namespace

UIGeomatching::UIGeomatching(MMCPanel* owner, bool keep) : UIRequestCommand(owner), mmcPanel(owner), kept(keep) {}

UIGeomatching::~UIGeomatching()
{
    withdraw();
    ServiceRequestHandler::dispose(component);
}

bool UIGeomatching::isMetric()
{
    Maplet* maplet = mmcPanel->maplet;
    return !maplet || maplet->isMetricDisplay();
}

// Entering STATE_RESULTS without a list looks like an empty answer, so enterResults starts the
// second try with the parameters still stored in the context. Were secondTry already set, it would
// show NO_RESULTS instead.
void UIGeomatching::repeatSearch() { step(KIND_ENTER, STATE_RESULTS, 0, 0, 0); }

void UIGeomatching::openInput(bool reopen)
{
    reopenInput = reopen;
    step(KIND_ENTER, STATE_INPUT, 0, 0, 0);
}

void UIGeomatching::openQualifiedInput(bool reopen)
{
    reopenInput = reopen;
    step(KIND_ENTER, STATE_QUALIFIED_INPUT, 0, 0, 0);
}

void UIGeomatching::openQualifiedInput2(bool reopen)
{
    reopenInput = reopen;
    step(KIND_ENTER, STATE_QUALIFIED_INPUT2, 0, 0, 0);
}

void UIGeomatching::searchFor(MWTComponent* newTarget, SearchParams* params, bool list)
{
    target = newTarget;
    told = false;
    showList = list;
    // Set directly, without enter, so that no input opens; onEvent then takes the positive event
    // below for a confirmed input with params as its value.
    state = STATE_INPUT;
    step(KIND_EVENT, EVENT_POSITIVE, reinterpret_cast<MWORD>(params), 0, 0);
}

void UIGeomatching::lookUp(MMCPanel* panel, MWTComponent* target, SearchParams* params)
{
    (new UIGeomatching(panel, false))->searchFor(target, params, false);
}

void UIGeomatching::getLabel(String& out, int index)
{
    ResultList* list = context->getResultList();
    if (!list)
        return;
    String text;
    // Only the text is wanted; the object describe returns belongs to the caller and is deleted at
    // once.
    delete list->describe(index, text, nullptr, isMetric());
    // One line: the lines of the display text joined.
    for (int i = 0; i < text.length(); ++i) {
        // A line break becomes a comma and a space unless it is the last character: "A\nB\n" gives
        // "A, B". The result is appended to what out already holds.
        const MCHAR c = text.charAt(i);
        if (c != u'\n')
            out.append(c);
        else if (i + 1 < text.length())
            out.append(u", ");
    }
}

void UIGeomatching::centerOnResult(int index) { centerOnEntry(mmcPanel, index, CENTRE_SCALE); }

void UIGeomatching::centerMap(MMCPanel* panel, int x, int y, int scale)
{
    MapCanvas* canvas = panel->maplet ? panel->maplet->canvas : nullptr;
    if (!canvas)
        return;
    canvas->freeze(false, UNFREEZE_TIMEOUT, 0);
    // One short side is enough: a canvas of 200 by 3 becomes 50 by 50.
    if (canvas->width < MIN_CANVAS_SIDE || canvas->height < MIN_CANVAS_SIDE)
        canvas->setSize(SMALL_CANVAS_SIZE, SMALL_CANVAS_SIZE, 0x7FFFFFFF, 0x7FFFFFFF);
    MapTransform* view = panel->getMapView();
    if (!view)
        return;
    view->setCenter(x, y);
    view->setZoomPercent(scale);
    panel->setMapView(view);
}

void UIGeomatching::centerOnEntry(MMCPanel* panel, int index, int scale)
{
    ResultList* list = panel->getServiceContext()->getResultList();
    VLKPMap* map = mapOf(panel->maplet);
    if (!list || !map || index < 0 || index >= list->count())
        return;
    // centerMap takes map coordinates, so the list's world position is converted by the current
    // map first.
    centerMap(panel, map->worldToX(list->longitude(index)), map->worldToY(list->latitude(index)), scale);
}

int UIGeomatching::handleEvent(int code, MWORD value, MWTComponent* source)
{
    switch (code) {
    case CODE_SEARCH_AGAIN:
        step(KIND_ENTER, STATE_INPUT, 0, 0, 0);
        return 1;
    // From here to CODE_BOOKMARK value is a result index. These codes bypass process and leave
    // state alone, so the result list stays open for further choices.
    case CODE_SHOW:
        centerOnResult(static_cast<int>(value));
        return 1;
    case CODE_START:
    case CODE_DESTINATION:
    case CODE_VIA:
    case CODE_BOOKMARK:
        useEntry(code, static_cast<int>(value));
        return 1;
    default:
        return UIRequestCommand::handleEvent(code, value, source);
    }
}

void UIGeomatching::useEntry(int code, int index)
{
    ResultList* list = context->getResultList();
    VLKPMap* map = mapOf(mmcPanel->maplet);
    if (!list || index < 0 || index >= list->count())
        return;
    // Copied as world values; the map converts them only where map coordinates are needed.
    const double longitude = list->longitude(index), latitude = list->latitude(index);
    if (code == CODE_BOOKMARK) {
        // The place is named in the bookmark-position dialog and stored by its own command.
        if (!map || !mmcPanel->maplet->painter)
            return;
        auto* add = new UIBookmarkAdd(mmcPanel, dynamic_cast<SearchPanel*>(mmcPanel), map->worldToX(longitude),
                                      map->worldToY(latitude));
        // Without its dialog nothing would ever end the command.
        if (!add->nameDlg)
            delete add;
        // A bookmark is no route point: nothing is marked.
        return;
    }
    // The list's positions are arc minutes; route points are degrees.
    NamedPosition* position = new NamedPosition(longitude / 60.0, latitude / 60.0);
    getLabel(position->text1, index);
    // Both calls take the code less 100: 110 becomes 10 for the start, 111 becomes 11 for the
    // destination, 112 becomes 12 for a via point.
    RoutePlanPlaces::add(mmcPanel, context, code - 100, position);
    // Without a map the place still joins the route; only its marker is left out.
    if (map)
        mmcPanel->setRoutePoint(code - 100, map->worldToX(longitude), map->worldToY(latitude), true);
}

int UIGeomatching::process(int kind, MWORD a, MWORD b, MWORD, MWORD d)
{
    int answer = 0;
    switch (kind) {
    case KIND_ENTER:
        answer = enter(static_cast<int>(a), b);
        break;
    case KIND_COMPLETED:
        answer = onCompleted(reinterpret_cast<Request*>(d));
        break;
    case KIND_EVENT:
        answer = onEvent(static_cast<int>(a), b);
        break;
    default:
        break;
    }
    // state is tested after the step, so a nested enter that ended in STATE_DONE is noticed
    // whatever it answered. A kept command passes its answer on and stays for the next search.
    if (kept || state != STATE_DONE)
        return answer;
    // A command of one search ends with it; a search that ended without an answer found nothing.
    if (!told)
        tell(EVENT_NOT_FOUND, nullptr);
    return 1;
}

void UIGeomatching::tell(int id, Object* arg)
{
    // Set before the call: if the target starts another search on this command from its handler,
    // searchFor's reset of told must not be overwritten afterwards.
    told = true;
    if (target)
        target->handleSkinEvent(id, target, 0, 0, false, arg, nullptr);
}

int UIGeomatching::enter(int newState, MWORD argument)
{
    // Forgotten before closeDialog closes it, so that resultDialog does not point to a closed
    // dialog.
    if (dialog && dialog == resultDialog)
        resultDialog = nullptr;
    closeDialog();
    // Set before the work below, since a search can complete inside the call and onCompleted goes
    // by state.
    state = newState;
    switch (newState) {
    case STATE_INPUT:
    case STATE_QUALIFIED_INPUT:
    case STATE_QUALIFIED_INPUT2: {
        const int kind = newState == STATE_INPUT
                             ? INPUT_FREE
                             : (newState == STATE_QUALIFIED_INPUT ? INPUT_QUALIFIED : INPUT_QUALIFIED2);
        dialog = mmcPanel->openGeocodingInput(this, kind);
        return 0;
    }
    case STATE_CONNECTING: {
        // The connect command completes this request; onCompleted then goes on to the search if
        // its status is not 0.
        Request* connected = newRequest();
        UIPersistentConnect* connect =
            new UIPersistentConnect(panel, mmcPanel->getConnectionCommand(), nullptr, connected);
        connect->start();
        return 0;
    }
    case STATE_SEARCHING: {
        SearchParams* params = dynamic_cast<SearchParams*>(context->getFirst());
        // Nothing is stored after a dismissed input, so a repeat then ends here.
        if (!params)
            return enter(STATE_DONE, 0);
        if (!dialog)
            dialog = panel->showMsgBox(this, String(u"GEOMATCHING"), nullptr);
        // An empty language or country code leaves the value already in params.
        if (application && application->getLanguage().length() > 0)
            params->resultLanguage = application->getLanguage();
        const String locale = CEPlatform::getLanguageCode();
        if (locale.length() > 0)
            params->preferredCountry = locale;
        // Kept for later searches; it is null again after a dismissed waiting box or an empty
        // first try.
        if (!component)
            component = new GCS2Component(mmcPanel->sessionHolder);
        // The search may end at once (no client): its completion then runs inside this call.
        component->search(panel->getClient(), *params, newRequest(), secondTry);
        return 0;
    }
    case STATE_RESULTS:
        enterResults(reinterpret_cast<ResultList*>(argument));
        return 0;
    case STATE_NO_RESULTS:
        dialog = panel->showMsgBox(this, String(u"NO_RESULTS"), nullptr);
        return 0;
    default:
        return 0;
    }
}

// Takes list over: one with places goes to the context, an empty one is deleted, and null counts
// as empty. The first empty answer sets secondTry and searches again, the second clears it and
// shows NO_RESULTS.
void UIGeomatching::enterResults(ResultList* list)
{
    if (list && list->count() > 0) {
        secondTry = false;
        context->setResultList(list);
        if (!showList) {
            // Told before STATE_DONE, so that process does not report the search as having found
            // nothing.
            tell(EVENT_FOUND, list);
            enter(STATE_DONE, 0);
            return;
        }
        // The application's panel shows the list in its result area.
        ResultDisplayPanel* display = dynamic_cast<ResultDisplayPanel*>(mmcPanel);
        dialog = resultDialog = display ? display->showAddressResults(this) : nullptr;
        if (!resultDialog) {
            Log::getLog()->log(String(u"UIGeomatching: no result list for the results"), LOG_ERROR);
            enter(STATE_DONE, 0);
        }
        return;
    }
    delete list;
    // A search made for a target must not open an input of its own once NO_RESULTS is closed.
    if (target)
        reopenInput = false;
    if (!secondTry) {
        secondTry = true;
        // A new component serves the repeated search; the first one's call has ended.
        ServiceRequestHandler::dispose(component);
        component = nullptr;
        // The repeated search may complete within this call and move the state on, so nothing may
        // follow it here.
        enter(STATE_SEARCHING, 0);
        return;
    }
    secondTry = false;
    if (ResultDisplayPanel* display = dynamic_cast<ResultDisplayPanel*>(mmcPanel))
        display->refreshCommandState();
    enter(STATE_NO_RESULTS, 0);
}

int UIGeomatching::onCompleted(Request* done)
{
    if (state == STATE_CONNECTING)
        return enter(done && done->status != 0 ? STATE_SEARCHING : STATE_DONE, 0);
    // A completion that arrives in another state, for instance after the waiting box was
    // dismissed, is ignored.
    if (state != STATE_SEARCHING)
        return 0;
    ResultList* list = done ? dynamic_cast<ResultList*>(done->result) : nullptr;
    // Taken out of the request, because enterResults stores or deletes the list and has to be its
    // only owner.
    if (done)
        done->result = nullptr;
    return enter(STATE_RESULTS, reinterpret_cast<MWORD>(list));
}

int UIGeomatching::onEvent(int code, MWORD value)
{
    switch (state) {
    case STATE_INPUT:
    case STATE_QUALIFIED_INPUT:
    case STATE_QUALIFIED_INPUT2: {
        // Any code but the positive one counts as a dismissed input, whatever value holds.
        SearchParams* params = code == EVENT_POSITIVE ? reinterpret_cast<SearchParams*>(value) : nullptr;
        // Only the free-text input leaves qualified false; both structured inputs set it.
        if (params)
            params->qualified = state != STATE_INPUT;
        // The old results go together with the old parameters, so no index can refer to an earlier
        // search. After a dismissal both are empty.
        context->setFirst(params);
        context->setResultList(nullptr);
        if (!params)
            return enter(STATE_DONE, 0);
        // A new search starts with its first form, also after a repeat that was dismissed.
        secondTry = false;
        return enter(mmcPanel->isOnline() ? STATE_SEARCHING : STATE_CONNECTING, 0);
    }
    case STATE_SEARCHING:
        // The waiting box was dismissed: the call is cancelled and its late answer dropped.
        ServiceRequestHandler::dispose(component);
        component = nullptr;
        return enter(STATE_DONE, 0);
    case STATE_RESULTS: {
        const int index = static_cast<int>(value);
        ResultList* list = context->getResultList();
        // A dismissed list or an index outside 0 to count - 1 ends the search without a bookmark.
        if (code != EVENT_POSITIVE || index < 0 || !list || index >= list->count())
            return enter(STATE_DONE, 0);
        String label;
        // Label and position are fetched before the state changes, as both are needed after the
        // list has closed.
        getLabel(label, index);
        const double longitude = list->longitude(index), latitude = list->latitude(index);
        if (ResultDisplayPanel* display = dynamic_cast<ResultDisplayPanel*>(mmcPanel))
            display->addBookmark(new MMCBookmarks(label, longitude, latitude, 0, 0, 0, 0));
        else
            Log::getLog()->log(String(u"UIGeomatching: no bookmark store for ") + label, LOG_ERROR);
        // The list closes, and the result area with it; then the map, laid out anew, shows the place in its middle,
        // marked with its name.
        enter(STATE_DONE, 0);
        centerOnResult(index);
        mmcPanel->markPlace(longitude, latitude, MLocationTable::shownText(label));
        return 0;
    }
    case STATE_NO_RESULTS:
        closeDialog();
        // Any answer to the box counts. The target hears it once: told is set here, so process
        // adds no second event.
        tell(EVENT_NOT_FOUND, nullptr);
        if (!kept)
            return enter(STATE_DONE, 0);
        // A kept command reopens the free-text input, whichever input was used before; otherwise
        // it stays in STATE_NO_RESULTS until the next search.
        if (reopenInput)
            enter(STATE_INPUT, 0);
        return 0;
    default:
        return 0;
    }
}
