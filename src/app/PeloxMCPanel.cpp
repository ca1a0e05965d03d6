// The application's main map panel.
#include "app/PeloxMCPanel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <utility>

#include "app/CellTowerLocator.h"
#include "app/GpsDevice.h"
#include "app/PeloxMCApplication.h"
#include "app/PeloxMCGpsHandler.h"
#include "app/PeloxMCToolbar.h"
#include "app/PhoneServices.h"
#include "app/UIDesktopConnMgr.h"
#include "app/UIDMEP.h"
#include "app/UIGPS.h"
#include "app/UISendEmail.h"
#include "app/UISendEmailMap.h"
#include "app/UISendSMS.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/MultiPainter.h"
#include "maplet/PMapDataController.h"
#include "maplet/SessionHolder.h"
#include "mawt/Color.h"
#include "mawt/Dimension.h"
#include "mawt/Event.h"
#include "mawt/Frame.h"
#include "mawt/Graphics.h"
#include "mawt/Toolkit.h"
#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/Stopwatch.h"
#include "mbase/System.h"
#include "mnet/HttpURLConnection.h"
#include "mtiles/30/TilesComponent.h"
#include "mutil/Request.h"
#include "mwt/AppContext.h"
#include "mwt/LIButton.h"
#include "mwt/Menu.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"
#include "mwt/TreeLock.h"
#include "pelox/NamedPosition.h"
#include "pelox/PeloxClient.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutePlan.h"
#include "pelox/RouteSegments.h"
#include "peloxmc/AccountQuery.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/CEPlatform.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/DataLimiter.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MPenBookMarkDlg.h"
#include "peloxmc/MPenGC2ResultPanel.h"
#include "peloxmc/MPenPoiGroupDlg.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MachineInfo.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MPenToolBar.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PendingCommand.h"
#include "peloxmc/PlatformGlue.h"
#include "peloxmc/PoiGroupList.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/SatImageExtension.h"
#include "peloxmc/RoutePointsFromMap.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "peloxmc/UIConnMgr.h"
#include "peloxmc/UIGeomatching.h"
#include "peloxmc/UIHTTPRequest.h"
#include "peloxmc/UIMessage.h"
#include "peloxmc/UIMyPelox.h"
#include "peloxmc/UIPoiGroups.h"
#include "peloxmc/UIShutdownConfirm.h"
#include "peloxmc/WinGPSSelection.h"
#include "peloxmc/UITrafficInfo.h"
#include "peloxmrc/MRC.h"
#include "platform/os/Threads.h"
#include "protocol/MSession.h"
#include "platform/phone/WaveSound.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int PEN_PRESSED = 501;
constexpr int PEN_RELEASED = 502;
// The tooltip's text is asked for with this event.
constexpr int EVENT_TOOLTIP = 555;
// The key handler's held actions.
constexpr int ACTION_STOP = 0;
constexpr int ACTION_ZOOM_IN = 1;
constexpr int ACTION_ZOOM_OUT = 2;
// Dots per inch above which the screen's pens are doubled.
constexpr int HIGH_RESOLUTION = 190;
// The map marker's event that removes all its marks.
constexpr int MARKER_REMOVE_ALL = 902;
// The shell's menu bar below the map.
constexpr int MENU_BAR_HEIGHT = 34;
// A zoom gesture across the whole screen changes the zoom level by this much.
constexpr double GESTURE_ZOOM_RANGE = 25.0;
// A pan must start on the screen or this close to it.
constexpr int PAN_MARGIN = 5;
// Frames the gesture feedback stays over the map.
constexpr int FEEDBACK_FRAMES = 6;
// The turn text's colours: a light blue-grey with a mid-grey outline.
const Color TURN_TEXT_COLOUR(215, 228, 237, 255);
const Color TURN_OUTLINE_COLOUR(121, 121, 121, 255);
// The main menu's entries whose tick shows whether they are on.
const MCHAR* const ON_OFF_ENTRIES[] = {u"MYLOC_GPS",    u"GPS_TRACK_ME",       u"TAKE_ME_THERE", u"NAV_START",
                                       u"NAV_SIMULATE", u"GPS_TRACK_POSITION", u"GPS_CONTINOUS"};

// The 3-D view tilts the map this much less than the applet's most; a frozen canvas is resumed with this timeout.
constexpr double VIEW_3D_TILT_LESS = 0.1;
constexpr int FREEZE_RESUME_MS = 900;

// The commands of the 3-D route control.
const MCHAR* const FLIGHT_COMMANDS[] = {u"RT_START_FLIGHT",  u"RT_TOGGLESHOW_M3DROUTE", u"RT_LOAD_MY_ROUTE",
                                        u"RT_SUSPEND_FLIGHT", u"RT_RESUME_FLIGHT",       u"RT_STOP_FLIGHT"};

bool isFlightCommand(const String& key)
{
    for (const MCHAR* command : FLIGHT_COMMANDS)
        if (key.equals(command))
            return true;
    return false;
}

} // namespace

PeloxMCPanel::PeloxMCPanel() : userBookmarks(new BookmarkManager), chainKey(enterLiveChains(this)) {}

PeloxMCPanel::~PeloxMCPanel()
{
    // A simulation or take-me-there step on the root panel's worker ends its pause at once and is waited for, up to
    // a bound.
    simulating = false;
    closing = true;
    // The steps on their way to the UI thread find no panel from now on.
    leaveLiveChains();
    // The events posted to the panel and not yet taken arrive as nothing; none is posted from now on. One the root
    // panel's worker took just before still runs on the whole panel: it is waited for, up to a bound.
    if (skinRP) {
        skinRP->forgetPosted(this);
        if (!skinRP->awaitHandled(this, STEP_END_WAIT_MS))
            Log::getLog()->log(String(u"PeloxMCPanel: an event for the panel still runs as the panel goes"), LOG_ERROR);
    }
    {
        std::unique_lock<std::mutex> held(stepLock);
        if (!stepDone.wait_for(held, std::chrono::milliseconds(STEP_END_WAIT_MS), [this] { return stepsRunning == 0; }))
            Log::getLog()->log(String(u"PeloxMCPanel: a simulation step still runs as the panel goes"), LOG_ERROR);
    }
    // The receiver's thread calls into the panel: it ends before any part of the panel goes.
    if (gpsHandler) {
        gpsHandler->disconnect();
        gpsHandler->updatePositionImage();
        delete gpsHandler;
        gpsHandler = nullptr;
    }
    // The application's trigger and the map session call the panel from their own threads: both let go of it (each
    // waits for a call in progress) before any part of the panel goes; so does the trigger of the map command
    // component, a child, whose calls open maps over the panel's canvas.
    if (MRC* commands = dynamic_cast<MRC*>(findChild(String(u"MRC"))))
        commands->leaveTrigger();
    leaveThreads();
    // The dynamic map goes with the map it is drawn over, while the session and the canvas are whole.
    if (dynamicMap && maplet && maplet->map)
        closeMap(nullptr);
    releaseDynamicMap();
    if (app && maplet && app->config.maplet == maplet)
        app->config.maplet = nullptr;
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
    delete userBookmarks;
    delete viewBeforeTap;
}

void PeloxMCPanel::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    // As the root widget the panel takes the main panel's skin.
    const String own(u"mappanel");
    MPenPanel::initSkin(parentWidget, skinName ? skinName : &own);
    if (MPenToolBar* tools = dynamic_cast<MPenToolBar*>(toolbar))
        tools->setKeyHandler(keyHandler);
    satImageExtension = dynamic_cast<SatImageExtension*>(findChild(String(u"SATIMAGEEXTENSION")));
    if (const String* dmep = parameter(u"dmep"))
        dmepName = *dmep;
    // The view the user left is kept under the map's name.
    if (app)
        lastViewName = app->mapName;
    // The map's distances (the scale bar's units) follow the settings' scale unit, the stored one from the start.
    if (app && maplet) {
        app->config.maplet = maplet;
        if (const int unit = app->config.getScaleUnit())
            app->config.setScaleUnit(unit);
    }
    PeloxMCApplication* application = dynamic_cast<PeloxMCApplication*>(app);
    if (!ownConnection && application) {
        String address(u"http://");
        address.append(application->host);
        auto* desktop = new UIDesktopConnMgr(this, this, address);
        // The port the client is set up for is the protocol's (26 in the product's settings): probed there, a
        // service on a port of its own is still reached.
        if (application->port > 0)
            desktop->setProbePort(application->port);
        ownConnection = desktop;
        setConnectionCommand(ownConnection);
    }
    // The records of the file join those held; a missing or damaged file leaves what was read (a damaged one is
    // kept aside).
    Exception* err = nullptr;
    userBookmarks->load(String(BOOKMARK_FILE), true, err);
    delete err;
    // The data counter starts as the user last left it.
    if (TrafficVolumeItem* counter = getTrafficVolumeItem(); counter && app)
        counter->setActivated(app->config.getDataCounterActivated());
    if (MRC* mrc = dynamic_cast<MRC*>(findCreatedChild(String(u"MRC"), true))) {
        if (dmapManager && mrc->setEventHandler(dmapManager, false))
            delete dmapManager;
        dmapManager = new MDMapManager;
        dmapManager->loadSettings(MapletComponent::application, mrc, getClient());
    }
    if (!gpsHandler && getSkinString(String(u"C_GPSSTATE")))
        startGps();
    const String* logo = parameter(u"logo");
    showSplash(logo ? *logo : String());
}

void PeloxMCPanel::startGps()
{
    simulateGps = parameter(u"simulategps") != nullptr;
    gpsHandler = new PeloxMCGpsHandler(this, simulateGps);
    gpsHandler->init();
    GpsDevice* device = gpsHandler->getCommand() ? gpsHandler->getCommand()->getDevice() : nullptr;
    if (device && app) {
        device->setPort(app->config.readGpsComPort());
        device->setListener(&app->config, true);
    }
    gpsHandler->setMargins(GPS_MARGIN, GPS_MARGIN, bounds.width - GPS_MARGIN, bounds.height - GPS_MARGIN);
    showContinuousImage(gpsHandler->isContinuous());
}

void PeloxMCPanel::layout(int w, int h)
{
    if (gpsHandler)
        gpsHandler->setMargins(GPS_MARGIN, GPS_MARGIN, bounds.width - GPS_MARGIN, bounds.height - GPS_MARGIN);
    MPenPanel::layout(w, h);
}

void PeloxMCPanel::showSlider(bool visible)
{
    inputBarState = SetFullScreenMode(mainFrame(), false, true);
    if (!slider)
        slider = findOptionalChild(String(u"SLIDER"));
    if (slider)
        slider->setVisible(visible);
}

void PeloxMCPanel::showSplash(const String& logo)
{
    inputBarState = SetFullScreenMode(mainFrame(), false, true);
    MPenPanel::showSplash(logo);
}

void PeloxMCPanel::closeDlg(MWTComponent* dlg, bool reshowTop)
{
    MPenPanel::closeDlg(dlg, reshowTop);
    SetInputPanelState(mainFrame(), true);
    openDialog = nullptr;
}

void PeloxMCPanel::dialogOpened(MWTComponent* dialog)
{
    SetInputPanelState(mainFrame(), false);
    openDialog = dialog;
}

Component* PeloxMCPanel::mainFrame() { return app ? app->frame : nullptr; }

Object* PeloxMCPanel::createInstance(const String& className)
{
    if (className.startsWith(PEN_PACKAGE) && className.endsWith(u"WinGPSSelection"))
        return new WinGPSSelection;
    const String satImage = String(PEN_PACKAGE) + u"SatImageExtension";
    if (className.equals(&satImage))
        return new SatImageExtension;
    if (className.equals(u"com.tarnwell.peloxmc.PeloxMCToolbar") ||
        className.equals(u"com.tarnwell.peloxmc.PeloxMCToolbar2"))
        return new PeloxMCToolbar;
    return MPenPanel::createInstance(className);
}

