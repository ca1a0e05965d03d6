// The tiles map component: tiling modes, its trigger, canvas notifications and the tile server's address.
#include "mtiles/30/TilesComponent.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/SessionHolder.h"
#include "mawt/Rectangle.h"
#include "mbase/Assert.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mtiles/30/TileMemoryMonitor.h"
#include "mtiles/30/TileModule.h"
#include "mtiles/30/TileService.h"
#include "mtiles/30/TilesLayer.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "platform/os/Clock.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/Session.h"
#include "protocol/VLKNamedRecord.h"

namespace {

constexpr int LOG_ERROR = 4;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

int64_t now() { return static_cast<int64_t>(plat::tickMillis()); }

// The index is compared with the field count first, so callers may ask about a field that a short
// record does not have.
bool isString(MGeneric* record, int i)
{
    return i < record->getFieldCount() && record->getDescriptor()->getType(i) == MGenericDescriptor::STRING;
}

} // namespace

TilesComponent::TilesComponent() = default;

TilesComponent::~TilesComponent()
{
    // Set before anything is taken down: a firing under way stops at its next check, and
    // requestImageProvider starts no new call.
    shuttingDown = true;
    if (trigger) {
        trigger->registerClient(this, false);
        delete trigger;
        trigger = nullptr;
    }
    if (canvas && listening)
        canvas->setListener(this, false);
    // The exchange leaves null behind, so an answer that arrives at the same moment fails its own
    // compare-and-exchange and leaves the request alone. Just one side withdraws and releases it.
    withdraw(providerRequest.exchange(nullptr));
    // An answer being handled on the session's thread may have taken the call first: its handling ends before the
    // component goes.
    providerLock.lock();
    providerLock.unlock();
    updateLock.lock();
    std::vector<TileModule*> going;
    // With the list swapped out under the lock, a later walk over the modules finds none, and the
    // ones taken out can be ended at leisure.
    going.swap(modules);
    TileBaseUrls::freeList(baseUrls);
    baseUrls = nullptr;
    updateLock.unlock();
    // Without the update lock: the HTTP source leaves the application's trigger, whose lock the widget tree holds
    // while it takes the update lock.
    for (TileModule* module : going) {
        if (canvas && module->getLayer())
            canvas->removeObjects(module->getLayer(), false, nullptr);
        module->setEnabled(false);
        delete module;
    }
    // The monitor goes after the modules, because arriving tiles are put on its account and the
    // modules' caches may still hold them until then.
    delete memoryMonitor;
}

bool TilesComponent::instanceof(int classId) const
{
    return MapletComponent::instanceof(classId) || classId == OID_LISTENER || classId == OID_OBJECTPAINTER ||
           classId == OID_TRIGGERCLIENT;
}

String TilesComponent::parameter(const char16_t* key, const char16_t* fallback)
{
    String def(fallback);
    if (!application)
        return def;
    const String* value = application->getParameter(String(key), &def);
    return value ? *value : def;
}

int TilesComponent::intParameter(const char16_t* key, int fallback)
{
    return application ? application->getIntParameter(String(key), fallback) : fallback;
}

// Reads the settings that later steps build on and makes the memory monitor, so it may run just
// once. The session values are first guesses that setSessionData replaces. The host is not read
// here and has to come from setSessionData before initTileService can succeed.
void TilesComponent::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    parentComponent = parentWidget;
    if (!canvas && maplet)
        canvas = maplet->canvas;
    agent = parameter(u"peloxagentid", u"24");
    mid = parameter(u"mid", u"PELOXDEV");
    sid = parameter(u"sid", u"sessionid");
    const int memoryLimit = intParameter(u"memcachesize", 0);
    hosts.primary = parameter(u"tileprimaryhost", u"");
    hosts.alternate = parameter(u"tilealternatehost", u"");
    hosts.port = intParameter(u"tileport", 80);
    hosts.secondPort = intParameter(u"tilesecondport", 8080);
    MASSERT(memoryMonitor == nullptr);
    memoryMonitor = new TileMemoryMonitor;
    memoryMonitor->setLimit(memoryLimit);
}

// The four values change together under the session lock, so a reader that copies them under it
// does not mix an old session with a new one.
void TilesComponent::setSessionData(const String& newMid, const String& newSid, const String& newHost,
                                    const String& newAgent)
{
    sessionLock.lock();
    mid = newMid;
    sid = newSid;
    host = newHost;
    agent = newAgent;
    sessionLock.unlock();
}

