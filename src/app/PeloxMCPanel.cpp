// The application's main map panel.
#include "app/PeloxMCPanel.h"

#include "app/PeloxMCApplication.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapView.h"
#include "maplet/Maplet.h"
#include "maplet/SessionHolder.h"
#include "mawt/Frame.h"
#include "mbase/Log.h"
#include "mtiles/30/TilesComponent.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/LIButton.h"
#include "mwt/Menu.h"
#include "mwt/MwtClassIds.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "pelox/RouteSegments.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MPenToolBar.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmc/PendingCommand.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIConnMgr.h"
#include "peloxmc/UITrafficInfo.h"
#include "peloxmrc/MRC.h"
#include "protocol/Session.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int PEN_PRESSED = 501;
constexpr int PEN_RELEASED = 502;

// Holds the root panel's widget-tree lock (re-entrant) for a scope.
class TreeLock {
public:
    explicit TreeLock(SkinRP* rp) : rp(rp)
    {
        if (rp)
            rp->lock();
    }
    ~TreeLock()
    {
        if (rp)
            rp->unlock();
    }
    TreeLock(const TreeLock&) = delete;
    TreeLock& operator=(const TreeLock&) = delete;

private:
    SkinRP* rp;
};

void setSelected(MWTComponent* w, bool on)
{
    if (!w)
        return;
    w->flags = on ? (w->flags | MWTComponent::SELECTED) : (w->flags & ~MWTComponent::SELECTED);
    w->repaint();
}

} // namespace

PeloxMCPanel::PeloxMCPanel() = default;

PeloxMCPanel::~PeloxMCPanel()
{
    // The application's trigger and the map session call the panel from their own threads: both let go of it (each
    // waits for a call in progress) before any part of the panel goes.
    if (Trigger* trigger = MapletComponent::application ? MapletComponent::application->getTrigger() : nullptr)
        trigger->registerClient(static_cast<UITriggerClient*>(this), false);
    if (Session* session = sessionHolder ? sessionHolder->getSession() : nullptr)
        session->setListener(static_cast<Listener*>(this), false);
    if (connMgr == static_cast<ConnectionCommand*>(ownConnection))
        setConnectionCommand(nullptr);
    delete ownConnection;
    // The map command component, a child, outlives this body: it must not reach the manager any more. Its removal
    // waits for a call of the manager in progress; one that does not end in time keeps the manager alive.
    MRC* mrc = dmapManager ? dynamic_cast<MRC*>(findChild(String(u"MRC"))) : nullptr;
    bool released = true;
    if (mrc) {
        released = mrc->setEventHandler(dmapManager, false);
        if (maplet && maplet->canvas)
            maplet->canvas->setListener(static_cast<Listener*>(mrc), false);
    }
    if (released)
        delete dmapManager;
}

void PeloxMCPanel::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    // As the root widget the panel takes the main panel's skin.
    const String own(u"mappanel");
    MPenPanel::initSkin(parentWidget, skinName ? skinName : &own);
    if (MPenToolBar* tools = dynamic_cast<MPenToolBar*>(toolbar))
        tools->setKeyHandler(keyHandler);
    PeloxMCApplication* application = dynamic_cast<PeloxMCApplication*>(app);
    if (!ownConnection && application) {
        String address(u"http://");
        address.append(application->host);
        ownConnection = new UIConnMgr(this, this, address);
        setConnectionCommand(ownConnection);
    }
    if (MRC* mrc = dynamic_cast<MRC*>(findCreatedChild(String(u"MRC"), true))) {
        if (dmapManager && mrc->setEventHandler(dmapManager, false))
            delete dmapManager;
        dmapManager = new MDMapManager;
        dmapManager->loadSettings(MapletComponent::application, mrc, getClient());
    }
    const String* logo = parameter(u"logo");
    showSplash(logo ? *logo : String());
}

int PeloxMCPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == EVENT_3D_CHANGED) {
        if (toolbar)
            toolbar->handleSkinEvent(id, source, x, y, flag, arg, event);
        if (maplet && maplet->canvas)
            maplet->canvas->repaint(nullptr);
        return 1;
    }
    if (id == EVENT_AFTER_SPLASH) {
        startAfterSplash();
        return MPenPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    if (id == PEN_PRESSED && source == this && menu && menu->isVisible()) {
        showMenu(false, nullptr);
        eventConsumed = true;
        return 1;
    }
    if (id == PEN_PRESSED) {
        eventConsumed = false;
    } else if (id == PEN_RELEASED && eventConsumed) {
        eventConsumed = false;
        return 1;
    }
    if (id == Menu::CHOSEN && source && source->instanceof(OID_MENU)) {
        MWTComponent* item = dynamic_cast<MWTComponent*>(arg);
        if (!item || !item->getName())
            return 1;
        // The menu closes and the keys come back to the map.
        layoutAfterDlg();
        eventConsumed = true;
        const String key(*item->getName());
        runCommand(key);
        return 1;
    }
    return MPenPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void PeloxMCPanel::runCommand(const String& key)
{
    if (key.equals(u"TL_ONLY")) {
        setTiling(TILING_ONLY, 1, STATE_ONLY, false);
    } else if (key.equals(u"TL_COMBINED")) {
        TilesComponent* t = tiles();
        if (t && t->getTilingMode() != TILING_COMBINED)
            setTiling(TILING_COMBINED, 0, STATE_COMBINED, true);
        else if (t)
            setTiling(-1, -1, STATE_COMBINED, true);
    } else if (key.equals(u"TL_ENABLE")) {
        setTiling(TILING_COMBINED, -1, STATE_COMBINED, false);
    } else if (key.equals(u"TL_DISABLE")) {
        setTiling(TILING_OFF, 0, STATE_DISABLED, true);
    } else if (key.startsWith(u"TRAFFICINFO_SHOW")) {
        switchTraffic();
    } else if (key.equals(u"RT_START_FLIGHT")) {
        if (M3DRouteControl* control = routeControl())
            startFlight(control);
    }
    updateToolbarState();
}

// mode or tilesOnly -1 leaves that part as it is.
void PeloxMCPanel::setTiling(int mode, int tilesOnly, int state, bool repaintMap)
{
    TilesComponent* t = tiles();
    if (!t)
        return;
    if (mode >= 0)
        t->setTilingMode(mode);
    MMCMultiPainter* painter = maplet ? dynamic_cast<MMCMultiPainter*>(maplet->painter) : nullptr;
    if (tilesOnly >= 0 && painter)
        painter->setTilesOnly(tilesOnly != 0);
    if (app)
        app->config.setTilingState(state);
    if (repaintMap && maplet && maplet->canvas)
        maplet->canvas->repaint(nullptr);
}

void PeloxMCPanel::switchTraffic()
{
    if (!dmapManager)
        return;
    const String node(TRAFFIC_NODE);
    if (isOnline()) {
        dmapManager->setEnabled(node, dmapManager->countEnabled(node) <= 0, true);
        return;
    }
    // Offline the same choice runs again once the connection is up.
    auto* command = new UITrafficInfo(this, this);
    command->start(new PendingCommand(this, Menu::CHOSEN, menu, 0, 0, false,
                                      menu ? static_cast<Menu*>(menu)->setItemState(String(u"TRAFFICINFO_SHOW"),
                                                                                   String(), false)
                                           : nullptr,
                                      nullptr));
}

void PeloxMCPanel::startFlight(M3DRouteControl* control)
{
    const RouteAnswer* answer = dynamic_cast<RouteAnswer*>(getServiceContext()->getRouteAnswer());
    String id;
    if (answer && answer->routeId(id) && !id.equals(&last3DRoute)) {
        last3DRoute = id;
        auto* route = new MyRouteObject;
        route->buildFromAnswer(answer);
        control->generate(route, route->getSegmentCount(), route->getTexts4(), route->getTexts7(), route->getTexts8());
    }
    control->setPosition(1, 0.0);
}

TilesComponent* PeloxMCPanel::tiles()
{
    return dynamic_cast<TilesComponent*>(findCreatedChild(String(u"TILES"), true));
}

M3DRouteControl* PeloxMCPanel::routeControl()
{
    return dynamic_cast<M3DRouteControl*>(findChild(String(u"M3DROUTE")));
}

bool PeloxMCPanel::hasRouteWithManeuvers()
{
    const RouteAnswer* answer = dynamic_cast<RouteAnswer*>(getServiceContext()->getRouteAnswer());
    return answer && answer->getSegments() && answer->getSegments()->count() > 0;
}

bool PeloxMCPanel::isCommandEnabled(const String& key)
{
    M3DRouteControl* control = routeControl();
    if (key.equals(u"BTN_CALC")) {
        if (control && control->isReady() && control->isPlaying())
            return false;
        const RoutePlan* plan = dynamic_cast<RoutePlan*>(getServiceContext()->getRouteParams());
        return plan && (plan->startPosition || plan->startAddress) && (plan->destPosition || plan->destAddress);
    }
    if (key.equals(u"RTRESULTLIST"))
        return hasRouteWithManeuvers();
    if (key.equals(u"BACK") || key.equals(u"FORWARD"))
        return maplet && maplet->canStepHistory(key.equals(u"BACK") ? -1 : 1);
    if (key.equals(u"RESULTLIST"))
        return true;
    if (key.equals(u"PLAYPAUSE"))
        return control && control->isReady();
    return false;
}

void PeloxMCPanel::updateToolbarState()
{
    TreeLock held(getRootPanel());
    if (menu && getMenuKind() == MENU_MAIN)
        refreshMenu(static_cast<Menu*>(menu));
    MPenToolBar* tools = dynamic_cast<MPenToolBar*>(toolbar);
    if (!tools)
        return;
    setSelected(tools->getButton(MPenToolBar::MYLOC), resultPanel && resultPanel->isVisible());
    const MPenToolBar::ButtonIndex asked[] = {MPenToolBar::BACK, MPenToolBar::FORWARD, MPenToolBar::PLAYPAUSE};
    for (MPenToolBar::ButtonIndex index : asked) {
        MWTComponent* button = tools->getButton(index);
        if (!button || !button->getName())
            continue;
        button->setDisabled(!isCommandEnabled(*button->getName()));
        button->repaint();
    }
}

void PeloxMCPanel::refreshMenu(Menu* m)
{
    if (TilesComponent* t = tiles()) {
        MapTransform* view = maplet && maplet->canvas ? maplet->canvas->getMapView() : nullptr;
        MapView* turned = dynamic_cast<MapView*>(view);
        const bool tilted = turned && turned->getRotationX() != 0.0;
        delete view;
        if (tilted)
            t->setTilingMode(TILING_OFF);
        const int mode = t->getTilingMode();
        setEntry(m, u"TL_DISABLE", false, mode == TILING_OFF);
        setEntry(m, u"TL_COMBINED", tilted, mode == TILING_COMBINED);
        setEntry(m, u"TL_ONLY", tilted, mode == TILING_ONLY);
    }
    if (M3DRouteControl* control = routeControl()) {
        const bool active = control->isPlaying();
        const bool paused = control->isPaused();
        const bool idle = !active && !paused;
        setEntry(m, u"RT_TOGGLESHOW_M3DROUTE", false, control->isVisible());
        setEntry(m, u"RT_LOAD_MY_ROUTE", false, 0);
        setEntry(m, u"RT_START_FLIGHT", !hasRouteWithManeuvers(),
                 (active && !paused) || (paused && !control->getRoute()));
        setEntry(m, u"RT_SUSPEND_FLIGHT", idle, paused && control->isReady());
        setEntry(m, u"RT_RESUME_FLIGHT", idle, 0);
        setEntry(m, u"RT_STOP_FLIGHT", false, idle);
    }
    if (dmapManager) {
        const int count = dmapManager->countEnabled(String(TRAFFIC_NODE));
        setEntry(m, u"TRAFFICINFO_SHOW", count < 0, count > 0);
        setEntry(m, u"TRAFFICINFO_UPDATE", count == 0, count > 0);
        const bool searchable = dmapManager->checkMapName(String(SEARCH_DMAP));
        setEntry(m, u"RT_START_SEARCH_POINT", !searchable, -1);
        setEntry(m, u"RT_START_SEARCH_CORRIDOR", !searchable, -1);
    }
    const bool offlineSwitch = isOffline();
    setEntry(m, u"APP_CONNECT", !offlineSwitch, !offlineSwitch);
    setEntry(m, u"APP_DISCONNECT", offlineSwitch, !offlineSwitch);
    setEntry(m, u"RT_START_ROUTING", !isCommandEnabled(String(u"BTN_CALC")), -1);
    const bool route = hasRouteWithManeuvers();
    for (const MCHAR* key : {u"RT_SHOW_DESCRIPTION", u"RT_SMS_SEND_CONTACT", u"RT_SMS_SEND_OTHER",
                             u"RT_EMAIL_SEND_CONTACT", u"RT_EMAIL_SEND_OTHER", u"RT_EMAIL_SEND_MAP_CONTACT",
                             u"RT_EMAIL_SEND_MAP_OTHER"})
        setEntry(m, key, !route, -1);
}

void PeloxMCPanel::setEntry(Menu* m, const MCHAR* key, bool greyed, int mark)
{
    MWTComponent* item = m->setItemState(String::borrow(key), String(), greyed);
    LIButton* entry = dynamic_cast<LIButton*>(item);
    if (!entry || mark < 0 || !entry->image)
        return;
    entry->image->setVisible(mark != 0);
}

void PeloxMCPanel::sessionOpened(bool ok)
{
    showUpdateInfo(ok);
    if (ok && dmapManager)
        dmapManager->refresh(getClient());
}

void PeloxMCPanel::clientReady(PeloxClient* readyClient)
{
    if (dmapManager)
        dmapManager->refresh(readyClient);
}

void PeloxMCPanel::closeApplication()
{
    closing = true;
    if (app && app->frame)
        app->frame->dispose();
}

void PeloxMCPanel::startPositioning(bool useGps)
{
    Log::getLog()->log(String(useGps ? u"No GPS receiver on this device: no position"
                                     : u"No cell tower positioning on this device: no position"),
                       LOG_ERROR);
}

void PeloxMCPanel::placeCall(const String& number)
{
    Log::getLog()->log(String(u"No phone on this device to call ") + number, LOG_ERROR);
}

void PeloxMCPanel::getConnectSettings(ConnectSettings& out)
{
    PeloxMCApplication* application = dynamic_cast<PeloxMCApplication*>(app);
    if (!application)
        return;
    out.host = application->host;
    out.port = application->port;
    out.mid = application->mid;
    out.appId = application->appid;
    out.vendorFlag = application->mapVendor.length() > 0;
    out.sessionId = application->sessionId;
    out.deviceId = application->installationId;
    out.language = application->getLanguage();
    out.mapName = application->mapName;
    out.version[0] = application->version.major;
    out.version[1] = application->version.minor;
    out.version[2] = application->version.bugfix;
    out.version[3] = application->version.build;
}

void PeloxMCPanel::updateToolbarState(int, int) { updateToolbarState(); }

void PeloxMCPanel::showMyLocations(bool show)
{
    if (!show && resultPanel)
        resultPanel->setVisible(false);
}

