// The client's main map panel.
#include "peloxmc/MMCPanel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/MapLayer.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/ObjectInfoProvider.h"
#include "maplet/PMapDataController.h"
#include "maplet/SessionHolder.h"
#include "mapplication/MApplication.h"
#include "mawt/Color.h"
#include "mawt/Frame.h"
#include "mawt/Rectangle.h"
#include "mbase/Assert.h"
#include "mbase/Exception.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mtiles/30/TilesComponent.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/SkinRP.h"
#include "mwt/TreeLock.h"
#include "pelox/NamedPosition.h"
#include "pelox/PeloxClient.h"
#include "pelox/RoutePlan.h"
#include "pelox/StatusPainter.h"
#include "pelox/UCComponent.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/DataLimiter.h"
#include "peloxmc/DialogFaces.h"
#include "peloxmc/ForwardTarget.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MGpsState.h"
#include "peloxmc/MMCConnectionStatePanel.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMemoryMeter.h"
#include "peloxmc/RoutePainter.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MMCRemoteSendMessage.h"
#include "peloxmc/MMCRemoteYesNoDialog.h"
#include "peloxmc/MMCSendMessageDlg.h"
#include "peloxmc/MMCSessionObserver.h"
#include "peloxmc/MarkerTextActionHandler.h"
#include "peloxmc/MultilineMapMarker.h"
#include "peloxmc/RouteDisplay.h"
#include "peloxmc/SettingZundDlg.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PositionSource.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/RoutePointsFromMap.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/TermLog.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "peloxmc/UIBookmark.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIGeomatching.h"
#include "peloxmc/UIPersistentConnect.h"
#include "peloxmc/UIProximitySearch.h"
#include "peloxmc/UIRTComponent.h"
#include "peloxmc/UIRequestCommand.h"
#include "peloxmc/UIRouteRequest.h"
#include "peloxmc/UIRouting.h"
#include "peloxmc/UIShowDialog.h"
#include "peloxmc/UISplash.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/PeloxMLC.h"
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

// A decimal number (a whole text such as "0.5", "-2" or "1e3"); NaN for anything else.
double number(const String& text)
{
    std::string ascii;
    for (int i = 0; i < text.length(); i++) {
        const MCHAR c = text.charAt(i);
        if (c >= 128)
            return std::nan("");
        ascii.push_back(static_cast<char>(c));
    }
    if (ascii.empty())
        return std::nan("");
    char* end = nullptr;
    const double value = std::strtod(ascii.c_str(), &end);
    if (*end != 0 || !std::isfinite(value))
        return std::nan("");
    return value;
}

// A whole number an int holds.
bool fitsInt(double value)
{
    return !std::isnan(value) && value == std::floor(value) && value >= INT_MIN && value <= INT_MAX;
}

// The session watch of the skin: more than this many open requests start it; silence this long ends the session.
constexpr int OBSERVER_MAX_OPEN = 6;
constexpr int OBSERVER_TIMEOUT = 20000;
// Pick tolerances of getObjectsAt (pixels): a tooltip's and a tap's.
constexpr int PICK_WIDE = 5;
constexpr int PICK_NARROW = 1;

} // namespace

MMCPanel::MMCPanel(ServiceContext* context)
    : serviceContext(context ? context : new ServiceContext), bookmarks(new BookmarkManager)
{
}

MMCPanel::~MMCPanel()
{
    leaveTrigger();
    // The session's watch leaves the trigger and the holder before they go.
    if (sessionObserver)
        sessionObserver->detach();
    // The client's thread ends before anything it reports to goes.
    setClient(nullptr);
    delete updateCheck;
    // The user's settings changed in this run (tiling, units, the data counter) are kept for the next start.
    if (app)
        app->config.save(String(u"config.txt"));
    delete positionSource;
    deleteCommands();
    delete splashCommand;
    // The cached dialogs are the panel's children and go with it; only the keys are the cache's.
    dialogCache.clear(true, false);
    delete trafficItem;
    delete bookmarks;
    delete serviceContext;
}

