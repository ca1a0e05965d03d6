// The client's main map panel.
#include "peloxmc/MMCPanel.h"

#include <memory>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/PMapDataController.h"
#include "maplet/SessionHolder.h"
#include "mbase/Exception.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mtiles/30/TilesComponent.h"
#include "mwt/AppContext.h"
#include "mwt/SkinRP.h"
#include "pelox/PeloxClient.h"
#include "pelox/StatusPainter.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/TermLog.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "peloxmc/UIBookmark.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIPersistentConnect.h"
#include "peloxmc/UIProximitySearch.h"
#include "peloxmrc/MRC.h"
#include "platform/os/Clock.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/Session.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int KB = 1024;

// A decimal text as a number; false for none or text that is not one.
bool decimal(const String* text, int64_t& out)
{
    if (!text || text->length() == 0)
        return false;
    int64_t value = 0;
    int i = 0;
    const bool negative = text->charAt(0) == u'-';
    if (negative)
        i = 1;
    if (i >= text->length())
        return false;
    for (; i < text->length(); i++) {
        const MCHAR c = text->charAt(i);
        if (c < u'0' || c > u'9' || value > (int64_t(1) << 40))
            return false;
        value = value * 10 + (c - u'0');
    }
    out = negative ? -value : value;
    return true;
}

} // namespace

MMCPanel::MMCPanel(ServiceContext* context)
    : serviceContext(context ? context : new ServiceContext), bookmarks(new BookmarkManager)
{
}

MMCPanel::~MMCPanel()
{
    // The client's thread ends before anything it reports to goes.
    setClient(nullptr);
    for (UICommand*& command : commands) {
        delete command;
        command = nullptr;
    }
    currentCommand = nullptr;
    delete trafficItem;
    delete bookmarks;
    delete serviceContext;
}

SkinRP* MMCPanel::getRootPanel() { return skinRP; }

UICommand* MMCPanel::getCommand(int kind)
{
    if (kind < 0 || kind >= COMMAND_KINDS)
        return currentCommand;
    if (!commands[kind])
        commands[kind] = createCommand(kind);
    if (commands[kind])
        currentCommand = commands[kind];
    return commands[kind];
}

UICommand* MMCPanel::createCommand(int kind)
{
    // Each kind's command is made by the class that carries it; a build without it has none to hand out.
    using Maker = UICommand* (*)(MMCPanel*);
    static const Maker makers[COMMAND_KINDS] = {UIBookmark::make, nullptr, nullptr,
                                                nullptr,          UIProximitySearch::make, nullptr};
    return makers[kind] ? makers[kind](this) : nullptr;
}

const String* MMCPanel::parameter(const MCHAR* key)
{
    return application ? application->getParameter(String(key), nullptr) : nullptr;
}

void MMCPanel::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletPanel::initSkin(parentWidget, skinName);
    int64_t kb = 0;
    if (decimal(getSkinString(keyPrefix + u"minMemAppstart"), kb))
        minMemoryAtStart = kb * KB;
    if (decimal(getSkinString(keyPrefix + u"minMem"), kb))
        minMemory = kb * KB;
    if (StatusPainter* painter = StatusPainter::getInstance()) {
        painter->setMode(getSkinString(keyPrefix + u"SPAINTER_MODE"));
        if (getSkinString(keyPrefix + u"TRAFFICVOLUME_ENABLED") && !trafficItem) {
            trafficItem = new TrafficVolumeItem(painter, TRAFFIC_DISPLAY_TIME);
            Color* colour = getSkinColor(keyPrefix + u"TRAFFICVOLUME_FGCOL");
            trafficItem->configure(getSkinFont(keyPrefix + u"TRAFFICVOLUME_FONT"),
                                   colour ? *colour : Color(255, 255, 0, 255), static_cast<int>(scaleFactor));
        }
    }
    if (skinRP)
        app = dynamic_cast<PeloxMobileClient*>(skinRP->appContext);
    if (TilesComponent* tiles = dynamic_cast<TilesComponent*>(findChild(String(u"TILES")))) {
        if (app)
            tiles->setSessionData(app->mid, app->sessionId, app->host, webServices);
        tiles->initTileService();
        tiles->setVisible(true);
    }
    if (skinRP) {
        const String* skin = parameter(u"skin");
        skinRP->skinFolder = String(u"skins\\") + (skin ? *skin : String()) + u"\\";
        skinRP->defaultPackage = String(PACKAGE_NAME);
    }
    if (app && app->getLanguage().length() == 0) {
        const String* lang = parameter(u"lang");
        app->setLanguage(lang ? *lang : String(u"de"));
    }
    int64_t seconds = 0;
    if (decimal(parameter(u"POS_UPDATE_INTERVAL"), seconds)) {
        updateInterval = static_cast<int>(seconds * 1000);
        if (updateInterval > 0)
            lastReport = static_cast<int64_t>(plat::tickMillis());
    }
}

int MMCPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case EVENT_CONNECT:
        connect();
        return 1;
    case EVENT_RECONNECT:
        reconnect();
        return 1;
    case EVENT_OPEN_CONNECTION:
        openConnection();
        return 1;
    case EVENT_SHUTDOWN:
        requestShutdown();
        return 1;
    default:
        return MapletPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
}

int MMCPanel::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6)
{
    Session* session = dynamic_cast<Session*>(source);
    if (session && session->instanceof(OID_SESSION) && w1 == 0) {
        if (w4 == 0) {
            if (skinRP)
                postUIEvent(EVENT_RECONNECT, this, 0, 0, false, nullptr, nullptr);
            online = false;
        } else {
            online = true;
        }
    }
    return MapletPanel::notification(source, w1, w2, w3, w4, w5, w6);
}

Object* MMCPanel::createInstance(const String& className)
{
    if (className.startsWith(u"com.tarnwell.pelox.") && className.endsWith(u"StatusPainter"))
        return new StatusPainter;
    if (!className.startsWith(u"com.tarnwell.peloxmc."))
        return MapletPanel::createInstance(className);
    if (className.endsWith(u"BookmarkManager"))
        return new BookmarkManager;
    if (className.endsWith(u"MMCKeyHandler"))
        return new MMCKeyHandler;
    if (className.endsWith(u"TilesComponent"))
        return new TilesComponent;
    return MapletPanel::createInstance(className);
}

void MMCPanel::setClient(PeloxClient* newClient)
{
    PeloxClient* old = client.exchange(newClient);
    if (old == newClient || !old)
        return;
    old->stopThread(true);
    delete old;
}

void MMCPanel::startAfterSplash() { restoreLastView(); }

void MMCPanel::requestShutdown() { saveLastView(); }

void MMCPanel::connect()
{
    busy = true;
    UIPersistentConnect::ViewRect rect{0.0, 0.0, 0.0, 0.0};
    if (lastView)
        rect = {lastView->viewLeft, lastView->viewTop, lastView->viewRight, lastView->viewBottom};
    UIPersistentConnect* command = new UIPersistentConnect(this, connMgr, lastView ? &rect : nullptr, nullptr);
    command->connect(false, true, getConnectOptions());
}

void MMCPanel::reconnect()
{
    if (MRC* mrc = dynamic_cast<MRC*>(findChild(String(u"MRC"))))
        mrc->skipNextAdjust = true;
    if (busy || closing || offline)
        return;
    if (requiresConnection() && connMgr && connMgr->getConnectionState() == 0)
        return;
    busy = true;
    pauseDataRequests();
    UIPersistentConnect* command = new UIPersistentConnect(this, connMgr, nullptr, nullptr);
    command->connect(true, true, false);
}

void MMCPanel::openConnection()
{
    pauseDataRequests();
    UIPersistentConnect* command = new UIPersistentConnect(this, connMgr, nullptr, nullptr);
    command->start();
}

MapDataController* MMCPanel::dataController()
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    MapPainterBase* entry = canvas ? canvas->getMapEntry(0) : nullptr;
    return entry ? dynamic_cast<MapDataController*>(entry->controller) : nullptr;
}

void MMCPanel::pauseDataRequests()
{
    MapDataController* controller = dataController();
    if (!controller || dataPaused)
        return;
    // The map on the canvas is attached to a new session only after the client connected there: the service's
    // answer to an area asked for before that names a map the session does not know, which ends the session.
    pausedMode = controller->setMode(-1, false);
    dataPaused = true;
}