bool PeloxMCPanel::openPainter(const String* propertiesPath, const String* symbolPath)
{
    const bool opened = MPenPanel::openPainter(propertiesPath, symbolPath);
    // One command opens the dynamic map at a time.
    if (dmepName.length() > 0 && !UIRequestCommand::isLiveKey(dmepKey))
        dmepKey = (new UIDMEP(this))->getKey();
    return opened;
}

void PeloxMCPanel::openDMAP(Request* request)
{
    sessionHolder->lock.lock();
    MCLIENT::MSession* client = sessionHolder->getClient();
    if (!client) {
        sessionHolder->lock.unlock();
        Log::getLog()->log(String(u"PeloxMCPanel::openDMAP(): No MSession"), LOG_ERROR);
        dmepWaitsForSession = true;
        return;
    }
    dmepWaitsForSession = false;
    maplet->lock.lock();
    if (!dynamicMap)
        dynamicMap = VLKPMap::create();
    VLKPMap* map = dynamicMap;
    maplet->lock.unlock();
    request->addRef();
    if (dynamicRequest)
        dynamicRequest->release();
    dynamicRequest = request;
    Request* slot = request;
    client->openMap(dmepName, slot, map, 0, nullptr, DMAP_OPEN_MODE);
    sessionHolder->lock.unlock();
}

MultiPainter* PeloxMCPanel::dynamicMapPainter(VLKPMap* map)
{
    const String prefix = mapPrefix(map->name);
    if (prefix.length() == 0 || !MapletComponent::application)
        return nullptr;
    const String* res = parameter(u"res");
    String folder = res ? *res : String(u"res");
    folder.append(u'\\');
    Properties* table = MapletComponent::application->loadProperties(folder + prefix, paintRulesInLanguage(), false);
    if (!table) {
        Log::getLog()->log(String(u"PeloxMCPanel: no paint rules for the dynamic map ") + map->name, LOG_ERROR);
        return nullptr;
    }
    MultiPainter* painter = newPainter(table, folder + u"sym" + prefix);
    MapletComponent::application->releaseProperties(table);
    return painter;
}

void PeloxMCPanel::showDMAP()
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (!canvas)
        return;
    maplet->lock.lock();
    VLKPMap* map = dynamicMap;
    const bool shown = dynamicPainter != nullptr;
    maplet->lock.unlock();
    // Drawn over the panel's own map only: the canvas measures its views by its first map.
    if (!map || !canvas->getMapEntry(0))
        return;
    if (shown) {
        canvas->repaint(nullptr);
        return;
    }
    MultiPainter* painter = dynamicMapPainter(map);
    if (!painter)
        return;
    maplet->lock.lock();
    dynamicPainter = painter;
    maplet->lock.unlock();
    auto* controller = new MapDataController(sessionHolder, DMAP_MEMORY_HIGH, DMAP_MEMORY_LOW, 0);
    canvas->addMap(new MapletMapPainter(map, painter, controller, nullptr, painter));
    canvas->repaint(nullptr);
}

void PeloxMCPanel::closeMap(Request* request)
{
    MPenPanel::closeMap(request);
    releaseDynamicMap();
}

void PeloxMCPanel::releaseDynamicMap()
{
    if (!maplet)
        return;
    maplet->lock.lock();
    VLKPMap* map = dynamicMap;
    MultiPainter* painter = dynamicPainter;
    dynamicMap = nullptr;
    dynamicPainter = nullptr;
    maplet->lock.unlock();
    Request* opening = dynamicRequest;
    dynamicRequest = nullptr;
    // A canvas that did not let go of its entries may still draw the map with the painter.
    MapCanvas* canvas = maplet->canvas;
    bool free = !painter || !canvas || canvas->addMap(nullptr) < 0;
    // A map the session opened is closed there first; one whose opening is unanswered may still be filled by it.
    Request* closing = nullptr;
    if (map && opening && opening->isProcessed() && opening->status == 0) {
        sessionHolder->lock.lock();
        if (MCLIENT::MSession* client = sessionHolder->getClient()) {
            closing = new Request();
            Request* slot = closing;
            client->closeMap(map, slot);
        }
        sessionHolder->lock.unlock();
    } else if (map && opening && !opening->isProcessed()) {
        free = false;
    }
    if (closing) {
        free = free && closing->waitProcessed(closeWaitMs) && closing->status == 0;
        closing->release();
    }
    if (opening)
        opening->release();
    if (!free) {
        if (map)
            Log::getLog()->log(String(u"PeloxMCPanel: the dynamic map is still in use, it is kept"), LOG_ERROR);
        return;
    }
    delete painter;
    delete map;
}

VLKPMap* PeloxMCPanel::getDynamicMap()
{
    maplet->lock.lock();
    VLKPMap* map = dynamicMap;
    maplet->lock.unlock();
    return map;
}

bool PeloxMCPanel::isDynamicMapShown()
{
    maplet->lock.lock();
    const bool shown = dynamicPainter != nullptr;
    maplet->lock.unlock();
    return shown;
}

GpsObjectHandler* PeloxMCPanel::getGpsHandler() { return gpsHandler; }

void PeloxMCPanel::showContinuousImage(bool on)
{
    if (Menu* m = static_cast<Menu*>(menu))
        setEntry(m, u"GPS_CONTINOUS", false, on ? 1 : 0);
}

void PeloxMCPanel::gpsPositionChanged(int x, int y, double latitude, double longitude)
{
    // The receiver's thread holds the tree's lock already; the panel's own threads take it for the same parts.
    TreeLock held(getRootPanel());
    MWTComponent* button = gpsButton();
    const bool greyed = button && button->isDisabled();
    // A fix asked for by the GPS button alone (not while guided or taken somewhere): the map centred on it, the
    // receiver off.
    if (button && (button->flags & MWTComponent::SELECTED) && !entryTicked(u"GPS_TRACK_ME", greyed) &&
        !entryTicked(u"TAKE_ME_THERE", greyed)) {
        disconnectGps();
        VLKPMap* map = maplet ? maplet->map : nullptr;
        MapTransform* view = map ? getMapView() : nullptr;
        if (view) {
            const int centreX = map->worldToX(longitude), centreY = map->worldToY(latitude);
            view->setCenter(centreX, centreY);
            view->zoomToDistance(LOCATED_VIEW_METRES);
            view->setCenter(centreX, centreY);
            setMapView(view);
        }
        releaseGpsButton();
    }
    if (proximitySearchWaiting.exchange(false))
        openPanelByKind(PSInputPanel::KIND_NEIGHBOURHOOD);
    if (!guidanceRunning.load() || !entryTicked(u"GPS_TRACK_ME", false) || routeManeuverCount() < 2)
        return;
    // With the receiver the guidance only follows the position along the route; it speaks in the simulation.
    PhoneServices().findNearestSegment(latitude, longitude);
    showGuidance(latitude, longitude, x, y, FIX_MOVE_METRES);
}

void PeloxMCPanel::positionByCellTower()
{
    disconnectGps();
    releaseGpsButton();
    cellLookupRunning = true;
    PhoneServices().startCellTowerLocation(this, true);
    if (toolbar)
        toolbar->repaint();
}

void PeloxMCPanel::toggleGpsTracking()
{
    {
        std::lock_guard<std::mutex> held(circleLock);
        positionCircleShown = false;
    }
    if (gpsHandler)
        gpsHandler->toggleTracking();
}

void PeloxMCPanel::startGpsPositioning()
{
    {
        std::lock_guard<std::mutex> held(circleLock);
        positionCircleShown = false;
    }
    if (gpsHandler)
        gpsHandler->startPositioning(LOCATE_TIMEOUT);
}

void PeloxMCPanel::disconnectGps()
{
    if (gpsHandler) {
        gpsHandler->disconnect();
        gpsHandler->updatePositionImage();
    }
    releaseGpsButton();
}

MWTComponent* PeloxMCPanel::gpsButton() { return toolbar ? toolbar->findChild(String(u"GPSCON")) : nullptr; }

MWTComponent* PeloxMCPanel::navigationButton()
{
    MWTComponent* bar = findOptionalChild(String(u"TBAR2"));
    return bar ? bar->findChild(String(u"GPSNAV")) : nullptr;
}

void PeloxMCPanel::releaseGpsButton()
{
    TreeLock held(getRootPanel());
    MWTComponent* button = gpsButton();
    PeloxMCToolbar::select(button, false);
    setMenuEntry(u"MYLOC_GPS", button && button->isDisabled(), 0);
}

void PeloxMCPanel::setMenuEntry(const MCHAR* key, bool greyed, int mark)
{
    if (Menu* m = static_cast<Menu*>(menu))
        setEntry(m, key, greyed, mark);
}

bool PeloxMCPanel::entryTicked(const MCHAR* key, bool greyed)
{
    Menu* m = static_cast<Menu*>(menu);
    MWTComponent* item = m ? m->setItemState(String::borrow(key), String(), greyed) : nullptr;
    LIButton* entry = dynamic_cast<LIButton*>(item);
    return entry && entry->image && entry->image->isVisible();
}

int PeloxMCPanel::routeManeuverCount()
{
    const RouteAnswer* answer = dynamic_cast<RouteAnswer*>(getServiceContext()->getRouteAnswer());
    return answer && answer->getSegments() ? answer->getSegments()->count() : 0;
}

void PeloxMCPanel::setView3D(bool on)
{
    MPenPanel::setView3D(on);
    if (MWTComponent* view3DChild = findChild(String(u"M3D"))) {
        const M3DRouteControl* control = routeControl();
        view3DChild->setVisible(on && (!control || !control->isVisible()));
        repaint();
        return;
    }
    if (!maplet || !maplet->canvas)
        return;
    maplet->canvas->freeze(false, FREEZE_RESUME_MS, 0);
    MapView* view = turnableView();
    if (!view)
        return;
    if (on && maplet->autoMode) {
        view->setRotationX(maplet->autoMode->maxTilt - VIEW_3D_TILT_LESS, -1);
    } else {
        view->setRotationX(0.0, -1);
        view->setRotationZ(0.0);
    }
    setMapView(view);
}

MapView* PeloxMCPanel::turnableView()
{
    MapTransform* view = getMapView();
    if (!view || view->instanceof(OID_MAPVIEW3D))
        return static_cast<MapView*>(view);
    // A flat view cannot turn or tilt: the same place and scale in a view that can.
    MapView* turnable = new MapView(maplet->canvas);
    turnable->copyViewFrom(view);
    delete view;
    return turnable;
}

void PeloxMCPanel::showGuidance(double latitude, double longitude, int centreX, int centreY, double threshold)
{
    VLKPMap* map = maplet ? maplet->map : nullptr;
    MapView* view = map ? turnableView() : nullptr;
    if (!view)
        return;
    const int px = map->worldToX(longitude), py = map->worldToY(latitude);
    const int qx = map->worldToX(previousLongitude), qy = map->worldToY(previousLatitude);
    const double moved = std::abs(map->getDistance(qx, qy, px, py));
    if (previousLatitude != 0.0 && moved > threshold) {
        updateTurnText(px, py);
        // Up on the screen is where the position came from turned round: the direction of travel.
        if (qx != px || qy != py)
            view->setRotationZ(std::atan2((double)qx - px, (double)qy - py));
        view->setCenter(centreX, centreY);
    }
    setMapView(view);
    previousLatitude = latitude;
    previousLongitude = longitude;
}