SkinRP* MMCPanel::getRootPanel() { return skinRP; }

String MMCPanel::getUpdateInfo() { return updateCheck ? updateCheck->getUpdateInfo() : String(); }

MMCPanel* MMCPanel::holding(const MWTComponent* widget)
{
    for (MWTComponent* p = widget ? widget->parent : nullptr; p; p = p->parent)
        if (MMCPanel* panel = dynamic_cast<MMCPanel*>(p))
            return panel;
    return nullptr;
}

void MMCPanel::openSplash(const String& arg)
{
    delete splashCommand;
    splashCommand = new UISplash(this);
    splashDlg = createDlg(splashCommand, String(u"SPLASH"));
    splashArg = arg;
    postUIEvent(EVENT_AFTER_SPLASH, this, 0, 0, false, &splashArg, nullptr);
}

void MMCPanel::closeSplash(bool reshowTop)
{
    closeDlg(splashDlg, reshowTop);
    delete splashCommand;
    splashCommand = nullptr;
}

bool MMCPanel::termsAcceptedBefore()
{
    String* term = app ? app->config.getTerm() : nullptr;
    return term && term->equalsIgnoreCase(u"yes");
}

MWTComponent* MMCPanel::cachedDialog(const String& id) { return static_cast<MWTComponent*>(dialogCache.get(&id)); }

void MMCPanel::cacheDialog(const String& id, MWTComponent* dlg)
{
    if (DialogFaces::isCacheable(dlg))
        dialogCache.put(new String(id), dlg, true, false);
}

void MMCPanel::deleteCommands()
{
    // A request command goes by its key: one that a step on another thread still holds past the bounded wait is left
    // to that step, whose leaving deletes it, instead of being freed under it.
    for (UICommand*& command : commands) {
        if (UIRequestCommand* requestCommand = dynamic_cast<UIRequestCommand*>(command))
            UIRequestCommand::deleteLive(requestCommand->getKey());
        else
            delete command;
        command = nullptr;
    }
    currentCommand = nullptr;
}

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
    static const Maker makers[COMMAND_KINDS] = {
        UIBookmark::make,
        [](MMCPanel* panel) -> UICommand* { return new UIGeomatching(panel); },
        UIRTComponent::create,
        UIRouting::create,
        UIProximitySearch::make,
        nullptr,
    };
    return makers[kind] ? makers[kind](this) : nullptr;
}

void MMCPanel::forwardToDialog(MWTComponent* dialog, MWORD value)
{
    if (ForwardTarget* target = dynamic_cast<ForwardTarget*>(dialog))
        target->forwarded(value);
}

MWTComponent* MMCPanel::openProximityInput(UICommand* owner, int kind)
{
    const MCHAR* id = kind == PSInputPanel::KIND_CITY       ? u"PSINPUT_CITY"
                      : kind == PSInputPanel::KIND_BOOKMARK ? u"PSINPUT_BM"
                                                            : u"PSINPUT";
    MWTComponent* dlg = createDlg(owner, String(id));
    if (dlg && kind != PSInputPanel::KIND_CITY && kind != PSInputPanel::KIND_BOOKMARK)
        if (PSInputPanel* input = dynamic_cast<PSInputPanel*>(dlg))
            input->setHeadTexts(kind == PSInputPanel::KIND_MAP_WINDOW);
    return dlg;
}

void MMCPanel::closeSession()
{
    if (sessionHolder)
        sessionHolder->close();
}

void MMCPanel::showHelpDlg()
{
    UIShowDialog* command = new UIShowDialog(this);
    if (!createDlg(command, String(u"HELP_DLG")))
        delete command;
}

MWTComponent* MMCPanel::openGeocodingInput(UICommand* owner, int kind)
{
    const MCHAR* id = kind == 0 ? u"GC2QINPUT" : kind == 1 ? u"GC2QINPUT2" : u"GC2INPUT";
    return createDlg(owner, String(id));
}