void TilesComponent::initTileService()
{
    struct Check {
        const String& value;
        const char16_t* message;
    };
    const Check checks[] = {
        {mid, u"MID is not set at TilesComponent. Abort initTileService()"},
        {sid, u"SID is not set at TilesComponent. Abort initTileService()"},
        {host, u"Host is not set at TilesComponent. Abort initTileService()"},
        {agent, u"Pelox agent is not set at TilesComponent. Abort initTileService()"},
    };
    bool missing = false;
    // The loop does not stop at the first empty value, so one failed start logs every value that
    // is missing.
    for (const Check& c : checks) {
        if (c.value.length() == 0) {
            logError(String(c.message));
            missing = true;
        }
    }
    if (missing)
        return;
    sessionLock.lock();
    hosts.host = host;
    sessionLock.unlock();
    // Made ready before the other threads can see it, without the update lock: its sources register with the
    // application's trigger, whose lock may be held around a widget's set-up.
    TileModule* service = new TileService(this, parentComponent);
    service->init();
    updateLock.lock();
    modules.push_back(service);
    // The provider's answer may have come before this module existed. Both sides work under the
    // update lock, so a module is either in the list when the addresses arrive or finds them kept
    // here.
    if (baseUrls)
        service->setBaseUrls(baseUrls);
    updateLock.unlock();
}

bool TilesComponent::isSupportedView(MapTransform* view) { return !TilesLayer::isUnsupportedView(view); }

void TilesComponent::setTilingMode(int mode)
{
    const int current = tilingMode.load();
    if (mode == current)
        return;
    // The check holds the maplet's lock only while it reads the view. It is released before
    // enableLayers takes the update lock, since updateTiles takes the two in the opposite order. A
    // refused view leaves mode and layers as they were; switching off is not subject to the check.
    if ((mode == MODE_UNDER || mode == MODE_TILES_ONLY) && maplet) {
        maplet->lock.lock();
        const bool refused = maplet->view && !isSupportedView(maplet->view);
        maplet->lock.unlock();
        if (refused)
            return;
    }
    switch (mode) {
    case MODE_UNDER:
        enableLayers(true, TilesLayer::LEVEL_UNDER);
        break;
    case MODE_TILES_ONLY:
        enableLayers(true, TilesLayer::LEVEL_OVER);
        vectorMapShown = false;
        break;
    case MODE_OFF:
        enableLayers(false, -1);
        // A negative time means no update yet, so the first view after switching on again is
        // served without waiting for the gap.
        lastViewUpdate = -1;
        break;
    default:
        break;
    }
    tilingMode = mode;
    repaintCanvas();
}

void TilesComponent::setVectorMapShown(bool shown)
{
    vectorMapShown = shown;
    repaintCanvas();
}

void TilesComponent::toggleVectorMapShown()
{
    vectorMapShown = !vectorMapShown.load();
    repaintCanvas();
}

// A negative level leaves the layers at the level they have, which is how switching off calls it.
// Switched off, a layer is emptied but stays registered on the canvas.
void TilesComponent::enableLayers(bool on, int level)
{
    updateLock.lock();
    for (TileModule* module : modules) {
        TilesLayer* layer = module->getLayer();
        if (layer && level >= 0)
            layer->setLevel(level);
        module->setEnabled(on);
        if (!layer)
            continue;
        if (on) {
            if (canvas) {
                // Removed before it is added, so a layer that is already on the canvas is not
                // registered twice when the mode changes between two that show tiles.
                canvas->removeObjects(layer, false, nullptr);
                canvas->addObject(layer, TilesLayer::LEVELS, 3);
            }
        } else {
            layer->setTiles(nullptr);
        }
    }
    updateLock.unlock();
    if (!on)
        return;
    // The view is looked at again at the next firing.
    viewChanged = true;
    // Outside the update lock: the trigger fires its clients under its own lock, and a firing takes the update lock.
    if (!trigger) {
        trigger = new Trigger(PERIOD_MS, String(u"TilesComponentTrigger"));
        trigger->registerClient(this, true);
    }
}