void PeloxMCPanel::updateTurnText(int x, int y)
{
    int code = -1;
    double latitude = 0.0, longitude = 0.0;
    PhoneServices().getNextManeuverInfo(code, latitude, longitude);
    VLKPMap* map = maplet ? maplet->map : nullptr;
    if (code < 0 || !map)
        return;
    const double metres = std::abs(map->getDistance(map->worldToX(longitude), map->worldToY(latitude), x, y));
    const M3DRouteControl* control = routeControl();
    {
        std::lock_guard<std::mutex> held(turnLock);
        turnLine = turnText(code, metres);
        turnShown = true;
        turnControl = control != nullptr;
        turnFont = control ? control->font : nullptr;
    }
    if (maplet->canvas)
        maplet->canvas->repaint(nullptr);
}

String PeloxMCPanel::turnText(int code, double metres)
{
    String text(code == 0 ? u"Straight for " : code <= 4 ? u"Turn right in " : u"Turn left in ");
    if (metres > 1000.0) {
        // Kilometres with one decimal, cut (not rounded) to 100 m.
        char km[32];
        std::snprintf(km, sizeof km, "%.1fkm", std::abs(std::trunc(metres * 0.01)) * 0.1);
        for (const char* c = km; *c; ++c)
            text += (MCHAR)*c;
        return text;
    }
    text.append((int)std::abs(std::trunc(metres))).append(u"m");
    return text;
}

void PeloxMCPanel::startGuidance(bool sound)
{
    TreeLock held(getRootPanel());
    PhoneServices services;
    services.resetGuidance();
    VLKPMap* map = maplet ? maplet->map : nullptr;
    const RouteAnswer* answer = dynamic_cast<RouteAnswer*>(getServiceContext()->getRouteAnswer());
    const RouteSegments* segments = answer ? answer->getSegments() : nullptr;
    for (int i = 0; segments && i < segments->count(); ++i) {
        const double latitude = segments->latitude(i), longitude = segments->longitude(i);
        services.addGuidanceManeuver(latitude, longitude, map ? map->worldToX(longitude) : 0,
                                     map ? map->worldToY(latitude) : 0, segments->turn(i), segments->nodeType(i),
                                     segments->instruction(i), segments->streetType(i));
    }
    RouteCoordinates* points = answer ? answer->getCoordinates() : nullptr;
    if (points && map) {
        points->build(map);
        for (int j = 0; j < points->count(); ++j)
            services.addGuidanceRoutePoint(map->yToWorld(points->y(j)), map->xToWorld(points->x(j)));
    }
    services.startGuidance(sound);
    previousLatitude = 0.0;
    previousLongitude = 0.0;
    if (MapView* view = map ? turnableView() : nullptr) {
        view->zoomToDistance(LOCATED_VIEW_METRES);
        view->setRotationZ(0.0);
        view->setRotationX(GUIDANCE_TILT, -1);
        setMapView(view);
    }
    guidanceRunning = true;
}

void PeloxMCPanel::stopGuidance(bool sound)
{
    TreeLock held(getRootPanel());
    guidanceRunning = false;
    PhoneServices().stopGuidance(sound);
    if (MapTransform* view = getMapView()) {
        if (view->instanceof(OID_MAPVIEW3D)) {
            static_cast<MapView*>(view)->setRotationZ(0.0);
            static_cast<MapView*>(view)->setRotationX(0.0, -1);
        }
        setMapView(view);
    }
    {
        std::lock_guard<std::mutex> held(turnLock);
        turnShown = false;
    }
    PeloxMCToolbar::select(navigationButton(), false);
}

void PeloxMCPanel::simulateStep(double latitude, double longitude)
{
    TreeLock held(getRootPanel());
    if (!simulating.load() || navigating.load())
        return;
    PhoneServices services;
    if (services.isArrived()) {
        {
            std::lock_guard<std::mutex> held(turnLock);
            turnShown = false;
        }
        if (entryTicked(u"NAV_SIMULATE", false)) {
            stopGuidance(true);
            setMenuEntry(u"NAV_SIMULATE", false, 0);
        }
        repaint();
        return;
    }
    VLKPMap* map = maplet ? maplet->map : nullptr;
    if (!map || routeManeuverCount() < 2 || !entryTicked(u"NAV_SIMULATE", false))
        return;
    const int x = map->worldToX(longitude), y = map->worldToY(latitude);
    services.updateGuidance(latitude, longitude, x, y);
    showGuidance(latitude, longitude, x, y, SIMULATION_MOVE_METRES);
}

bool PeloxMCPanel::canNavigate()
{
    const RouteAnswer* answer = dynamic_cast<RouteAnswer*>(getServiceContext()->getRouteAnswer());
    return gpsHandler && answer && gpsHandler->isDeviceOpen() && routeManeuverCount() >= 2;
}

void PeloxMCPanel::routeFromPosition()
{
    if (routeFromPositionPending.exchange(true))
        return;
    stopGuidance(false);
    setMenuEntry(u"NAV_START", false, 0);
    // Without a receiver's position the route is asked for from the start the plan has.
    if (gpsHandler) {
        const NamedPosition position = gpsHandler->getLastPosition();
        if (position.latitude != 0.0 || position.longitude != 0.0)
            RoutePointsFromMap::routeTakeMeThere(this, &position);
    }
    computeRoute();
}

void PeloxMCPanel::routeResultShown()
{
    if (!routeFromPositionPending.load())
        return;
    setMenuEntry(u"NAV_START", false, 1);
    startGuidance(false);
    routeFromPositionPending = false;
    showResultPanel(false);
}

void PeloxMCPanel::startNavigation()
{
    if (navigating.load())
        return;
    MWTComponent* button = navigationButton();
    if (button && (!gpsHandler || !gpsHandler->isDeviceOpen())) {
        PeloxMCToolbar::select(button, false);
        return;
    }
    switchNavigation(true);
}

void PeloxMCPanel::stopNavigation()
{
    if (!navigating.load())
        return;
    switchNavigation(false);
}

void PeloxMCPanel::switchNavigation(bool on)
{
    simulating = false;
    setMenuEntry(u"NAV_SIMULATE", false, 0);
    setMenuEntry(u"NAV_START", false, on ? 1 : 0);
    if (gpsHandler)
        gpsHandler->setFollow(true);
    setMenuEntry(u"GPS_TRACK_POSITION", !on, gpsHandler && gpsHandler->isFollow() ? 1 : 0);
    for (const MCHAR* key : {u"RT_SET_DEST_NAV", u"RT_SET_START_NAV", u"RT_START_ROUTING_NAV"})
        setMenuEntry(key, !on, -1);
    showResultPanel(!on);
    navigating = on;
    if (on)
        startGuidance(true);
    else
        stopGuidance(true);
    PeloxMCToolbar::select(navigationButton(), on);
}

int PeloxMCPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == EVENT_CELL_POSITION && source == this) {
        closeLocationMessage();
        if (x == CELL_UNAVAILABLE) {
            cellLookupRunning = false;
            return 1;
        }
        double latitude = 0.0, longitude = 0.0;
        {
            std::lock_guard<std::mutex> held(cellLock);
            latitude = cellLatitude;
            longitude = cellLongitude;
        }
        showCellPosition(latitude, longitude);
        return 1;
    }
    if (id == EVENT_3D_CHANGED) {
        if (toolbar)
            toolbar->handleSkinEvent(id, source, x, y, flag, arg, event);
        if (maplet && maplet->canvas)
            maplet->canvas->repaint(nullptr);
        return 1;
    }
    if (id == EVENT_GPS_CONNECT || id == EVENT_GPS_SEARCH) {
        // Without a GPS handler there is nothing to connect.
        if (gpsHandler && id == EVENT_GPS_CONNECT)
            gpsHandler->connectPosted(x);
        else if (gpsHandler)
            gpsHandler->searchDevices();
        return 1;
    }
    const bool longStep = id == EVENT_SIMULATION_STEP || id == EVENT_TAKE_ME_THERE_GPS ||
                          id == EVENT_TAKE_ME_THERE_ROUTE || id == EVENT_TAKE_ME_THERE_REQUEST;
    if (longStep && source == this) {
        // The panel waits for the step before it goes: the step pauses for seconds on the worker.
        {
            std::lock_guard<std::mutex> held(stepLock);
            ++stepsRunning;
        }
        pauseBeforeStep(static_cast<MUWORD>(x));
        const int taken = id == EVENT_SIMULATION_STEP ? MPenPanel::handleSkinEvent(id, source, x, y, flag, arg, event)
                                                      : 1;
        std::lock_guard<std::mutex> held(stepLock);
        --stepsRunning;
        stepDone.notify_all();
        return taken;
    }
    if (id == EVENT_AFTER_SPLASH) {
        startAfterSplash();
        return MPenPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    if (id == PEN_PRESSED)
        refreshCommandState();
    if (id == PEN_PRESSED && source == this && menu && menu->isVisible()) {
        showMenu(false, nullptr);
        eventConsumed = true;
        return 1;
    }
    if (id == PEN_PRESSED) {
        eventConsumed = false;
        // The zoom sliders zoom while they are held.
        const int zoom = zoomSliderAction(source);
        if (zoom != ACTION_STOP) {
            sliderHeld = true;
            if (keyHandler)
                keyHandler->handleAction(zoom);
            return 1;
        }
    } else if (id == PEN_RELEASED && eventConsumed) {
        eventConsumed = false;
        return 1;
    }
    if ((id == PEN_RELEASED || id == Event::MOUSE_EXIT) && sliderHeld) {
        sliderHeld = false;
        if (keyHandler)
            keyHandler->handleAction(ACTION_STOP);
    }
    if (id == Menu::CHOSEN && source && source->instanceof(OID_MENU)) {
        MWTComponent* item = dynamic_cast<MWTComponent*>(arg);
        if (!item || !item->getName()) {
            // Dismissed by a key (the right soft key or Escape): the menu closes and the keys go back to the map.
            if (event && event->id == Event::KEY_PRESSED)
                closeDismissedMenu();
            return 1;
        }
        // The menu closes and the keys come back to the map; the entry goes with a list's menu as the main menu
        // comes back, so its key is taken first.
        const String key(*item->getName());
        layoutAfterDlg();
        eventConsumed = true;
        runCommand(key);
        return 1;
    }
    const int taken = MPenPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    // The panel shows no tooltip of its own.
    if (id == EVENT_TOOLTIP && event)
        if (String* text = dynamic_cast<String*>(event->arg))
            text->clear();
    return taken;
}

int PeloxMCPanel::zoomSliderAction(const MWTComponent* source)
{
    if (!source || !source->getName())
        return ACTION_STOP;
    if (source->getName()->equals(u"SLIDER_ZOOMIN"))
        return ACTION_ZOOM_IN;
    if (source->getName()->equals(u"SLIDER_ZOOMOUT"))
        return ACTION_ZOOM_OUT;
    return ACTION_STOP;
}

namespace {

// One step of a chain waiting for the root panel's worker (its pause) and then for the UI thread: the panel by its
// key, never by its address, so that a panel gone meanwhile gets nothing.
struct ChainStep {
    MUWORD panel = 0;
    int id = 0;
    // The chain's run: a step of an earlier run is dropped.
    int generation = 0;
    // The simulation: the route point's index. Take me there: the phase of the wait and the tries so far.
    int index = 0;
    int tries = 0;
};

// The live panels by key and the steps on their way, by key.
struct LiveChains {
    std::mutex lock;
    std::map<MUWORD, PeloxMCPanel*> panels;
    std::map<MUWORD, ChainStep> steps;
    MUWORD lastPanel = 0;
    MUWORD lastStep = 0;
};

LiveChains& liveChains()
{
    // Never destroyed: a step may still arrive while the program ends.
    static LiveChains* chains = new LiveChains;
    return *chains;
}

// The phases of the wait for the GPS receiver: the run's start, the receiver's connection, its first position.
constexpr int GPS_START = 0;
constexpr int GPS_DEVICE = 1;
constexpr int GPS_POSITION = 2;

} // namespace