void MMCPanel::openPanelByKind(int kind)
{
    if (kind == 0) {
        if (UIRouteRequest* route = dynamic_cast<UIRouteRequest*>(getCommand(COMMAND_RT_COMPONENT)))
            route->display();
        return;
    }
    if (kind < PSInputPanel::KIND_NEIGHBOURHOOD || kind > PSInputPanel::KIND_MAP_WINDOW)
        return;
    if (UIProximitySearch* search = dynamic_cast<UIProximitySearch*>(getCommand(COMMAND_PROXIMITY)))
        search->startSearch(kind);
}

void MMCPanel::setRoutePoint(int kind, double x, double y, bool mapUnits)
{
    VLKPMap* map = maplet ? maplet->map : nullptr;
    if (!routeDisplay || !map)
        return;
    if (mapUnits) {
        routeDisplay->setRoutePoint(kind, static_cast<int>(x), static_cast<int>(y));
        return;
    }
    // The projection takes minutes of arc.
    routeDisplay->setRoutePoint(kind, map->worldToX(x * 60.0), map->worldToY(y * 60.0));
}

void MMCPanel::markPlace(double longitude, double latitude, const String& name)
{
    VLKPMap* map = maplet ? maplet->map : nullptr;
    auto* marker = dynamic_cast<MultilineMapMarker*>(findChild(String(u"MAPMARKER")));
    if (!map || !marker)
        return;
    marker->show(map->worldToX(longitude), map->worldToY(latitude), false, name);
}

void MMCPanel::clearRoutePoints()
{
    if (routeDisplay && maplet && maplet->map)
        routeDisplay->clearRoutePoints();
}

RoutePlan* MMCPanel::getRouteParams(bool clearStart)
{
    RoutePlan* plan = dynamic_cast<RoutePlan*>(serviceContext->getRouteParams());
    if (!plan) {
        plan = new RoutePlan;
        serviceContext->setRouteParams(plan);
    }
    if (clearStart) {
        plan->setStartAddress(nullptr);
        plan->setStartPosition(nullptr);
    } else {
        plan->setDestAddress(nullptr);
        plan->setDestPosition(nullptr);
    }
    return plan;
}

void MMCPanel::releaseDialogs(Vector& stack, UICommand* kept)
{
    // Request commands go by their keys once the tree's lock is free: their completions on other threads wait for
    // that lock, and a request command that goes waits for its steps on other threads.
    std::vector<MUWORD> requestCommands;
    {
        // Dialogs open on other threads too, under the tree's lock.
        TreeLock held(getRootPanel());
        for (int i = stack.size() - 1; i >= 0; --i) {
            UICommand* command = DialogFaces::owner(static_cast<MWTComponent*>(stack.elementAt(i)));
            if (!command)
                continue;
            const bool live = UICommand::isLive(command);
            // One command may own several of the open dialogs: none of them keeps it.
            for (int j = 0; j <= i; ++j) {
                MWTComponent* dlg = static_cast<MWTComponent*>(stack.elementAt(j));
                if (DialogFaces::owner(dlg) == command)
                    DialogFaces::setOwner(dlg, nullptr);
            }
            if (!live || !command->deletesItself() || command == kept)
                continue;
            if (UIRequestCommand* requestCommand = dynamic_cast<UIRequestCommand*>(command))
                requestCommands.push_back(requestCommand->getKey());
            else
                delete command;
        }
    }
    for (MUWORD key : requestCommands)
        UIRequestCommand::deleteLive(key);
}

void MMCPanel::applyBackgroundParameter()
{
    const String* colour = parameter(u"mapbgcolor");
    if (!colour || !maplet || !maplet->canvas)
        return;
    const int rgb = Integer::parseInt(*colour);
    maplet->canvas->background = Color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255);
}