void MMCPanel::showUpdateInfo(bool ok)
{
    if (!ok)
        requestShutdown();
    busy = false;
    MapDataController* controller = dataController();
    if (!controller)
        return;
    // The map is attached (or the connection is over): the requests paused for it go on as before.
    if (dataPaused.exchange(false))
        controller->setMode(pausedMode, false);
    // The pending request is dropped and the view asked for afresh; the pause flag ends as it was.
    const int old = controller->setMode(0, true);
    controller->setMode(old, false);
    maplet->canvas->repaint(nullptr);
}

bool MMCPanel::isOnline()
{
    if (connMgr && connMgr->getConnectionState() != ConnectionCommand::STATE_CONNECTED)
        return false;
    return !offline;
}

bool MMCPanel::hasEnoughMemory()
{
    if (System::freeMemory() >= minMemory)
        return true;
    System::gc();
    return System::freeMemory() > minMemory;
}

bool MMCPanel::checkTermLog()
{
    bool mapOpen = false;
    if (maplet) {
        maplet->lock.lock();
        mapOpen = maplet->map != nullptr;
        maplet->lock.unlock();
    }
    return TermLog::check(mapOpen);
}

bool MMCPanel::attachPainter()
{
    const bool ok = MapletPanel::attachPainter();
    MapPainterBase* entry = maplet && maplet->canvas ? maplet->canvas->getMapEntry(0) : nullptr;
    if (ok && entry)
        applyMemoryLimits(entry->controller);
    return ok;
}

void MMCPanel::applyMemoryLimits(Object* controllerObject)
{
    MapDataController* controller = dynamic_cast<MapDataController*>(controllerObject);
    if (!controller)
        return;
    // A parameter wins over the skin; either one that is set replaces the mark.
    auto mark = [this](const MCHAR* key, int64_t& out) {
        return decimal(parameter(key), out) || decimal(getSkinString(keyPrefix + key), out);
    };
    int64_t bytes = 0;
    if (mark(u"MAPMEM_LOW", bytes))
        controller->setLowMark(bytes);
    if (mark(u"MAPMEM_HIGH", bytes))
        controller->setHighMark(bytes);
    PMapDataController* stored = dynamic_cast<PMapDataController*>(controller);
    if (!stored || !stored->instanceof(OID_PMAPDATACONTROLLER))
        return;
    if (mark(u"MAPDISK_GARBAGE", bytes))
        stored->setCompactLimit(bytes);
    if (mark(u"MAPDISK_LOW", bytes))
        stored->setDiskLow(bytes);
    if (mark(u"MAPDISK_HIGH", bytes))
        stored->setDiskHigh(bytes);
}

void MMCPanel::restoreLastView()
{
    Exception* err = nullptr;
    bookmarks->load(String(LAST_VIEW_FILE), true, err);
    delete err;
    if (bookmarks->size() > 0)
        lastView = bookmarks->findByName(lastViewName);
}

void MMCPanel::saveLastView()
{
    if (!maplet || !maplet->painter)
        return;
    if (!lastView) {
        lastView = new MMCBookmarks(lastViewName, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        bookmarks->insertSorted(lastView);
    }
    lastView->setFromView(this);
    Exception* err = nullptr;
    bookmarks->save(String(LAST_VIEW_FILE), true, err);
    if (err) {
        Log::getLog()->log(String(u"LastView not saved: ") + err->getMessage(), LOG_ERROR);
        delete err;
    }
}

void MMCPanel::onTrigger()
{
    if (updateInterval > 0)
        updateMrcView();
    MapletPanel::onTrigger();
}

void MMCPanel::updateMrcView()
{
    const int64_t now = static_cast<int64_t>(plat::tickMillis());
    if (now - lastReport < updateInterval || !online || !maplet)
        return;
    maplet->lock.lock();
    VLKPMap* map = maplet->map;
    maplet->lock.unlock();
    MRC* mrc = dynamic_cast<MRC*>(findChild(String(u"MRC")));
    if (!map || !mrc)
        return;
    std::unique_ptr<MapTransform> view(getMapView());
    if (!view)
        return;
    lastReport = now;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view->screenToMap(0, 0, x0, y0);
    view->screenToMap(canvasRect.width, canvasRect.height, x1, y1);
    mrc->mapletInfoRequest(map->xToWorld(x0), map->yToWorld(y0), map->xToWorld(x1), map->yToWorld(y1));
}