void TilesComponent::setVisible(bool visible)
{
    MapletComponent::setVisible(visible);
    updateLock.lock();
    for (size_t i = 0; i < modules.size(); i++) {
        TilesLayer* layer = modules[i]->getLayer();
        if (!layer) {
            logError(String(u"Module ") + static_cast<int>(i) + String(u" doesn't own a painter"));
            continue;
        }
        if (!canvas)
            continue;
        canvas->removeObjects(layer, false, nullptr);
        // Every level of the table: a layer drawn over the vector map keeps its level when shown again.
        if (visible)
            canvas->addObject(layer, TilesLayer::LEVELS, 3);
    }
    updateLock.unlock();
    // The listening flag records whether the canvas has this listener, so repeated calls with the
    // same value neither add it twice nor remove it twice, and the destructor knows whether to
    // remove it.
    if (canvas && visible != listening) {
        listening = visible;
        canvas->setListener(this, visible);
    }
}

void TilesComponent::repaintCanvas()
{
    if (canvas)
        canvas->repaint(nullptr);
}

// Only leaves a note for onTrigger, which paints at its own pace, so many requests in a short time
// become one repaint. TileService::update calls this while the update lock is held, hence the
// separate lock.
void TilesComponent::requestRepaint()
{
    repaintLock.lock();
    repaintRequested = true;
    repaintLock.unlock();
}

bool TilesComponent::isRepaintRequested()
{
    repaintLock.lock();
    const bool requested = repaintRequested;
    repaintLock.unlock();
    return requested;
}

int TilesComponent::handleObjectEvent(VLKObject*, int, int, int, bool, int, int) { return 0; }

int TilesComponent::handleKeyEvent(VLKObject*, int, int, int) { return 0; }

// One firing does its work in a fixed order: module ticks, a pending repaint, a trim when memory
// is over the limit, then the tile update. The locks are taken one step at a time, and shutdown is
// checked between steps so that the destructor does not wait for the whole round.
void TilesComponent::onTrigger()
{
    const int64_t t = now();
    // With an interval of 4 the modules tick on every fourth firing; the steps below are
    // considered on each one.
    if (++tickCounter >= tickInterval) {
        tickCounter = 0;
        if (shuttingDown)
            return;
        updateLock.lock();
        for (TileModule* module : modules)
            module->tick();
        updateLock.unlock();
    }
    if (shuttingDown)
        return;
    repaintLock.lock();
    // A request that comes too early stays set and is served by a later firing. The lock is held
    // across the repaint and the reset, so a request made meanwhile waits and is not wiped out by
    // the reset.
    if (repaintRequested && (lastRepaint < 0 || t - lastRepaint > REPAINT_GAP_MS)) {
        repaintCanvas();
        repaintRequested = false;
        lastRepaint = t;
    }
    repaintLock.unlock();
    if (memoryMonitor && memoryMonitor->isOverLimit() && !shuttingDown) {
        updateLock.lock();
        for (TileModule* module : modules)
            module->trimMemory(TRIM_FRACTION);
        updateLock.unlock();
    }
    const int64_t last = lastViewUpdate.load();
    // A change inside the gap is not lost: the flag stays up until a firing at least UPDATE_GAP_MS
    // after the last update, so the final position of a moving view is served too.
    if (viewChanged && (last < 0 || t - last >= UPDATE_GAP_MS) && !shuttingDown) {
        updateTiles(false);
        lastViewUpdate = t;
    }
}

// Turns the current view into world corners and a pixel size and passes them to each enabled
// module. With force the view is looked at even if nothing reported a change. The update lock is
// held throughout, so modules cannot be added or removed meanwhile.
void TilesComponent::updateTiles(bool force)
{
    if (!viewChanged && !force)
        return;
    updateLock.lock();
    // Lowered before the view is read: a change reported during this update raises it again and
    // leads to another one, where lowering it at the end would swallow that change.
    viewChanged = false;
    MapTransform* view = canvas ? canvas->getMapView() : nullptr;
    if (tilingMode.load() == MODE_OFF || !view || !maplet) {
        // The view from getMapView belongs to this method, so both ways out delete it; deleting
        // null does nothing.
        delete view;
        updateLock.unlock();
        return;
    }
    double lonA = 0, latA = 0, lonB = 0, latB = 0;
    bool haveMap = false;
    // The maplet's lock covers only the conversions that need its map. The corners are copied out
    // as numbers, so the modules' lookups do not hold up other users of the maplet.
    maplet->lock.lock();
    if (VLKPMap* map = maplet->map) {
        const Rectangle* r = view->getVisibleRect();
        lonA = map->xToWorld(r->x);
        latA = map->yToWorld(r->y);
        // A view at an edge of map bounds that reach the end of the int range sees one unit past them: its far
        // edge is reckoned in 64 bits and held at the range.
        lonB = map->xToWorld(Math::clampToInt(static_cast<int64_t>(r->x) + r->width));
        latB = map->yToWorld(Math::clampToInt(static_cast<int64_t>(r->y) + r->height));
        haveMap = true;
    }
    maplet->lock.unlock();
    if (haveMap) {
        const Rectangle* r = view->getVisibleRect();
        const int widthPx = view->mapToScreenLength(r->width);
        const int heightPx = view->mapToScreenLength(r->height);
        for (TileModule* module : modules)
            if (module->isEnabled())
                module->update(lonA, latA, lonB, latB, widthPx, heightPx);
    }
    delete view;
    updateLock.unlock();
}