void MMCPanel::applyTilingState()
{
    TilesComponent* tiles = dynamic_cast<TilesComponent*>(findChild(String(u"TILES")));
    if (!tiles)
        return;
    const int state = app ? app->config.getTilingState() : ClientConfig::TILING_DISABLED;
    if (state == ClientConfig::TILING_OFFLINE)
        return;
    int mode = TilesComponent::MODE_OFF;
    if (state == ClientConfig::TILING_COMBINED)
        mode = TilesComponent::MODE_UNDER;
    else if (state == ClientConfig::TILING_ONLY)
        mode = TilesComponent::MODE_TILES_ONLY;
    tiles->setTilingMode(mode);
    if (MMCMultiPainter* painter = dynamic_cast<MMCMultiPainter*>(maplet->painter))
        painter->setTilesOnly(mode == TilesComponent::MODE_TILES_ONLY);
}

void MMCPanel::attachDataLimiter(int limit)
{
    MapCanvas* canvas = maplet->canvas;
    DataLimiter* limiter = new DataLimiter(sessionHolder, limit);
    if (Trigger* trigger = application ? application->getTrigger() : nullptr)
        trigger->registerClient(limiter, true);
    canvas->lock.lock();
    MapPainterBase* entry = canvas->getMapEntry(0);
    if (entry)
        limiter->install(entry);
    canvas->lock.unlock();
    // The entry owns the limiter from here on; without one nothing does.
    if (!entry)
        delete limiter;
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
    // The check's texts for the user are the panel's skin texts.
    if (!updateCheck)
        updateCheck = new UCComponent(sessionHolder, this);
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
    setVisible(true);
    openFrame();
    flags |= FOCUSABLE;
    objectInfoDlg = findChild(String(u"OBJECTINFODLG"));
    bmmChild = findChild(String(u"BMM"));
    readSpeeds();
    sessionObserver = dynamic_cast<MMCSessionObserver*>(findChild(String(u"SOBSERVER")));
    if (sessionObserver && application)
        sessionObserver->init(sessionHolder, application->getTrigger(), OBSERVER_MAX_OPEN, OBSERVER_TIMEOUT,
                              SessionObserver::WATCH_PENDING);
    if (MultilineMapMarker* marker = dynamic_cast<MultilineMapMarker*>(findChild(String(u"MAPMARKER"))))
        marker->addActionPrototype(new MarkerTextActionHandler(this));
    int64_t seconds = 0;
    if (decimal(parameter(u"POS_UPDATE_INTERVAL"), seconds)) {
        // An interval longer than the milliseconds an int holds is the longest one it holds, not a wrapped one.
        updateInterval = static_cast<int>(std::clamp<int64_t>(seconds * 1000, INT_MIN, INT_MAX));
        if (updateInterval > 0)
            lastReport = static_cast<int64_t>(plat::tickMillis());
    }
}

void MMCPanel::openFrame()
{
    MApplication* owner = skinRP ? dynamic_cast<MApplication*>(skinRP->appContext) : nullptr;
    // A shell that showed the root panel in its frame before the skin was read keeps that frame.
    if (!owner || owner->frame)
        return;
    owner->createFrame(skinRP, app ? app->programName : String(), 0);
}