MUWORD PeloxMCPanel::enterLiveChains(PeloxMCPanel* panel)
{
    LiveChains& l = liveChains();
    std::lock_guard<std::mutex> held(l.lock);
    const MUWORD key = ++l.lastPanel;
    l.panels[key] = panel;
    return key;
}

void PeloxMCPanel::leaveLiveChains()
{
    LiveChains& l = liveChains();
    std::lock_guard<std::mutex> held(l.lock);
    l.panels.erase(chainKey);
    for (auto it = l.steps.begin(); it != l.steps.end();)
        it = it->second.panel == chainKey ? l.steps.erase(it) : std::next(it);
}

void PeloxMCPanel::postChainStep(int id, int generation, int index, int tries)
{
    if (closing)
        return;
    LiveChains& l = liveChains();
    MUWORD key = 0;
    {
        std::lock_guard<std::mutex> held(l.lock);
        key = ++l.lastStep;
        l.steps[key] = ChainStep{chainKey, id, generation, index, tries};
    }
    if (postEvent(id, this, static_cast<int>(key), 0, false, nullptr, nullptr))
        return;
    std::lock_guard<std::mutex> held(l.lock);
    l.steps.erase(key);
}

std::atomic<int>& PeloxMCPanel::chainGeneration(int id)
{
    return id == EVENT_SIMULATION_STEP ? simulationGeneration : takeMeThereGeneration;
}

void PeloxMCPanel::pauseBeforeStep(MUWORD key)
{
    LiveChains& l = liveChains();
    ChainStep step;
    {
        std::lock_guard<std::mutex> held(l.lock);
        auto it = l.steps.find(key);
        if (it == l.steps.end())
            return;
        step = it->second;
    }
    // The pause before the step: between two route points, before each wait for the receiver, between two looks
    // for the route.
    int pause = 0;
    if (step.id == EVENT_SIMULATION_STEP && step.index > 0)
        pause = SIMULATION_PAUSE_MS;
    else if (step.id == EVENT_TAKE_ME_THERE_GPS || (step.id == EVENT_TAKE_ME_THERE_ROUTE && step.tries > 0))
        pause = TAKE_ME_THERE_TRY_MS;
    std::atomic<int>& generation = chainGeneration(step.id);
    // Timed on the platform clock, which tests drive; a new run of the chain or a panel that goes ends it at once.
    constexpr int SLICE_MS = 10;
    Stopwatch waited;
    while (waited.elapsed() < pause && generation.load() == step.generation && !closing)
        plat::sleepMillis(SLICE_MS);
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (generation.load() == step.generation && !closing && toolkit &&
        toolkit->invokeLater(nullptr, &PeloxMCPanel::runChainStep, static_cast<MWORD>(key)))
        return;
    std::lock_guard<std::mutex> held(l.lock);
    l.steps.erase(key);
}

void PeloxMCPanel::runChainStep(MWORD key)
{
    LiveChains& l = liveChains();
    ChainStep step;
    PeloxMCPanel* panel = nullptr;
    {
        std::lock_guard<std::mutex> held(l.lock);
        auto it = l.steps.find(static_cast<MUWORD>(key));
        if (it == l.steps.end())
            return;
        step = it->second;
        l.steps.erase(it);
        auto found = l.panels.find(step.panel);
        if (found == l.panels.end())
            return;
        panel = found->second;
    }
    // Panels go on the UI thread, where this runs: the panel found is there for the whole step.
    if (panel->chainGeneration(step.id).load() != step.generation || panel->closing)
        return;
    switch (step.id) {
    case EVENT_SIMULATION_STEP:
        panel->simulationEvent(step.index, step.generation);
        break;
    case EVENT_TAKE_ME_THERE_GPS:
        panel->takeMeThereAwaitGps(step.index, step.tries, step.generation);
        break;
    case EVENT_TAKE_ME_THERE_REQUEST:
        panel->takeMeThereRequestRoute(step.generation);
        break;
    default:
        panel->takeMeThereAwaitRoute(step.tries, step.generation);
        break;
    }
}

void PeloxMCPanel::simulationEvent(int index, int generation)
{
    if (!simulating.load())
        return;
    int count = 0;
    {
        TreeLock held(getRootPanel());
        VLKPMap* map = maplet ? maplet->map : nullptr;
        const RouteAnswer* answer = dynamic_cast<RouteAnswer*>(getServiceContext()->getRouteAnswer());
        RouteCoordinates* points = answer ? answer->getCoordinates() : nullptr;
        if (points && map) {
            points->build(map);
            count = points->count();
        }
        if (index >= 0 && index < count)
            simulateStep(map->yToWorld(points->y(index)), map->xToWorld(points->x(index)));
    }
    if (index + 1 < count) {
        // The pause before the next point is the worker's, not the message loop's.
        postChainStep(EVENT_SIMULATION_STEP, generation, index + 1, 0);
        return;
    }
    // The last point: the simulation is over, and the result area it hid for its time comes back, as when the
    // simulation is switched off.
    TreeLock held(getRootPanel());
    simulating = false;
    setMenuEntry(u"NAV_SIMULATE", false, 0);
    showResultPanel(true);
    stopGuidance(true);
}

void PeloxMCPanel::pauseOnClock(int milliseconds, bool realTimeToo)
{
    // Timed on the platform clock, which tests drive; a panel that goes ends it at once.
    constexpr int SLICE_MS = 10;
    Stopwatch waited;
    for (int slept = 0; waited.elapsed() < milliseconds && !closing && (!realTimeToo || slept < milliseconds);
         slept += SLICE_MS)
        plat::sleepMillis(SLICE_MS);
}

void PeloxMCPanel::resetTakeMeThere()
{
    TreeLock held(getRootPanel());
    for (const MCHAR* key : {u"TAKE_ME_THERE", u"GPS_TRACK_ME"})
        setMenuEntry(key, false, 0);
    setMenuEntry(u"MYLOC_GPS", false, 0);
    setMenuEntry(u"MYLOC_RIL", false, -1);
    if (MWTComponent* button = gpsButton())
        button->setDisabled(false);
}

void PeloxMCPanel::takeMeThereAwaitGps(int phase, int tries, int generation)
{
    if (takeMeThereCancelled.load()) {
        resetTakeMeThere();
        return;
    }
    TreeLock held(getRootPanel());
    const bool open = gpsHandler && gpsHandler->isDeviceOpen();
    if (phase == GPS_START) {
        clearRouteAndResults();
        setRouteDestFromMap();
        int x = 0, y = 0;
        if (!getMarkerPosition(x, y)) {
            MapTransform* view = getMapView();
            x = view ? view->centerX : 0;
            y = view ? view->centerY : 0;
            delete view;
        }
        takeMeThereX = x;
        takeMeThereY = y;
        // The receiver switched on first; the next run, a pause later, waits for it.
        if (!open && !entryTicked(u"TAKE_ME_THERE", false)) {
            setMenuEntry(u"TAKE_ME_THERE", false, 1);
            toggleGpsTracking();
            postChainStep(EVENT_TAKE_ME_THERE_GPS, generation, GPS_START, 0);
            return;
        }
        phase = GPS_DEVICE;
        tries = 0;
    }
    if (phase == GPS_DEVICE) {
        if (!open) {
            if (++tries > TAKE_ME_THERE_GPS_TRIES)
                takeMeThereFailed(u"NOGPS", false);
            else
                postChainStep(EVENT_TAKE_ME_THERE_GPS, generation, GPS_DEVICE, tries);
            return;
        }
        phase = GPS_POSITION;
        tries = 0;
    }
    // A receiver that closes while its position is awaited ends the wait without a position.
    const NamedPosition position = open ? gpsHandler->getLastPosition() : NamedPosition();
    if (open && position.longitude == 0.0 && position.latitude == 0.0) {
        if (++tries > TAKE_ME_THERE_POSITION_TRIES)
            takeMeThereFailed(u"NOGPSPOS", true);
        else
            postChainStep(EVENT_TAKE_ME_THERE_GPS, generation, GPS_POSITION, tries);
        return;
    }
    postChainStep(EVENT_TAKE_ME_THERE_REQUEST, generation, 0, 0);
}

void PeloxMCPanel::takeMeThereFailed(const MCHAR* message, bool receiverOff)
{
    TreeLock held(getRootPanel());
    UIMessage::open(this, String(message));
    resetTakeMeThere();
    if (receiverOff)
        disconnectGps();
}

void PeloxMCPanel::takeMeThereRequestRoute(int generation)
{
    if (takeMeThereCancelled.load()) {
        resetTakeMeThere();
        return;
    }
    TreeLock held(getRootPanel());
    clearRouteAndResults();
    VLKPMap* map = maplet ? maplet->map : nullptr;
    if (map) {
        // The route plan's positions are in degrees.
        auto* destination = new NamedPosition(map->xToWorld(takeMeThereX) / 60, map->yToWorld(takeMeThereY) / 60);
        getRouteParams(false)->setDestPosition(destination);
    }
    if (gpsHandler) {
        const NamedPosition position = gpsHandler->getLastPosition();
        RoutePointsFromMap::routeTakeMeThere(this, &position);
    }
    refreshCommandState();
    computeRoute();
    postChainStep(EVENT_TAKE_ME_THERE_ROUTE, generation, 0, 0);
}

void PeloxMCPanel::takeMeThereAwaitRoute(int tries, int generation)
{
    if (takeMeThereCancelled.load()) {
        resetTakeMeThere();
        return;
    }
    TreeLock held(getRootPanel());
    if (routeManeuverCount() < 2) {
        if (++tries > TAKE_ME_THERE_ROUTE_TRIES)
            takeMeThereFailed(u"NOROUTE", false);
        else
            postChainStep(EVENT_TAKE_ME_THERE_ROUTE, generation, 0, tries);
        return;
    }
    // The guided view (750 m across, tilted) wins over the flat one the 2-D switch sets.
    setView3D(false);
    startGuidance(false);
    setMenuEntry(u"TAKE_ME_THERE", false, 0);
    setMenuEntry(u"GPS_TRACK_ME", false, 1);
    setMenuEntry(u"MYLOC_GPS", true, 0);
    setMenuEntry(u"MYLOC_RIL", true, -1);
    if (MWTComponent* button = gpsButton())
        button->setDisabled(true);
}

void PeloxMCPanel::closeDismissedMenu()
{
    if (!menu || !menu->isVisible())
        return;
    showMenu(false, nullptr);
    if (!getTopDlg())
        requestFocus();
    repaint();
}

