// The command that brings the client from offline to a usable map session.
#include "peloxmc/UIPersistentConnect.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MultiPainter.h"
#include "maplet/SessionHolder.h"
#include "mapplication/MApplication.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/String.h"
#include "mutil/Request.h"
#include "mwtmaplet/MapletPanel.h"
#include "pelox/PeloxClient.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/MMCClient.h"
#include "protocol/MSession.h"

namespace {

constexpr int LOG_ERROR = 4;
// The answer of a data connection the user declined.
constexpr int CONNECTION_DECLINED = -3;
// The value of the service's open request for a map attached to the session.
constexpr int ATTACH_OPEN_TYPE = 7;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

bool is(const MCHAR* button, const MCHAR* name) { return button && String(button).equals(name); }

} // namespace

UIPersistentConnect::UIPersistentConnect(CommandPanel* owner, ConnectionCommand* connectionCommand,
                                         const ViewRect* firstView, Request* caller)
    : UIRequestCommand(owner), connMgr(connectionCommand), callerRequest(caller),
      openMode(owner ? owner->getMapOpenMode() : MapletPanel::MODE_STORED) {
    if (firstView) {
        hasView = true;
        view = *firstView;
    }
    // The caller may let go of its request before the command ends: the command keeps it alive till then.
    if (callerRequest)
        callerRequest->addRef();
    // It reports to the panel until it ends, and may wait for the data connection with no box open: the panel ends
    // it when the panel goes first.
    if (owner)
        owner->keepConnectKey(getKey());
}

UIPersistentConnect::~UIPersistentConnect() {
    withdraw();
    if (!callerRequest)
        return;
    // Ended without a connection (version error, shut-down): the caller is not left waiting.
    if (!callerRequest->isProcessed())
        callerRequest->setProcessed(0, nullptr);
    callerRequest->release();
}

void UIPersistentConnect::connect(bool online, bool ask, bool mustConnect) {
    detachRequest(true);
    askUser = ask;
    mustBeOnline = mustConnect;
    step(KIND_ENTER, online ? DECIDE : MAP_OFFLINE, 0, 0, 0);
}

void UIPersistentConnect::start() {
    detachRequest(true);
    askUser = panel->isOffline();
    Maplet* maplet = mapPanel()->maplet;
    maplet->lock.lock();
    const bool hasMap = maplet->map != nullptr;
    maplet->lock.unlock();
    step(KIND_ENTER, hasMap ? DECIDE : MAP_OFFLINE, 0, 0, 0);
}

void UIPersistentConnect::proceed() {
    panel->setOffline(false);
    const bool needsConnection = connMgr && connMgr->getConnectionState() != ConnectionCommand::STATE_CONNECTED;
    step(KIND_ENTER, needsConnection ? DATA_CONNECTION : SESSION, 0, 0, 0);
}

int UIPersistentConnect::proceedState() {
    panel->setOffline(false);
    const bool needsConnection = connMgr && connMgr->getConnectionState() != ConnectionCommand::STATE_CONNECTED;
    return enter(needsConnection ? DATA_CONNECTION : SESSION);
}

int UIPersistentConnect::process(int kind, MWORD a, MWORD b, MWORD, MWORD d) {
    switch (kind) {
    case KIND_ENTER:
        return enter(static_cast<int>(a));
    case KIND_COMPLETED:
        return completed(reinterpret_cast<Request*>(d));
    case KIND_EVENT:
        return buttonPressed(reinterpret_cast<const MCHAR*>(b), reinterpret_cast<Request*>(d));
    default:
        return 0;
    }
}

MapletPanel* UIPersistentConnect::mapPanel() { return panel->getMapPanel(); }

int UIPersistentConnect::showBox(const MCHAR* key, const String* text) {
    dialog = panel->showMsgBox(this, String(key), text);
    if (dialog)
        return 0;
    // Without the box nobody answers it: a question goes on as if answered no; a wait, which only a cancel answers,
    // goes on as it is (no pending request is passed, so the wait states ignore the no).
    return buttonPressed(u"BTN_NO", nullptr);
}