void MMCPanel::readSpeeds()
{
    // A field that is missing or not a number keeps what was there before.
    auto fields = [this](const MCHAR* key) {
        std::vector<double> out;
        const String* text = getSkinString(keyPrefix + key);
        if (!text) {
            // Its motion would not move the map: said once, here.
            Log::getLog()->log(String(u"MMCPanel: the skin has no ") + key + u": its motion stands still", LOG_ERROR);
            return out;
        }
        int from = 0;
        while (from <= text->length()) {
            int comma = text->indexOf(u',', from);
            if (comma < 0)
                comma = text->length();
            out.push_back(number(text->substring(from, comma).trim()));
            from = comma + 1;
        }
        return out;
    };
    auto movement = [&](const MCHAR* key, MovementSpeed& speed) {
        const std::vector<double> f = fields(key);
        if (f.size() > 0 && !std::isnan(f[0]))
            speed.base = f[0];
        if (f.size() > 1 && fitsInt(f[1]))
            speed.cap = static_cast<int>(f[1]);
        if (f.size() > 2 && !std::isnan(f[2]))
            speed.factor = f[2];
    };
    movement(u"SCROLLSPEED", scrollSpeed);
    movement(u"ZOOMSPEED", zoomSpeed);
    movement(u"ROTATEXSPEED", rotateXSpeed);
    movement(u"ROTATEZSPEED", rotateZSpeed);
    const std::vector<double> rocket = fields(u"ROCKETSPEED");
    if (rocket.size() > 0 && !std::isnan(rocket[0]))
        rocketSpeed.factor = rocket[0];
    int* const whole[] = {&rocketSpeed.stepTime, &rocketSpeed.target, &rocketSpeed.fourth};
    for (size_t i = 1; i < rocket.size() && i <= 3; i++)
        if (fitsInt(rocket[i]))
            *whole[i - 1] = static_cast<int>(rocket[i]);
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
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (canvas && source == static_cast<ListenerSupport*>(canvas) && w1 >= 100)
        return objectFound(w1, w2, w3);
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
    if (className.startsWith(u"com.tarnwell.mwtmaplet.") && className.endsWith(u"MultilineMapMarker"))
        return new MultilineMapMarker;
    if (className.startsWith(u"com.tarnwell.pelox.") && className.endsWith(u"StatusPainter"))
        return new StatusPainter;
    if (!className.startsWith(u"com.tarnwell.peloxmc."))
        return MapletPanel::createInstance(className);
    if (className.endsWith(u"BookmarkManager"))
        return new BookmarkManager;
    if (className.endsWith(u"MMCSessionObserver"))
        return static_cast<MapletComponent*>(new MMCSessionObserver);
    if (className.endsWith(u"MMCKeyHandler"))
        return new MMCKeyHandler;
    if (className.endsWith(u"MMCRemoteYesNoDialog"))
        return new MMCRemoteYesNoDialog;
    if (className.endsWith(u"MMCRemoteSendMessage"))
        return new MMCRemoteSendMessage;
    if (className.endsWith(u"MMCSendMessageDlg"))
        return new MMCSendMessageDlg;
    if (className.endsWith(u"MMCMemoryMeter"))
        return new MMCMemoryMeter;
    if (className.endsWith(u"MMCConnectionStatePanel"))
        return new MMCConnectionStatePanel;
    if (className.endsWith(u"TilesComponent"))
        return new TilesComponent;
    if (className.endsWith(u"MGpsState"))
        return new MGpsState;
    if (className.endsWith(u"RoutePainter"))
        return new RoutePainter;
    if (className.endsWith(u"SettingZundDlg"))
        return new SettingZundDlg;
    return MapletPanel::createInstance(className);
}

void MMCPanel::setClient(PeloxClient* newClient)
{
    PeloxClient* old = client.exchange(newClient);
    if (old == newClient || !old)
        return;
    old->stopThread(true);
    // Nothing may reach the client while it is being deleted; one whose thread does not end is left to it.
    PeloxClient::dispose(old);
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
    if (closing || offline)
        return;
    if (requiresConnection() && connMgr && connMgr->getConnectionState() == 0)
        return;
    {
        // The UI thread and the session's threads both reconnect: one of them starts the command.
        std::lock_guard<std::mutex> held(connectLock);
        if (busy)
            return;
        busy = true;
    }
    // The command keeps its key with the panel as it is made.
    UIPersistentConnect* command = new UIPersistentConnect(this, connMgr, nullptr, nullptr);
    pauseDataRequests();
    command->connect(true, true, false);
}

void MMCPanel::openConnection()
{
    pauseDataRequests();
    UIPersistentConnect* command = new UIPersistentConnect(this, connMgr, nullptr, nullptr);
    command->start();
}