void PeloxMCPanel::runCommand(const String& key)
{
    String text, from, to;
    if (runPositionCommand(key)) {
        // Done.
    } else if (key.equals(u"GC_SEARCH_ADDRESS")) {
        openAddressSearch(false, -1);
    } else if (key.equals(u"GC_SEARCH_ADDRESS_QUALIFIED")) {
        openAddressSearch(false, 0);
    } else if (key.equals(u"GC_SEARCH_ADDRESS_QUALIFIED2")) {
        openAddressSearch(false, 1);
    } else if (key.equals(u"GC_SHOW_RESULTS")) {
        openAddressSearch(true, -1);
    } else if (key.equals(u"GC_SEARCH_CLEAR")) {
        clearAddressResults(getCommand(COMMAND_GEOCODING));
    } else if (key.equals(u"RT_START_ADDRESS") || key.equals(u"RT_DEST_ADDRESS")) {
        pendingRoutePoint = key.equals(u"RT_START_ADDRESS") ? PENDING_START : PENDING_DESTINATION;
        openAddressSearch(false, -1);
    } else if (key.equals(u"RT_START_ADDRESS_QUALIFIED2") || key.equals(u"RT_DEST_ADDRESS_QUALIFIED2")) {
        pendingRoutePoint = key.equals(u"RT_START_ADDRESS_QUALIFIED2") ? PENDING_START : PENDING_DESTINATION;
        openAddressSearch(false, 1);
    } else if (key.equals(u"BM_SHOW_BOOKMARKS")) {
        showMyLocations(true);
    } else if (key.equals(u"RT_START_SHOW_BOOKMARKS") || key.equals(u"RT_DEST_SHOW_BOOKMARKS")) {
        pendingRoutePoint = key.equals(u"RT_START_SHOW_BOOKMARKS") ? PENDING_START : PENDING_DESTINATION;
        showMyLocations(true);
    } else if (key.equals(u"BM_STORE_LOCATION")) {
        // The command asks for the name and deletes itself once answered.
        storeLocation();
    } else if (key.equals(u"BM_REMOVE_LOCATION")) {
        removeSelectedBookmark();
    } else if (key.equals(u"MYPELOX_IMPORT")) {
        // The import deletes itself once the user has its outcome; the panel ends it when it goes first.
        (new UIMyPelox(this, this))->start(true);
    } else if (key.equals(u"RT_SET_START")) {
        setRouteStartFromMap();
    } else if (key.equals(u"RT_SET_DEST")) {
        setRouteDestFromMap();
    } else if (key.equals(u"RT_SET_VIA")) {
        addRouteViaFromMap();
    } else if (key.equals(u"RT_START_ROUTING")) {
        computeRoute();
    } else if (key.equals(u"SHOW_M3D")) {
        setView3D(!isView3D());
    } else if (key.equals(u"DATACOUNTER_TOGGLE")) {
        toggleDataCounter();
    } else if (key.equals(u"POI_SEARCH_CORRIDOR")) {
        // Kind 0 is the route's own panel: the route's request is readied, and no search of places starts.
        openPanelByKind(0);
    } else if (key.equals(u"POI_SEARCH_NEIGHBORHOOD") || key.equals(u"RT_START_SEARCH_POINT")) {
        openPanelByKind(PSInputPanel::KIND_NEIGHBOURHOOD);
    } else if (key.equals(u"POI_SEARCH_CITY")) {
        openPanelByKind(PSInputPanel::KIND_CITY);
    } else if (key.equals(u"POI_SEARCH_BOOKMARK")) {
        openPanelByKind(PSInputPanel::KIND_BOOKMARK);
    } else if (key.equals(u"POI_SEARCH_MAP")) {
        openPanelByKind(PSInputPanel::KIND_MAP_WINDOW);
    } else if (key.equals(u"APP_POIS")) {
        openPoiGroups();
    } else if (key.equals(u"APP_HELP")) {
        showHelpDlg();
    } else if (key.equals(u"APP_ABOUT")) {
        const String* logo = parameter(u"logo");
        showAbout(logo ? *logo : String());
    } else if (key.equals(u"APP_SETTING")) {
        showSettingsDlg();
    } else if (key.equals(u"APP_EXIT")) {
        // The question's positive answer shuts the client down; a skin without it logs that and nothing happens.
        UIShutdownConfirm::open(this, nullptr);
    } else if (key.equals(u"RT_SHOW_DESCRIPTION")) {
        showRouteResults();
    } else if (key.equals(u"RT_CLEAR_ROUTE")) {
        clearRouteAndResults();
    } else if (key.equals(u"RT_SMS_SEND_OTHER")) {
        if (routeText(text, from, to))
            openSendSmsDlg(text, from, to);
    } else if (key.equals(u"RT_EMAIL_SEND_OTHER")) {
        if (routeText(text, from, to))
            openSendEmailDlg(text, from, to);
    } else if (key.equals(u"RT_SMS_SEND_CONTACT")) {
        sendRouteSmsToContact();
    } else if (key.equals(u"RT_EMAIL_SEND_CONTACT")) {
        sendRouteEmailToContact();
    } else if (key.equals(u"APP_CONNECT")) {
        setOffline(false);
        connect();
    } else if (key.equals(u"APP_DISCONNECT")) {
        setOffline(true);
        closeSession();
        refreshCommandState();
    } else if (key.equals(u"TL_ONLY")) {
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
    } else if (isFlightCommand(key)) {
        if (M3DRouteControl* control = routeControl())
            runFlightCommand(key, control);
    }
    updateToolbarState();
}

bool PeloxMCPanel::runPositionCommand(const String& key)
{
    if (key.equals(u"GPS_CONNECT")) {
        toggleGpsTracking();
    } else if (key.equals(u"GPS_DISCONNECT")) {
        disconnectGps();
    } else if (key.equals(u"GPS_TRACK_ME")) {
        switchTrackMe();
    } else if (key.equals(u"MYLOC_GPS")) {
        switchMyLocationByGps();
    } else if (key.equals(u"TAKE_ME_THERE")) {
        switchTakeMeThere();
    } else if (key.equals(u"MYLOC_RIL")) {
        disconnectGps();
        MWTComponent* button = gpsButton();
        PeloxMCToolbar::select(button, false);
        setMenuEntry(u"MYLOC_GPS", button && button->isDisabled(), 0);
        PhoneServices().startCellTowerLocation(this, true);
        if (gpsHandler)
            gpsHandler->removePositionImage();
        if (maplet && maplet->canvas)
            maplet->canvas->repaint(nullptr);
    } else if (key.equals(u"NAV_START")) {
        if (navigating.load())
            stopNavigation();
        else
            startNavigation();
    } else if (key.equals(u"NAV_SIMULATE")) {
        switchSimulation();
    } else if (key.equals(u"RT_SET_START_NAV")) {
        setRouteStartFromMap();
    } else if (key.equals(u"RT_SET_DEST_NAV")) {
        setRouteDestFromMap();
    } else if (key.equals(u"RT_START_ROUTING_NAV")) {
        computeRoute();
        const bool open = gpsHandler && gpsHandler->isDeviceOpen();
        setMenuEntry(u"NAV_START", !open, -1);
        setMenuEntry(u"NAV_SIMULATE", !open, -1);
    } else if (key.equals(u"POI_SEARCH_ME")) {
        proximitySearchWaiting = true;
        showPositionChoice();
    } else {
        return false;
    }
    return true;
}

void PeloxMCPanel::switchTrackMe()
{
    MWTComponent* button = gpsButton();
    if (!entryTicked(u"GPS_TRACK_ME", false)) {
        startGuidance(false);
        setMenuEntry(u"GPS_TRACK_ME", false, 1);
        setMenuEntry(u"TAKE_ME_THERE", false, 0);
        toggleGpsTracking();
        if (gpsHandler)
            gpsHandler->setFollow(true);
        setMenuEntry(u"MYLOC_GPS", true, 0);
        setMenuEntry(u"MYLOC_RIL", true, -1);
        if (button)
            button->setDisabled(true);
        return;
    }
    stopGuidance(false);
    setMenuEntry(u"GPS_TRACK_ME", false, 0);
    setMenuEntry(u"TAKE_ME_THERE", false, 0);
    if (gpsHandler)
        gpsHandler->setFollow(false);
    disconnectGps();
    setMenuEntry(u"MYLOC_GPS", false, -1);
    setMenuEntry(u"MYLOC_RIL", false, -1);
    if (button)
        button->setDisabled(false);
}

void PeloxMCPanel::switchTakeMeThere()
{
    stopGuidance(false);
    MWTComponent* button = gpsButton();
    if (!entryTicked(u"TAKE_ME_THERE", false)) {
        takeMeThereCancelled = false;
        setMenuEntry(u"MYLOC_GPS", true, 0);
        setMenuEntry(u"MYLOC_RIL", true, -1);
        if (button)
            button->setDisabled(true);
        postChainStep(EVENT_TAKE_ME_THERE_GPS, ++takeMeThereGeneration, GPS_START, 0);
        return;
    }
    // The run on the worker sees the cancel within a try.
    takeMeThereCancelled = true;
    pauseOnClock(TAKE_ME_THERE_CANCEL_MS, true);
    setMenuEntry(u"GPS_TRACK_ME", false, 0);
    setMenuEntry(u"TAKE_ME_THERE", false, 0);
    if (gpsHandler)
        gpsHandler->setFollow(false);
    disconnectGps();
    setMenuEntry(u"MYLOC_GPS", false, -1);
    setMenuEntry(u"MYLOC_RIL", false, -1);
    if (button)
        button->setDisabled(false);
}

void PeloxMCPanel::switchMyLocationByGps()
{
    if (!gpsHandler)
        return;
    MWTComponent* button = gpsButton();
    if (!button || !(button->flags & MWTComponent::SELECTED)) {
        toggleGpsTracking();
        PeloxMCToolbar::select(button, true);
        setMenuEntry(u"MYLOC_GPS", button && button->isDisabled(), 1);
        if (maplet && maplet->canvas)
            maplet->canvas->repaint(nullptr);
        std::lock_guard<std::mutex> held(circleLock);
        positionCircleShown = false;
        return;
    }
    disconnectGps();
    PeloxMCToolbar::select(button, false);
    setMenuEntry(u"MYLOC_GPS", button->isDisabled(), 0);
}

void PeloxMCPanel::switchSimulation()
{
    navigating = false;
    const bool on = !entryTicked(u"NAV_SIMULATE", false);
    // A chain of an earlier run stops at its next step, also when the simulation is switched on again meanwhile.
    const int generation = ++simulationGeneration;
    simulating = on;
    setMenuEntry(u"NAV_START", false, 0);
    setMenuEntry(u"NAV_SIMULATE", false, on ? 1 : 0);
    if (gpsHandler)
        gpsHandler->setFollow(true);
    const bool follows = gpsHandler && gpsHandler->isFollow();
    setMenuEntry(u"GPS_TRACK_POSITION", false, follows ? 1 : 0);
    for (const MCHAR* key : {u"RT_SET_DEST_NAV", u"RT_SET_START_NAV", u"RT_START_ROUTING_NAV"})
        setMenuEntry(key, !on, -1);
    // The simulated drive has the whole map, as navigation has: the result area goes for its time.
    showResultPanel(!on);
    if (!on) {
        stopGuidance(true);
        return;
    }
    startGuidance(true);
    setMenuEntry(u"GPS_TRACK_POSITION", false, follows ? 1 : 0);
    if (gpsHandler)
        gpsHandler->setFollow(false);
    postChainStep(EVENT_SIMULATION_STEP, generation, 0, 0);
}

String PeloxMCPanel::getInstallationId()
{
    PeloxMCApplication* application = dynamic_cast<PeloxMCApplication*>(app);
    return application ? application->installationId : String();
}

String PeloxMCPanel::getDeviceSerial()
{
    String serial, subscriber;
    return GetMachineInfo(serial, subscriber) ? serial : String();
}

bool PeloxMCPanel::hasConnectedClient()
{
    PeloxClient* current = getClient();
    return current && current->isConnected();
}