// Receives both the canvas's notifications and those of the provider request, told apart by
// source. Each one first gives requestImageProvider a chance, which is how a call that failed
// earlier gets repeated; while a call is out or answered that returns at once.
int TilesComponent::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD, MWORD)
{
    requestImageProvider();
    if (canvas && source == static_cast<ListenerSupport*>(canvas)) {
        Object* argument = reinterpret_cast<Object*>(w2);
        // After a draw: (2, the view drawn, 0, changed, ...).
        if (argument && w1 == 2 && w3 == 0 && argument->instanceof(OID_MAPTRANSFORM) &&
            tilingMode.load() != MODE_OFF && isSupportedView(static_cast<MapTransform*>(argument)))
            viewChanged = true;
        return 1;
    }
    providerLock.lock();
    const int answer = handleProviderAnswer(source, w3);
    providerLock.unlock();
    return answer;
}

// Runs under the provider lock. Whoever swaps providerRequest to null owns the request and must
// release it; the destructor competes for it in the same way. Paths that leave the pointer in
// place keep the call waiting for a further answer.
int TilesComponent::handleProviderAnswer(ListenerSupport* source, MWORD w3)
{
    Request* request = providerRequest.load();
    // A notification from a request that is no longer the current one is passed over without
    // touching it.
    if (!request || source != static_cast<ListenerSupport*>(request))
        return 1;
    Object* result = reinterpret_cast<Object*>(w3);
    if (result && result->instanceof(OID_SESSION)) {
        // The session dropped the call: it is asked again at the next notification.
        if (providerRequest.compare_exchange_strong(request, nullptr)) {
            withdraw(request);
            providerRequested = false;
        }
        return 0;
    }
    VLKNamedRecord* record = dynamic_cast<VLKNamedRecord*>(result);
    if (!result) {
        // The call ended with a status and no answer: it is asked again at the next notification, or no tile
        // server address would ever come.
        if (providerRequest.compare_exchange_strong(request, nullptr)) {
            withdraw(request);
            providerRequested = false;
        }
        return 0;
    }
    if (!record)
        return 0;
    if (record->getFieldCount() == 0) {
        // No answer: the call waits for another. The record is the component's all the same, as no one else frees it
        // (a stop of the session puts itself in its place).
        request->result = nullptr;
        delete record;
        return 0;
    }
    if (!providerRequest.compare_exchange_strong(request, nullptr))
        return 0;
    // Listening ends first, so nothing done to the request from here on can call back into this
    // component.
    request->setListener(this, false);
    if (sessionHolder) {
        sessionHolder->lock.lock();
        if (Session* session = sessionHolder->getSession())
            session->cancelRequest(request);
        sessionHolder->lock.unlock();
    }
    // Out of the session, the record is this component's.
    request->result = nullptr;
    // Field 5 names the method and field 6 carries its result. The field count is tested before
    // the type of field 6 is asked for, while isString does that test itself. An answer of another
    // shape is dropped, yet the request is still finished and released below.
    if (isString(record, 4) && isString(record, 5) && record->getFieldCount() > 6 &&
        record->getDescriptor()->getType(6) == MGenericDescriptor::MGENERIC)
        onProviderAnswer(String(record->getSTRING(5)), record->getMGENERIC(6));
    delete record;
    if (!request->isProcessed())
        request->setProcessed(0, nullptr);
    request->release();
    return 1;
}