void MMCPanel::keepConnectKey(MUWORD key)
{
    std::lock_guard<std::mutex> held(connectLock);
    connectKeys.erase(std::remove_if(connectKeys.begin(), connectKeys.end(),
                                     [](MUWORD kept) { return !UIRequestCommand::isLiveKey(kept); }),
                      connectKeys.end());
    connectKeys.push_back(key);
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

bool MMCPanel::resumeDataRequests(MapDataController* controller)
{
    if (!controller || !dataPaused.exchange(false))
        return false;
    controller->setMode(pausedMode, false);
    return true;
}

void MMCPanel::setOffline(bool flag)
{
    offline = flag;
    // A declined reconnection tells the panel nothing else: without this the map would ask for no area again. The
    // view shown is asked for afresh, from the device.
    MapDataController* controller = flag ? dataController() : nullptr;
    if (resumeDataRequests(controller))
        controller->setMode(controller->getMode(), true);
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
    resumeDataRequests(controller);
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

void MMCPanel::leaveThreads()
{
    MapletPanel::leaveThreads();
    // The kept commands go while the panel is whole: an answer of a search or a route still on its way would reach
    // a panel whose parts go. As request commands they go while the tree's lock is free, which their completions
    // wait for. They go first: one of them may still hold a connect command it made and has not started.
    deleteCommands();
    // So does every connect command still running, whoever started it: it reports to the panel, and one waiting
    // for the data connection shows no box that would end it.
    std::vector<MUWORD> keys;
    {
        std::lock_guard<std::mutex> held(connectLock);
        keys.swap(connectKeys);
    }
    for (MUWORD key : keys)
        UIRequestCommand::deleteLive(key);
    // The client's thread looks up the panel's components for the service's messages: it ends before the
    // subclasses' parts go, not in this class's destructor, which runs after theirs. The client itself stays until
    // then: the parts that go first still hand it their last requests.
    if (PeloxClient* current = client.load())
        current->close();
    // Off the trigger's thread, the bubble goes as any change of the widget tree does: under its lock.
    TreeLock held(skinRP);
    if (MultilineMapMarker* marker = dynamic_cast<MultilineMapMarker*>(findChild(String(u"MAPMARKER")))) {
        marker->hide();
        marker->endAction();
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
    double px = 0.0, py = 0.0;
    // A fix that is not a number counts as none.
    if (positionSource && positionSource->getPosition(px, py) && std::isfinite(px) && std::isfinite(py)) {
        // The area of the view's size around the device's position, reckoned in world units: a fix far beyond the
        // map lies outside the int range of its raster units. The map's units need not be square: each half side
        // goes through its own axis.
        int ax = 0, ay = 0, bx = 0, by = 0;
        view->screenToMap(0, 0, ax, ay);
        view->screenToMap(canvasRect.width / 2, canvasRect.height / 2, bx, by);
        const double halfWidth = map->xToWorld(bx) - map->xToWorld(ax);
        const double halfHeight = map->yToWorld(ay) - map->yToWorld(by);
        mrc->mapletInfoRequest(px - halfWidth, py + halfHeight, px + halfWidth, py - halfHeight);
        return;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view->screenToMap(0, 0, x0, y0);
    view->screenToMap(canvasRect.width, canvasRect.height, x1, y1);
    mrc->mapletInfoRequest(map->xToWorld(x0), map->yToWorld(y0), map->xToWorld(x1), map->yToWorld(y1));
}

void MMCPanel::closeApplication()
{
    closing = true;
    MApplication* owner = skinRP ? dynamic_cast<MApplication*>(skinRP->appContext) : nullptr;
    if (owner && owner->frame)
        owner->frame->dispose();
}

bool MMCPanel::setRoutePointFromMap(int code)
{
    if (code != ROUTE_TAKE_ME_THERE)
        return RoutePointsFromMap::setRoutePointFromMap(this, code);
    double x = 0, y = 0;
    // A fix that is not a number is no position to route from.
    if (!positionSource || !positionSource->getPosition(x, y) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // The source answers arc minutes.
    const NamedPosition here(x / 60.0, y / 60.0);
    return RoutePointsFromMap::setRoutePointFromMap(this, code, &here);
}

void MMCPanel::clearRoute() { RoutePointsFromMap::clearRoute(this); }

void MMCPanel::getObjectsAt(String& out, int x, int y, bool flag)
{
    MASSERT_MSG(maplet && maplet->painter, u"panelTools->painter");
    infoText.clear();
    MapCanvas* canvas = maplet->canvas;
    std::unique_ptr<MapTransform> view(canvas ? canvas->getMapView() : nullptr);
    if (view) {
        int sx = 0, sy = 0;
        view->mapToScreen(x, y, 0, sx, sy);
        canvas->findObjectsAt(sx, sy, flag ? PICK_WIDE : PICK_NARROW, this);
    }
    out = infoText;
}

int MMCPanel::objectFound(MWORD code, MWORD object, MWORD entry)
{
    ObjectInfoProvider* provider = nullptr;
    if (code == 100) {
        CanvasObject* hit = reinterpret_cast<CanvasObject*>(object);
        if (hit && hit->instanceof(OID_MAPLAYER))
            provider = static_cast<MapLayer*>(hit)->infoProvider;
    } else if (code == 101) {
        MapPainterBase* painterEntry = reinterpret_cast<MapPainterBase*>(entry);
        if (painterEntry && painterEntry->instanceof(OID_MAPLETMAPPAINTER))
            provider = static_cast<MapletMapPainter*>(painterEntry)->infoProvider;
    }
    if (!provider)
        return 0;
    String text;
    provider->getObjectInfo(ObjectInfoProvider::MODE_TOOLTIP, reinterpret_cast<VLKObject*>(object), text);
    if (infoText.length() > 0 && text.length() > 0)
        infoText.append(u'\n');
    infoText.append(text);
    return -1;
}

void MMCPanel::getObjectsAtPosition(String& out, const double* position, bool flag)
{
    out.clear();
    if (!position || !maplet)
        return;
    maplet->lock.lock();
    VLKPMap* map = maplet->map;
    const int x = map ? map->worldToX(position[0]) : 0;
    const int y = map ? map->worldToY(position[1]) : 0;
    maplet->lock.unlock();
    if (map)
        getObjectsAt(out, x, y, flag);
}

bool MMCPanel::getMarkerPosition(int& x, int& y)
{
    MultilineMapMarker* marker = dynamic_cast<MultilineMapMarker*>(findChild(String(u"MAPMARKER")));
    if (!marker || !marker->instanceof(OID_MULTILINEMAPMARKER) || !marker->getPosition(x, y))
        return false;
    std::unique_ptr<MapTransform> view(getMapView());
    return view && view->contains(x, y);
}

bool MMCPanel::positionQuery(int a, int b) { return positionSource && positionSource->query(a, b); }

void MMCPanel::setPositionSource(PositionSource* source)
{
    if (source == positionSource)
        return;
    delete positionSource;
    positionSource = source;
}

void MMCPanel::setMapViewRect(const Rectangle* rect)
{
    MDMapManager* manager = getDMapManager();
    PeloxMLC* commands = manager ? manager->getCommands() : nullptr;
    if (!commands || !maplet)
        return;
    maplet->lock.lock();
    VLKPMap* map = maplet->map;
    maplet->lock.unlock();
    std::unique_ptr<MapTransform> view(getMapView());
    if (!map || !view)
        return;
    const Rectangle area = rect ? *rect : Rectangle(0, 0, canvasRect.width, canvasRect.height);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view->screenToMap(area.x, area.y, x0, y0);
    view->screenToMap(area.x + area.width, area.y + area.height, x1, y1);
    const double longitudes[2] = {map->xToWorld(x0), map->xToWorld(x1)};
    const double latitudes[2] = {map->yToWorld(y0), map->yToWorld(y1)};
    // No minimum width and no margin: the service shows the rectangle as it is.
    commands->setMapView(0, 0.0, longitudes, latitudes, 2, nullptr, 0, 0);
}