int UIPersistentConnect::enter(int newState) {
    state = newState;
    closeDialog();
    MapletPanel* maps = mapPanel();
    ConnectSettings settings;
    panel->getConnectSettings(settings);
    switch (newState) {
    case DECIDE:
    case ASK_AFTER_CANCEL:
    case ASK_AFTER_FAILURE:
        if (askUser || newState != DECIDE)
            return showBox(u"CONNECT", nullptr);
        return proceedState();
    case MUST_CONNECT:
        return showBox(u"CONN_FORCEONLINE", nullptr);
    case NO_STORED_MAP:
        return showBox(u"NO_PMAP", nullptr);
    case DATA_CONNECTION: {
        Request* r = newRequest();
        connMgr->start(r, true);
        return 0;
    }
    case SESSION: {
        SessionHolder* holder = maps->sessionHolder;
        if (holder->getSession())
            holder->close();
        showBox(u"CONNECTING", nullptr);
        Request* slot = newRequest();
        holder->open(settings.host, settings.port, settings.mid, settings.appId, settings.vendorFlag,
                     static_cast<Listener*>(maps), application ? application->getTrigger() : nullptr, slot);
        return 0;
    }
    case CLIENT: {
        showBox(u"CONN_AGENT", nullptr);
        PeloxClient* client = takeClient();
        // Working offline the client has no session and ends at once: nothing to wait for.
        const bool offline = panel->isOffline();
        Request* r = offline ? nullptr : newRequest();
        client->connect(settings.mid, settings.sessionId, settings.deviceId, settings.appId, &settings.language, r);
        if (!offline)
            return 0;
        panel->clientReady(client);
        return enter(DONE);
    }
    case INACTIVITY: {
        PeloxClient* client = panel->getClient();
        const String text = client ? client->getStatusText() : String();
        return showBox(u"INACTIVITY", &text);
    }
    case ATTACH_MAP: {
        if (!sameMap())
            return enter(VERSION_ERROR);
        SessionHolder* holder = maps->sessionHolder;
        Maplet* maplet = maps->maplet;
        holder->lock.lock();
        maplet->lock.lock();
        VLKPMap* map = maplet->map;
        maplet->lock.unlock();
        MCLIENT::MSession* protocol = holder->getClient();
        Request* slot = newRequest();
        if (protocol && map)
            protocol->openMap(settings.mapName, slot, map, settings.persistence, nullptr, ATTACH_OPEN_TYPE);
        holder->lock.unlock();
        if (!protocol || !map)
            return enter(ASK_AFTER_FAILURE);
        return 0;
    }
    case MAP_FROM_SERVER: {
        showBox(u"OPENMAP", nullptr);
        if (!sameMap())
            return enter(VERSION_ERROR);
        Request* r = newRequest();
        maps->openMap(settings.mapName, r, openMode);
        return 0;
    }
    case FIRST_VIEW:
        if (!maps->openPainter(nullptr, nullptr))
            return enter(VERSION_ERROR);
        showFirstView(true);
        if (PeloxClient* client = panel->getClient())
            client->sendUsageStatistics();
        panel->sessionOpened(true);
        return enter(DONE);
    case VERSION_ERROR:
        return showBox(u"VERSION_ERROR", nullptr);
    case MAP_OFFLINE: {
        Request* r = newRequest();
        maps->openMap(settings.mapName, r, MapletPanel::MODE_OFFLINE);
        return 0;
    }
    case OFFLINE_VIEW: {
        if (!maps->openPainter(nullptr, nullptr))
            return enter(VERSION_ERROR);
        showFirstView(false);
        return enter(DECIDE);
    }
    case DONE: {
        if (Request* caller = callerRequest) {
            callerRequest = nullptr;
            const bool connected =
                (!connMgr || connMgr->getConnectionState() == ConnectionCommand::STATE_CONNECTED) &&
                !panel->isOffline();
            caller->setProcessed(connected ? 1 : 0, nullptr);
            caller->release();
        }
        return 1;
    }
    default:
        return 0;
    }
}

int UIPersistentConnect::completed(Request* done) {
    const int status = done->status;
    switch (state) {
    case DATA_CONNECTION:
        if (status == ConnectionCommand::STATE_CONNECTED)
            return enter(SESSION);
        if (status == CONNECTION_DECLINED && !mustBeOnline)
            return enter(DONE);
        logError(String(u"UIPersistentConnect: session connect failed"));
        askUser = true;
        return enter(ASK_AFTER_FAILURE);
    case SESSION:
        if (status == 0)
            return enter(CLIENT);
        if (connMgr)
            connMgr->stateChanged(ConnectionCommand::STATE_FAILED);
        return enter(ASK_AFTER_FAILURE);
    case CLIENT: {
        PeloxClient* client = panel->getClient();
        const int clientState = client ? client->getState() : PeloxClient::STATE_NEW;
        if (clientState == PeloxClient::STATE_CONNECTED) {
            // Without a map on the device there is nothing to attach: the server's map is opened. A map left behind
            // by an open whose session ended is attached instead: it cannot be opened twice.
            Maplet* maplet = mapPanel()->maplet;
            maplet->lock.lock();
            const bool hasMap = maplet->map != nullptr;
            maplet->lock.unlock();
            return enter(hasMap ? ATTACH_MAP : MAP_FROM_SERVER);
        }
        return enter(clientState == PeloxClient::STATE_REFUSED ? INACTIVITY : ASK_AFTER_FAILURE);
    }
    case ATTACH_MAP: {
        // A refused open or a session that ended meanwhile leaves the map unattached: no connection.
        if (status != 0)
            return enter(ASK_AFTER_FAILURE);
        Maplet* maplet = mapPanel()->maplet;
        maplet->lock.lock();
        MapEventListener* painter = maplet->painter;
        maplet->lock.unlock();
        // The service may describe the map anew, with other layers than the device's copy.
        if (painter && painter->instanceof(OID_MULTIPAINTER))
            static_cast<MultiPainter*>(painter)->followLayers();
        // A map whose first open ended with its session was never shown: it is now, as a map opened afresh.
        if (!maplet->canvas || !maplet->canvas->getMapEntry(0))
            return enter(FIRST_VIEW);
        panel->sessionOpened(true);
        return enter(DONE);
    }
    case MAP_FROM_SERVER:
        return enter(status == 0 ? FIRST_VIEW : ASK_AFTER_FAILURE);
    case MAP_OFFLINE:
        return enter(status == 0 ? OFFLINE_VIEW : DECIDE);
    default:
        return 0;
    }
}