// Takes a request down from any state: a null one is ignored, an unprocessed one is cancelled in
// the session if there is one, and one still open after that is marked processed before the
// reference is released. The caller must already have taken it out of providerRequest.
void TilesComponent::withdraw(Request* request)
{
    if (!request)
        return;
    request->setListener(this, false);
    if (!request->isProcessed() && sessionHolder) {
        sessionHolder->lock.lock();
        if (Session* session = sessionHolder->getSession())
            session->cancelRequest(request);
        sessionHolder->lock.unlock();
    }
    // An answer the session handed over after the listener went: no notification took it.
    MCLIENT::MSession::freeLeftRecord(request);
    if (!request->isProcessed())
        request->setProcessed(0, nullptr);
    request->release();
}

void TilesComponent::requestImageProvider()
{
    if (providerRequested.load() || shuttingDown || !sessionHolder)
        return;
    // Copied out and unlocked before the session holder's lock is taken, so the two locks are not
    // nested.
    sessionLock.lock();
    const String agentNow = agent, midNow = mid, sidNow = sid;
    sessionLock.unlock();
    sessionHolder->lock.lock();
    MCLIENT::MSession* client = sessionHolder->getClient();
    bool expected = false;
    // The client is tested first, so without one the flag stays down and a later notification
    // tries again. The exchange then lets a single thread through when several passed the quick
    // check at the top.
    if (!client || !providerRequested.compare_exchange_strong(expected, true)) {
        sessionHolder->lock.unlock();
        return;
    }
    MGenericDescriptor* descriptor = new MGenericDescriptor();
    // The order of the names sets the field numbers, 0 to 5, that the setSTRING calls below use,
    // so the two must change together.
    for (const char16_t* name : {u"CustomerID", u"ClientID", u"RequestID", u"AuthenticationKey", u"service", u"method"})
        descriptor->addField(name, MGenericDescriptor::STRING, nullptr);
    VLKNamedRecord* record = new VLKNamedRecord(agentNow, descriptor, true);
    const int number = requestCounter.load();
    // The counter returns to 0 after 2147483646, so adding one cannot overflow an int: 2147483645
    // is followed by 2147483646, and that by 0.
    requestCounter = number >= 2147483646 ? 0 : number + 1;
    record->setSTRING(0, midNow);
    record->setSTRING(1, sidNow);
    record->setSTRING(2, String() + number);
    record->setSTRING(3, String());
    record->setSTRING(4, String(u"PeloxTileService"));
    record->setSTRING(5, String(u"getImageProvider"));
    Request* request = new Request();
    // The listener and providerRequest are in place before the request is sent. An answer may come
    // on another thread at once, and handleProviderAnswer ignores a source that is not the stored
    // request.
    request->setListener(this, true);
    providerRequest = request;
    client->sendGenericRequest(record, request);
    sessionHolder->lock.unlock();
}

void TilesComponent::onProviderAnswer(const String& method, MGeneric* result)
{
    if (providerAnswered.load() || !method.equalsIgnoreCase(u"getImageProvider") || !result)
        return;
    // Tested before providerAnswered is raised, so an answer without the three strings does not
    // count as the one accepted.
    if (!isString(result, 0) || !isString(result, 1) || !isString(result, 2)) {
        logError(String(u"TilesComponent: image provider answer without path, language and map code"));
        return;
    }
    bool expected = false;
    // Only one answer gets past this point, which the assignment of baseUrls relies on: it does
    // not free an earlier list.
    if (!providerAnswered.compare_exchange_strong(expected, true))
        return;
    sessionLock.lock();
    // Working on copies keeps the session lock from being held while the addresses are built.
    const TileBaseUrls::Hosts hostsNow = hosts;
    const String agentNow = agent, sidNow = sid;
    sessionLock.unlock();
    String** urls = TileBaseUrls::build(hostsNow, agentNow, sidNow, String(result->getSTRING(0)),
                                        String(result->getSTRING(1)), String(result->getSTRING(2)));
    if (!urls) {
        logError(String(u"TilesComponent: refused the tile server path ") + String(result->getSTRING(0)));
        return;
    }
    updateLock.lock();
    // The modules make their own copies, so the list stays with the component, which frees it in
    // its destructor.
    for (TileModule* module : modules)
        module->setBaseUrls(urls);
    // Kept for modules made later: the answer may come before the tile service exists.
    baseUrls = urls;
    updateLock.unlock();
    // Forced, because a view at rest would report no change and its tiles would wait for the next
    // move. It comes after the unlock since updateTiles takes the update lock itself.
    updateTiles(true);
}