void PeloxMCPanel::sendAccountRequest(const String& deviceId, Request* request)
{
    // The device id identifies the user: it is sent, never logged.
    PeloxMCApplication* application = dynamic_cast<PeloxMCApplication*>(app);
    AccountQuery query;
    query.appId = u"MOBILE_CLIENT";
    query.userId = deviceId;
    String language = application ? application->getLanguage() : String();
    language.toLowerCase();
    query.language = language + u"-" + language;
    String host = application ? application->host : String();
    if (const String* accountHost = parameter(u"accounthost"))
        host = *accountHost;
    String address;
    UIMyPelox::buildUrl(address, host + u"/", query);
    UIHTTPRequest* exchange = new UIHTTPRequest(this, request, String(u"MYPELOX_WAITING"));
    const int exchangeMs = app ? app->getIntParameter(String(UIHTTPRequest::EXCHANGE_TIMEOUT_SETTING),
                                                      UIHTTPRequest::DEFAULT_EXCHANGE_TIMEOUT)
                               : UIHTTPRequest::DEFAULT_EXCHANGE_TIMEOUT;
    exchange->setTimeouts(UIHTTPRequest::DEFAULT_CONNECT_TIMEOUT, UIHTTPRequest::DEFAULT_READ_TIMEOUT, exchangeMs);
    if (HttpURLConnection* connection = exchange->create(address))
        connection->setRequestMethod(String(u"GET"));
    exchange->start();
}

String PeloxMCPanel::getSkinText(const String& key)
{
    const String* text = getSkinString(key);
    return text ? *text : String();
}

void PeloxMCPanel::removeSelectedBookmark()
{
    MWTComponent* found = resultPanel ? resultPanel->findChild(String(u"BMLIST")) : nullptr;
    auto* list = dynamic_cast<MPenBookMarkDlg*>(found);
    if (list && list->isVisible())
        list->deleteSelected();
}

MPenBookMarkDlg* PeloxMCPanel::bookmarkToDelete()
{
    if (!resultPanel || !resultListKind.equals(u"BMLIST"))
        return nullptr;
    auto* list = dynamic_cast<MPenBookMarkDlg*>(resultPanel->findChild(String(u"BMLIST")));
    MWTComponent* focus = skinRP ? skinRP->focusOwner : nullptr;
    if (!list || !list->isVisible() || !focus || !(focus == list || list->isAncestorOf(focus)))
        return nullptr;
    return list->getTable() && list->getTable()->getSelected() >= 0 ? list : nullptr;
}

MWTComponent* PeloxMCPanel::showBookmarks(UICommand* owner)
{
    resultListKind = u"BMLIST";
    MWTComponent* shown = MPenPanel::showBookmarks(owner);
    refreshCommandState();
    return shown;
}