int UIPersistentConnect::buttonPressed(const MCHAR* button, Request* pending) {
    switch (state) {
    case DECIDE:
    case ASK_AFTER_CANCEL:
    case ASK_AFTER_FAILURE: {
        if (is(button, u"BTN_YES"))
            return proceedState();
        panel->setOffline(true);
        if (mustBeOnline)
            return enter(MUST_CONNECT);
        Maplet* maplet = mapPanel()->maplet;
        const bool hasMap = maplet->canvas && maplet->canvas->getMapEntry(0);
        return enter(hasMap ? CLIENT : NO_STORED_MAP);
    }
    case MUST_CONNECT:
        if (is(button, u"BTN_YES"))
            return proceedState();
        return shutDown();
    case NO_STORED_MAP:
        if (is(button, u"BTN_CONNECT"))
            return enter(DECIDE);
        return shutDown();
    case SESSION:
        if (!pending)
            return 0;
        mapPanel()->sessionHolder->close();
        return enter(ASK_AFTER_CANCEL);
    case CLIENT:
    case MAP_FROM_SERVER:
        return pending ? enter(ASK_AFTER_CANCEL) : 0;
    case INACTIVITY:
        return shutDown();
    case VERSION_ERROR:
        closeDialog();
        panel->sessionOpened(false);
        return 1;
    default:
        return 0;
    }
}

int UIPersistentConnect::shutDown() {
    closeDialog();
    panel->requestShutdown();
    return 1;
}

PeloxClient* UIPersistentConnect::takeClient() {
    if (PeloxClient* client = panel->getClient())
        return client;
    ConnectSettings settings;
    panel->getConnectSettings(settings);
    MapletPanel* maps = mapPanel();
    MMCClient* client = new MMCClient(maps, settings.agentUrl, settings.updateCheck);
    for (int i = 0; i < 4; ++i)
        client->version[i] = settings.version[i];
    // The panel's tools lock: the map widgets read the client under it.
    maps->maplet->lock.lock();
    panel->setClient(client);
    maps->maplet->lock.unlock();
    return client;
}

bool UIPersistentConnect::sameMap() {
    ConnectSettings settings;
    panel->getConnectSettings(settings);
    PeloxClient* client = panel->getClient();
    const String served = client ? client->getMapName() : String();
    if (client && settings.mapName.equals(served.c_str()))
        return true;
    logError(String(u"UIPersistentConnect: the service names another map: ") + served);
    return false;
}

void UIPersistentConnect::showFirstView(bool home) {
    MapletPanel* maps = mapPanel();
    Maplet* maplet = maps->maplet;
    maplet->lock.lock();
    VLKPMap* map = maplet->map;
    maplet->lock.unlock();
    if (!map || !maplet->canvas)
        return;
    MapView* first = new MapView(maplet->canvas);
    if (hasView) {
        // To the nearest raster unit: cut toward zero, each saved and restored view moved a unit.
        auto rasterX = [map](double wx) { return Math::round((wx - map->originX) / map->scaleX); };
        auto rasterY = [map](double wy) { return Math::round(map->rasterHeight - (wy - map->originY) / map->scaleY); };
        first->fitBounds(rasterX(view.left), rasterY(view.top), rasterX(view.right), rasterY(view.bottom), 0);
    } else if (Rectangle* extent = home && panel->getClient() ? panel->getClient()->getMapExtent() : nullptr) {
        first->fitBounds(extent->x, extent->y, extent->width, extent->height, 0);
    } else {
        first->fitBounds(0, 0, map->rasterWidth, map->rasterHeight, 0);
    }
    maps->setMapView(first);
}