void PeloxMCPanel::toggleDataCounter()
{
    TrafficVolumeItem* counter = getTrafficVolumeItem();
    if (!counter)
        return;
    const bool on = !counter->isEnabled();
    counter->setActivated(on);
    if (app)
        app->config.setDataCounterActivated(on ? 1 : 0);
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

void PeloxMCPanel::runFlightCommand(const String& key, M3DRouteControl* control)
{
    if (key.equals(u"RT_START_FLIGHT")) {
        startFlight(control);
    } else if (key.equals(u"RT_TOGGLESHOW_M3DROUTE")) {
        control->setVisible(!control->isVisible());
    } else if (key.equals(u"RT_LOAD_MY_ROUTE")) {
        control->setVisible(true);
    } else if (key.equals(u"RT_SUSPEND_FLIGHT") || key.equals(u"RT_RESUME_FLIGHT")) {
        control->setPaused(key.equals(u"RT_SUSPEND_FLIGHT"));
    } else if (key.equals(u"RT_STOP_FLIGHT")) {
        control->stop(true);
        control->showWholeRoute();
    }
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
    if (key.equals(u"GCRESULTLIST")) {
        const ResultList* places = getServiceContext()->getResultList();
        return places && places->count() > 0;
    }
    if (key.equals(u"BTN_DEL"))
        return bookmarkToDelete() != nullptr;
    if (key.equals(u"BACK") || key.equals(u"FORWARD"))
        return maplet && maplet->canStepHistory(key.equals(u"BACK") ? -1 : 1);
    if (key.equals(u"RESULTLIST"))
        return true;
    if (key.equals(u"GPSNAV"))
        return canNavigate();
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
    PeloxMCToolbar::select(tools->getButton(MPenToolBar::MYLOC), resultPanel && resultPanel->isVisible());
    if (auto* own = dynamic_cast<PeloxMCToolbar*>(tools))
        own->updateButtons();
    // The navigation toolbar, once made: its buttons the same way, navigation only when it can run.
    MWTComponent* second = findCreatedChild(String(u"TBAR2"), false);
    if (!second)
        return;
    if (auto* own = dynamic_cast<PeloxMCToolbar*>(second))
        own->updateButtons();
    if (MWTComponent* navigation = second->findChild(String(u"GPSNAV"))) {
        navigation->setDisabled(!canNavigate());
        navigation->repaint();
    }
}

void PeloxMCPanel::refreshMenu(Menu* m)
{
    if (TilesComponent* t = tiles()) {
        MapTransform* view = maplet && maplet->canvas ? maplet->canvas->getMapView() : nullptr;
        MapView* turned = dynamic_cast<MapView*>(view);
        const bool tilted = turned && turned->getRotationX() != 0.0;
        delete view;
        if (tilted) {
            t->setTilingMode(TILING_OFF);
            // Without tiles the map's own layers are all there is: a painter left at tiles only would show nothing.
            MMCMultiPainter* painter = dynamic_cast<MMCMultiPainter*>(maplet->painter);
            if (painter && painter->isTilesOnly()) {
                painter->setTilesOnly(false);
                maplet->canvas->repaint(nullptr);
            }
        }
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

void PeloxMCPanel::setMenu(int kind, MWTComponent* arg)
{
    static_assert(std::size(ON_OFF_ENTRIES) == ON_OFF_COUNT, "a tick per entry");
    Menu* m = dynamic_cast<Menu*>(getMenu());
    const int before = getMenuKind();
    if (m && before == MENU_MAIN && kind != MENU_MAIN)
        for (size_t i = 0; i < ON_OFF_COUNT; ++i) {
            const LIButton* item = dynamic_cast<LIButton*>(m->findItem(String::borrow(ON_OFF_ENTRIES[i])));
            onOffTicks[i] = item && item->image && item->image->isVisible();
        }
    MPenPanel::setMenu(kind, arg);
    if (!m || kind != MENU_MAIN || before == MENU_MAIN)
        return;
    for (size_t i = 0; i < ON_OFF_COUNT; ++i) {
        LIButton* item = dynamic_cast<LIButton*>(m->findItem(String::borrow(ON_OFF_ENTRIES[i])));
        if (item && item->image)
            item->image->setVisible(onOffTicks[i]);
    }
}

void PeloxMCPanel::showMenu(bool show, MWTComponent* arg)
{
    MPenPanel::showMenu(show, arg);
    if (show && menu && getMenuKind() == MENU_MAIN)
        refreshMenu(static_cast<Menu*>(menu));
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
    if (!ok)
        return;
    setMapCacheLimits();
    if (dmapManager)
        dmapManager->refresh(getClient());
    // The dynamic map's command that found no session has nothing to wait for: a new one asks this session.
    if (dmepWaitsForSession) {
        UIRequestCommand::deleteLive(dmepKey);
        dmepKey = (new UIDMEP(this))->getKey();
    }
    // The groups the user hid last time are switched off on the new session.
    TreeLock held(getRootPanel());
    auto* groups = dynamic_cast<MPenPoiGroupDlg*>(takeDialog(String(u"POIGROUPDLG")));
    PoiGroupList* list = groups ? groups->getGroups() : nullptr;
    if (list && app) {
        groups->dmapManager = dmapManager;
        list->loadSelection(app->config);
        groups->applySelection();
    }
    startFirstLocation();
}

void PeloxMCPanel::setMapCacheLimits()
{
    MapPainterBase* entry = maplet && maplet->canvas ? maplet->canvas->getMapEntry(0) : nullptr;
    MapDataController* controller = entry ? dynamic_cast<MapDataController*>(entry->controller) : nullptr;
    // The limits are the cache's: the data limiter at the chain's head holds none.
    if (DataLimiter* limiter = dynamic_cast<DataLimiter*>(controller))
        controller = limiter->wrappedController();
    if (!controller)
        return;
    auto bytes = [](int64_t value) { return String(std::to_string(value).c_str()); };
    controller->setHighMark(MAP_MEMORY_HIGH);
    controller->setLowMark(MAP_MEMORY_LOW);
    controller->setMemoryLimit(MAP_MEMORY_FREE);
    Log::getLog()->log(String(u"#mapMem High/Low: ") + bytes(controller->getHighMark()) + u"/" +
                           bytes(controller->getLowMark()),
                       LOG_ERROR);
    PMapDataController* stored = dynamic_cast<PMapDataController*>(controller);
    if (!stored)
        return;
    stored->setDiskHigh(MAP_DISK_HIGH);
    stored->setDiskLow(MAP_DISK_LOW);
    stored->setCompactLimit(MAP_DISK_GARBAGE);
    // The settings' and the skin's marks, when given, replace these.
    applyMemoryLimits(stored);
    Log::getLog()->log(String(u"#mapDisk High/Low garbage: ") + bytes(stored->getDiskHigh()) + u"/" +
                           bytes(stored->getDiskLow()) + u"/" + bytes(stored->getCompactLimit()),
                       LOG_ERROR);
}

void PeloxMCPanel::startFirstLocation()
{
    if (firstLocationDone)
        return;
    // Running before done, so that a reader seeing it done and not running knows it ended.
    cellLookupRunning = true;
    firstLocationDone = true;
    locationMessage = UIMessage::open(this, String(u"LOCPOS"));
    locationPending = locationMessage != nullptr;
    PhoneServices().startCellTowerLocation(this, true);
}

void PeloxMCPanel::closeLocationMessage()
{
    UIMessage* message = locationMessage;
    locationMessage = nullptr;
    locationPending = false;
    // A box the user answered took its command with it.
    if (message && UICommand::isLive(message))
        message->handleEvent(LOCATION_BOX_CLOSE, 0, message->getBox());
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
    choosePositionSource(useGps ? 1 : 0);
}

bool PeloxMCPanel::isPositioning()
{
    GpsDevice* device = gpsHandler && gpsHandler->getCommand() ? gpsHandler->getCommand()->getDevice() : nullptr;
    return device && device->getConnectionState() != GpsDevice::IDLE;
}

void PeloxMCPanel::stopPositioning() { disconnectGps(); }

void PeloxMCPanel::choosePositionSource(int choice)
{
    if (choice == 0) {
        // The receiver off; the cell tower answers on the radio thread.
        disconnectGps();
        if (gpsHandler)
            gpsHandler->removePositionImage();
        releaseGpsButton();
        PhoneServices().startCellTowerLocation(this, true);
        if (toolbar)
            toolbar->repaint();
        if (maplet && maplet->canvas)
            maplet->canvas->repaint(nullptr);
        return;
    }
    if (!gpsHandler) {
        Log::getLog()->log(String(u"No GPS receiver on this device: no position"), LOG_ERROR);
        return;
    }
    // A second choice of the receiver switches it off again.
    if (gpsHandler->isDeviceOpen()) {
        disconnectGps();
        releaseGpsButton();
    } else {
        toggleGpsTracking();
        MWTComponent* button = gpsButton();
        PeloxMCToolbar::select(button, true);
        setMenuEntry(u"MYLOC_GPS", button && button->isDisabled(), 1);
    }
    if (maplet && maplet->canvas)
        maplet->canvas->repaint(nullptr);
}

void PeloxMCPanel::cellPositionFound(double latitude, double longitude)
{
    // The first location's box stays a while with the position, on the radio thread.
    if (locationPending.load())
        pauseOnClock(LOCATION_BOX_MS, true);
    {
        std::lock_guard<std::mutex> held(cellLock);
        cellLatitude = latitude;
        cellLongitude = longitude;
    }
    postUIEvent(EVENT_CELL_POSITION, this, 0, 0, false, nullptr, nullptr);
}

void PeloxMCPanel::showCellPosition(double latitude, double longitude)
{
    if (latitude == 0.0 || longitude == 0.0) {
        UIMessage::open(this, String(u"NOCELLTOWER"));
        return;
    }
    VLKPMap* map = maplet ? maplet->map : nullptr;
    MapTransform* view = maplet && maplet->canvas ? maplet->canvas->getMapView() : nullptr;
    if (!map || !view) {
        delete view;
        return;
    }
    const int centreX = map->worldToX(longitude);
    const int centreY = map->worldToY(latitude);
    // The rim where the circle reaches its radius, or as far as the steps go.
    double edge = longitude;
    for (int i = 0; i < CELL_CIRCLE_STEPS; ++i) {
        edge += CELL_CIRCLE_STEP;
        if (PhoneServices::distanceMeters(latitude, longitude, latitude, edge) >= CELL_CIRCLE_METRES)
            break;
    }
    const int edgeX = map->worldToX(edge);
    // A search nearby that waited for the position starts instead of the circle.
    const bool searching = proximitySearchWaiting.exchange(false);
    if (searching)
        openPanelByKind(PSInputPanel::KIND_NEIGHBOURHOOD);
    cellLookupRunning = false;
    {
        std::lock_guard<std::mutex> held(circleLock);
        positionCircleShown = !searching;
        circleCentreX = centreX;
        circleCentreY = centreY;
        circleEdgeX = edgeX;
    }
    // The metres are measured where the view will be; zooming keeps the map in view and may move the centre.
    view->setCenter(centreX, centreY);
    view->zoomToDistance(CELL_VIEW_METRES);
    view->setCenter(centreX, centreY);
    setMapView(view);
}

void PeloxMCPanel::paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics)
{
    MPenPanel::paint(object, level, view, graphics);
    paintPositionCircle(view, graphics);
    paintGestureFeedback(graphics);
    paintTurnText(graphics);
}

void PeloxMCPanel::paintTurnText(Graphics* graphics)
{
    String text;
    const Font* font = nullptr;
    {
        std::lock_guard<std::mutex> held(turnLock);
        if (!turnShown || !turnControl)
            return;
        text = turnLine;
        font = turnFont;
    }
    if (!graphics)
        return;
    // The canvas's later painters find the font they left.
    const Font previous = graphics->getFont();
    if (font)
        graphics->setFont(*font);
    graphics->setStroke(1, nullptr, 1);
    // The outline a pixel around every stroke keeps the light text readable over light and dark map alike.
    graphics->setColor(TURN_OUTLINE_COLOUR);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                graphics->drawString(text, TURN_TEXT_X + dx, TURN_TEXT_Y + dy);
    graphics->setColor(TURN_TEXT_COLOUR);
    graphics->drawString(text, TURN_TEXT_X, TURN_TEXT_Y);
    graphics->setFont(previous);
}

void PeloxMCPanel::paintPositionCircle(MapTransform* view, Graphics* graphics)
{
    bool shown = false;
    int centreX = 0, centreY = 0, edgeX = 0;
    {
        std::lock_guard<std::mutex> held(circleLock);
        shown = positionCircleShown;
        centreX = circleCentreX;
        centreY = circleCentreY;
        edgeX = circleEdgeX;
    }
    if (!shown || !view || !graphics)
        return;
    int cx = 0, cy = 0, ex = 0, ey = 0;
    view->mapToScreen(centreX, centreY, 0, cx, cy);
    view->mapToScreen(edgeX, centreY, 0, ex, ey);
    const PeloxMobileClient* client = dynamic_cast<PeloxMobileClient*>(app);
    const int pen = client && client->screenResolution > HIGH_RESOLUTION ? 6 : 3;
    // The view's screen points wrap at the int range as the device's did: their difference in the same arithmetic is
    // the rim's distance also when the rim lies past an end of the range.
    const int distance = Math::clampToInt(std::abs(static_cast<int64_t>(ViewMath::wrapSub(ex, cx))));
    const int radius = std::max(distance, pen);
    // One point a degree, the first again at the end to close the ring; a ring around a centre near an end of the
    // int range stops there, far off the screen.
    int xs[361], ys[361];
    for (int i = 0; i <= 360; ++i) {
        const double a = (i % 360) * M_PI / 180.0;
        xs[i] = Math::clampToInt(static_cast<int64_t>(cx) + static_cast<int>(radius * std::cos(a)));
        ys[i] = Math::clampToInt(static_cast<int64_t>(cy) + static_cast<int>(radius * std::sin(a)));
    }
    graphics->setColor(Color(255, 125, 0, 255));
    graphics->setStroke(pen, nullptr, 1);
    graphics->drawPolyline(xs, ys, 361);
    graphics->setStroke(1, nullptr, 1);
}

void PeloxMCPanel::leaveThreads()
{
    MPenPanel::leaveThreads();
    CellTowerLocator::instance().forget(this);
    UIRequestCommand::deleteLive(dmepKey);
}

void PeloxMCPanel::cellPositionUnavailable()
{
    postUIEvent(EVENT_CELL_POSITION, this, CELL_UNAVAILABLE, 0, false, nullptr, nullptr);
}

void PeloxMCPanel::placeCall(const String& number) { CEPlatform::makePhoneCall(number); }

void PeloxMCPanel::getConnectSettings(ConnectSettings& out)
{
    PeloxMCApplication* application = dynamic_cast<PeloxMCApplication*>(app);
    if (!application)
        return;
    out.host = application->host;
    out.port = application->port;
    out.mid = application->mid;
    out.appId = application->appid;
    // The session always asks for the plain connection: a named map vendor is no kind of connection.
    out.vendorFlag = false;
    out.sessionId = application->sessionId;
    out.deviceId = application->installationId;
    out.language = application->getLanguage();
    out.mapName = application->mapName;
    // The map-service client authenticates under the web-services address.
    out.agentUrl = webServices;
    // Every connection asks first whether this version may still be used.
    out.updateCheck = getUpdateCheck();
    out.version[0] = application->version.major;
    out.version[1] = application->version.minor;
    out.version[2] = application->version.bugfix;
    out.version[3] = application->version.build;
}

void PeloxMCPanel::updateToolbarState(int, int) { updateToolbarState(); }

void PeloxMCPanel::showGeocodingResults(int show, int row)
{
    TreeLock held(getRootPanel());
    if (!show) {
        const String id(u"GC2RESULT");
        MWTComponent* open = resultPanel ? resultPanel->findChild(id) : findChild(id);
        if (open && open->isVisible())
            closeDlg(open, true);
        return;
    }
    MWTComponent* dlg = showAddressResults(getCommand(COMMAND_GEOCODING));
    if (!dlg || !dlg->instanceof(OID_MPENGC2RESULTPANEL))
        return;
    MLocationTable* table = static_cast<MPenGC2ResultPanel*>(dlg)->getTable();
    if (row > 0 && table && row < table->getRowCount())
        table->select(row, MLocationTable::MODE_MOVED, true);
}

MWTComponent* PeloxMCPanel::showAddressResults(UICommand* owner)
{
    TreeLock held(getRootPanel());
    resultListKind = u"GCRESULTLIST";
    refreshCommandState();
    MWTComponent* dlg = createResultPanelDlg(owner, String(u"GC2RESULT"));
    if (!dlg || !dlg->instanceof(OID_MPENGC2RESULTPANEL))
        return dlg;
    auto* results = static_cast<MPenGC2ResultPanel*>(dlg);
    results->resetInput();
    results->showResults(getServiceContext()->getResultList());
    return dlg;
}

void PeloxMCPanel::clearAddressResults(UICommand* owner)
{
    resultListKind = u"GCRESULTLIST";
    refreshCommandState();
    TreeLock held(getRootPanel());
    MWTComponent* dlg = createResultPanelDlg(owner, String(u"GC2RESULT"));
    // The list is kept for the next search: its rows go with the results, or they would show again when it opens.
    if (dlg && dlg->instanceof(OID_MPENGC2RESULTPANEL))
        static_cast<MPenGC2ResultPanel*>(dlg)->clearResults();
    if (dlg)
        closeDlg(dlg, true);
    getServiceContext()->setResultList(nullptr);
    if (resultPanel && resultPanel->isVisible())
        showResultPanel(false);
}

MWTComponent* PeloxMCPanel::showProximityResults(UICommand* owner)
{
    TreeLock held(getRootPanel());
    MWTComponent* dlg = createResultPanelDlg(owner, String(u"GC2RESULT"));
    if (!dlg || !dlg->instanceof(OID_MPENGC2RESULTPANEL))
        return dlg;
    auto* results = static_cast<MPenGC2ResultPanel*>(dlg);
    results->resetInput();
    results->showResults(getServiceContext()->getResultList());
    return dlg;
}

String PeloxMCPanel::getDefaultName(int x, int y)
{
    String name;
    getObjectsAt(name, x, y, false);
    return name;
}

void PeloxMCPanel::addBookmark(MMCBookmarks* bookmark)
{
    if (!bookmark)
        return;
    userBookmarks->insertSorted(bookmark);
    saveBookmarks();
}

void PeloxMCPanel::saveBookmarks()
{
    Exception* err = nullptr;
    userBookmarks->save(String(BOOKMARK_FILE), true, err);
    if (!err)
        return;
    // The user's places are kept only until the client ends: the user is told.
    Log::getLog()->log(String(u"PeloxMCPanel: the bookmarks were not saved: ") + err->getMessage(), LOG_ERROR);
    delete err;
    TreeLock held(getRootPanel());
    UIMessage::open(this, String(BOOKMARKS_NOT_SAVED));
}

void PeloxMCPanel::applyPendingRoutePoint()
{
    if (pendingRoutePoint == PENDING_START)
        RoutePointsFromMap::setRouteStartFromMap(this);
    else if (pendingRoutePoint == PENDING_DESTINATION)
        RoutePointsFromMap::setRouteDestFromMap(this);
    if (pendingRoutePoint != PENDING_NONE)
        refreshCommandState();
    pendingRoutePoint = PENDING_NONE;
}

void PeloxMCPanel::openAddressSearch(bool show, int form)
{
    if (show) {
        showGeocodingResults(1, -1);
        return;
    }
    auto* search = dynamic_cast<UIGeomatching*>(getCommand(COMMAND_GEOCODING));
    if (!search)
        return;
    if (form == 0)
        search->openQualifiedInput(false);
    else if (form == 1)
        search->openQualifiedInput2(false);
    else
        search->openInput(false);
}

void PeloxMCPanel::clearRouteAndResults()
{
    clearRoute();
    refreshCommandState();
    showRouteResult();
    showRoute(nullptr, false);
    if (getServiceContext()->getRouteAnswer())
        getServiceContext()->setRouteAnswer(nullptr);
    showResultPanel(false);
    // As when the area is closed with its button: the toolbar and the keys come back to the map, and the route's
    // entries follow the route that is gone.
    layoutAfterDlg();
    repaint();
}

void PeloxMCPanel::showRouteResults()
{
    resultListKind = u"RTRESULTLIST";
    refreshCommandState();
    showRouteDescription();
}

void PeloxMCPanel::openSendSmsDlg(String text, String from, String to)
{
    auto* command = new UISendSMS(this);
    command->setTexts(new String(text), new String(from), new String(to));
    if (!createDlg(command, String(u"SEND_DLG")))
        delete command;
}

void PeloxMCPanel::sendRouteSmsToContact()
{
    String text, from, to;
    // The boxes of the sending belong to the main window, the root panel's.
    if (routeText(text, from, to))
        PhoneServices().sendRouteSmsToContact(skinRP ? skinRP->getWindowHandle() : 0, text, from, to);
}

void PeloxMCPanel::sendRouteEmailToContact()
{
    String text, from, to;
    if (routeText(text, from, to))
        PhoneServices().sendRouteEmailToContact(skinRP ? skinRP->getWindowHandle() : 0, text, from, to);
}

void PeloxMCPanel::openSendEmailDlg(String text, String from, String to)
{
    auto* command = new UISendEmail(this);
    command->setTexts(new String(text), new String(from), new String(to));
    if (!createDlg(command, String(u"SEND_EMAIL_DLG")))
        delete command;
}

void PeloxMCPanel::openSendEmailMapDlg(String text, String from, String to, int width, int height)
{
    auto* command = new UISendEmailMap(this);
    command->setTexts(new String(text), new String(from), new String(to), width, height);
    command->takeMapPicture(maplet ? maplet->canvas : nullptr);
    if (!createDlg(command, String(u"SEND_EMAIL_DLG")))
        delete command;
}

bool PeloxMCPanel::routeText(String& text, String& from, String& to)
{
    const RouteAnswer* answer = dynamic_cast<RouteAnswer*>(getServiceContext()->getRouteAnswer());
    const RouteSegments* segments = answer ? answer->getSegments() : nullptr;
    const int n = segments ? segments->count() : 0;
    for (int i = 0; i < n; ++i) {
        text.append(i + 1).append(u") ").append(segments->instruction(i)).append(u"\n\n");
        if (i == 0)
            from = segments->text4(i);
        to = segments->text4(i);
    }
    return text.length() > SHORTEST_ROUTE_TEXT;
}

void PeloxMCPanel::openPoiGroups()
{
    TreeLock held(getRootPanel());
    auto* command = new UIPoiGroups(this);
    MWTComponent* dlg = createDlg(command, String(u"POIGROUPDLG"));
    if (!dlg) {
        delete command;
        return;
    }
    if (auto* groups = dynamic_cast<MPenPoiGroupDlg*>(dlg)) {
        groups->dmapManager = dmapManager;
        groups->showGroups();
    }
}

bool PeloxMCPanel::startGesture()
{
    if (getTopDialog())
        return false;
    if (M3DRouteControl* control = routeControl())
        if (control->isPlaying())
            return false;
    if (MWTComponent* marker = findCreatedChild(String(u"MAPMARKER"), true))
        marker->handleSkinEvent(MARKER_REMOVE_ALL, this, 0, 0, false, nullptr, nullptr);
    Dimension screen(0, 0);
    Toolkit::getDefaultToolkit()->getScreenSize(screen);
    std::lock_guard<std::mutex> held(gestureLock);
    feedback.screenWidth = screen.width;
    feedback.screenHeight = screen.height - MENU_BAR_HEIGHT;
    return true;
}

void PeloxMCPanel::windowToCanvas(int& x, int& y)
{
    // The gestures come in the main window's pixels; the map may lie inset in it.
    x -= canvasRect.x;
    y -= canvasRect.y;
    for (MWTComponent* c = this; c && c->parent; c = c->parent) {
        x -= c->bounds.x;
        y -= c->bounds.y;
    }
}

void PeloxMCPanel::playGestureSound(const MCHAR* name)
{
    String folder;
    System::getAppDirectory(folder);
    std::u16string path(folder.c_str(), folder.length());
    path += u"Sound\\";
    path += name;
    plat::playWaveFile(path, false);
}

MapTransform* PeloxMCPanel::gestureView(int left, int top, int right, int bottom)
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (!canvas)
        return nullptr;
    // The library reports a quick stroke once the finger has lifted, when the map has taken the release for a tap
    // already: the stroke, not the tap, moves the map.
    MapTransform* view = nullptr;
    if (viewBeforeTap && tapContact == presses && tapPress.x >= left && tapPress.x <= right && tapPress.y >= top &&
        tapPress.y <= bottom)
        std::swap(view, viewBeforeTap);
    delete viewBeforeTap;
    viewBeforeTap = nullptr;
    if (!view)
        view = canvas->getMapView();
    if (view)
        canvas->repaint(nullptr);
    return view;
}

void PeloxMCPanel::centreOn(const Point& point)
{
    delete viewBeforeTap;
    viewBeforeTap = getMapView();
    tapPress = pressPixel;
    tapContact = presses;
    MapletPanel::centreOn(point);
}

void PeloxMCPanel::gestureZoomIn(int left, int right, int top, int bottom)
{
    gestureZoom(left, right, top, bottom, false);
}

void PeloxMCPanel::gestureZoomOut(int left, int right, int top, int bottom)
{
    gestureZoom(left, right, top, bottom, true);
}

void PeloxMCPanel::gestureZoom(int left, int right, int top, int bottom, bool out)
{
    // Gestures come straight from the window's messages; the root panel's thread may change the widgets meanwhile.
    TreeLock held(getRootPanel());
    if (!startGesture())
        return;
    int x1 = left, y1 = top, x2 = right, y2 = bottom;
    windowToCanvas(x1, y1);
    windowToCanvas(x2, y2);
    int screenWidth = 0;
    {
        std::lock_guard<std::mutex> held(gestureLock);
        feedback.frames = 0;
        feedback.zoomShown = true;
        feedback.zoomOut = out;
        feedback.left = x1;
        feedback.right = x2;
        feedback.top = y1;
        feedback.bottom = y2;
        screenWidth = feedback.screenWidth;
    }
    playGestureSound(out ? u"zoomout.wav" : u"zoomin.wav");
    MapTransform* view = gestureView(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (!view)
        return;
    int mapX = 0, mapY = 0;
    view->screenToMap(x1 + (x2 - x1) / 2, y1 + (y2 - y1) / 2, mapX, mapY);
    const double share = screenWidth > 0 ? (double)(right - left) / screenWidth * GESTURE_ZOOM_RANGE : 0.0;
    const double zoom = out ? view->getZoomPercent() - share : view->getZoomPercent() + (GESTURE_ZOOM_RANGE - share);
    view->setZoomPercent(std::min(100.0, std::max(0.0, zoom)));
    view->setCenter(mapX, mapY);
    setMapView(view);
}

void PeloxMCPanel::gesturePan(int direction, int x1, int y1, int x2, int y2)
{
    TreeLock held(getRootPanel());
    if (!startGesture())
        return;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> held(gestureLock);
        width = feedback.screenWidth;
        height = feedback.screenHeight;
    }
    if (x1 < PAN_MARGIN || x1 > width + PAN_MARGIN || y1 < PAN_MARGIN || y1 > height + PAN_MARGIN)
        return;
    int startX = x1, startY = y1, endX = x2, endY = y2;
    windowToCanvas(startX, startY);
    windowToCanvas(endX, endY);
    {
        std::lock_guard<std::mutex> held(gestureLock);
        feedback.arrowShown = true;
        feedback.direction = direction;
        feedback.frames = 0;
        feedback.left = startX;
        feedback.right = endX;
        feedback.top = startY;
        feedback.bottom = endY;
    }
    playGestureSound(u"move.wav");
    // The library reports a pan while the finger is still down: the widget under it must not take the contact's
    // release for a tap as well (the map would centre there and undo the pan).
    dropPressesDown(this);
    MapTransform* view = gestureView(startX, startY, startX, startY);
    if (!view)
        return;
    // The map moves by the stroke: what lay under its start comes to lie under its end.
    const MapCanvas* canvas = maplet->canvas;
    int mapX = 0, mapY = 0;
    view->screenToMap(canvas->focusX.load() - (x2 - x1), canvas->focusY.load() - (y2 - y1), mapX, mapY);
    view->setCenter(mapX, mapY);
    setMapView(view);
}

void PeloxMCPanel::paintGestureFeedback(Graphics* graphics)
{
    GestureFeedback f;
    {
        std::lock_guard<std::mutex> held(gestureLock);
        if (!feedback.arrowShown && !feedback.zoomShown)
            return;
        f = feedback;
        if (++feedback.frames >= FEEDBACK_FRAMES)
            feedback.arrowShown = feedback.zoomShown = false;
    }
    if (!graphics)
        return;
    const PeloxMobileClient* client = dynamic_cast<PeloxMobileClient*>(app);
    const bool high = client && client->screenResolution > HIGH_RESOLUTION;
    const int w = f.screenWidth, h = f.screenHeight;
    graphics->setColor(Color(100, 100, 100, 255));
    if (f.arrowShown) {
        const int d = high ? 15 : 0;
        const int cx = w / 2, cy = h / 2;
        int x0 = 0, y0 = 0, ax = 0, ay = 0, bx = 0, by = 0;
        switch (f.direction) {
        case 0:
            x0 = cx, y0 = d + 40, ax = cx - 15, ay = d + 55, bx = cx + 15, by = d + 55;
            break;
        case 1:
            x0 = cx, y0 = h - d - 30, ax = cx - 15, ay = h - d - 45, bx = cx + 15, by = h - d - 45;
            break;
        case 2:
            x0 = d + 15, y0 = cy, ax = d + 30, ay = cy + 15, bx = d + 30, by = cy - 15;
            break;
        case 3:
            x0 = w - d - 15, y0 = cy, ax = w - d - 30, ay = cy + 15, bx = w - d - 30, by = cy - 15;
            break;
        case 4:
            x0 = cx < cy ? 30 : cx - cy + 30, y0 = cx < cy ? cy - cx + 30 : 30;
            ax = x0, ay = y0 + 20, bx = x0 + 20, by = y0;
            break;
        case 5:
            x0 = cx < cy ? w - 30 : cx + cy - 30, y0 = cx < cy ? cy - cx + 30 : 30;
            ax = x0 - 20, ay = y0, bx = x0, by = y0 + 20;
            break;
        case 6:
            x0 = cx < cy ? 30 : cx - cy + 30, y0 = cx < cy ? cy + cx - 30 : h - 50;
            ax = x0, ay = y0 - 20, bx = x0 + 20, by = y0;
            break;
        default:
            x0 = cx < cy ? w - 30 : cx + cy - 30, y0 = cx < cy ? cx + cy - 30 : h - 30;
            ax = x0, ay = y0 - 20, bx = x0 - 20, by = y0;
            break;
        }
        graphics->setStroke(high ? 8 : 4, nullptr, 1);
        graphics->drawLine(x0, y0, ax, ay);
        graphics->drawLine(x0, y0, bx, by);
        graphics->drawLine(cx, cy, x0, y0);
    }
    if (f.zoomShown) {
        const int span = f.right - f.left;
        const int cx = (int)(f.left + span / 2.0), cy = (int)(f.top + (f.bottom - f.top) / 2.0);
        const int r = std::max(10, span / 2);
        const int pen = w > 0 ? std::min(10, std::max(3, 2 + (int)(10.0 * span / w))) : 3;
        int xs[361], ys[361];
        for (int i = 0; i <= 360; ++i) {
            const double a = (i % 360) * M_PI / 180.0;
            xs[i] = cx + static_cast<int>(r * std::cos(a));
            ys[i] = cy + static_cast<int>(r * std::sin(a));
        }
        graphics->setStroke(pen, nullptr, 1);
        graphics->drawPolyline(xs, ys, 361);
        const int s = std::min(15, std::max(4, r / 4));
        const int y0 = s / 2 - r + cy - 1;
        const int side = f.zoomOut ? -s : s;
        graphics->drawLine(cx, y0, cx + side, y0 + s);
        graphics->drawLine(cx + side, y0 + s, cx, y0 + 2 * s);
    }
    graphics->setStroke(1, nullptr, 1);
}
