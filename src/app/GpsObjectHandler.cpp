// The map panel's GPS handler.
#include "app/GpsObjectHandler.h"

#include "app/GpsDevice.h"
#include "app/UIGPS.h"
#include "app/NmeaSentence.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Image.h"
#include "mwt/TreeLock.h"
#include "peloxmc/MGpsState.h"
#include "peloxmc/MMCImageObject.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/PeloxMCObjectHandler.h"
#include "peloxmc/WinGPSSelection.h"

namespace {

// The margins before the panel sets its own: 5 pixels from the sides and the top, 20 from the bottom.
constexpr int INIT_MARGIN = 5;
constexpr int INIT_MARGIN_BOTTOM = 20;
// Sentences carry degrees, while the map's conversion is fed with minutes: 50.5 degrees become
// 3030.
constexpr int MINUTES_PER_DEGREE = 60;

} // namespace

GpsObjectHandler::GpsObjectHandler(MPenPanel* panel) : panel(panel) {}

// The device goes first because releaseDevice hands it to the command, which therefore still has
// to exist.
GpsObjectHandler::~GpsObjectHandler()
{
    if (command && command->getDevice())
        releaseDevice(command->getDevice());
    delete command;
}

void GpsObjectHandler::init()
{
    // The right and bottom margins are stored as panel coordinates, not as widths: a panel of 240
    // x 320 gives 5, 5, 235 and 300.
    setMargins(INIT_MARGIN, INIT_MARGIN, panel->bounds.width - INIT_MARGIN, panel->bounds.height - INIT_MARGIN_BOTTOM);
    // init() may run again: an existing command with its device is kept, and so is an image that
    // already has a number. The margins, the object layer and the status panel are looked up or
    // set anew each time.
    if (!command) {
        command = new UIGPS(panel, this, 2);
        command->setDevice(createGpsDevice(command, nullptr));
    }
    TreeLock held(panel->getRootPanel());
    objectLayer = dynamic_cast<PeloxMCObjectHandler*>(panel->findCreatedChild(String(OBJECT_LAYER), true));
    if (objectLayer && imageId < 0) {
        if (MMCImageObject* image = objectLayer->create(String(IMAGE_KEY), String(), -1, -1))
            imageId = image->number;
    }
    statusPanel = dynamic_cast<MGpsState*>(panel->findCreatedChild(String(STATUS_PANEL), true));
    setStatusQuality(0);
}

// The base offers no receiver; a derived handler supplies one by overriding this. With null the
// handler still works, but no device is attached to the command.
GpsDevice* GpsObjectHandler::createGpsDevice(MGPSListener*, GpsMessageSink*) { return nullptr; }

void GpsObjectHandler::releaseDevice(GpsDevice* device)
{
    if (!device)
        return;
    if (command)
        command->disposeDevice(device);
    else
        device->dispose();
}

void GpsObjectHandler::onPosition(NmeaSentence* sentence)
{
    if (!sentence)
        return;
    {
        // Guards only the stored position and is released before the tree lock is taken, so
        // getLastPosition never has to wait for the drawing below.
        std::lock_guard<std::mutex> held(positionLock);
        lastPosition.longitude = sentence->longitude;
        lastPosition.latitude = sentence->latitude;
    }
    TreeLock held(panel->getRootPanel());
    Maplet* maplet = panel->maplet;
    VLKPMap* map = maplet ? maplet->currentMap() : nullptr;
    MapTransform* view = nullptr;
    // The view is fetched only when the layer, a map and a first map entry exist. Otherwise it
    // stays null, and the sentence reaches just the status panel.
    if (objectLayer && map && maplet->canvas && maplet->canvas->getMapEntry(0))
        view = panel->getMapView();
    if (!view) {
        if (statusPanel) {
            statusPanel->update(sentence);
            statusPanel->setVisible(continuous);
        }
        return;
    }
    const double latitude = sentence->latitude * MINUTES_PER_DEGREE;
    const double longitude = sentence->longitude * MINUTES_PER_DEGREE;
    const int x = map->worldToX(longitude);
    const int y = map->worldToY(latitude);
    positionChanged(x, y, latitude, longitude);
    int oldX = -1, oldY = -1;
    // The old place has to be asked for before the image is moved, since both places need
    // repainting. If none is reported, x stays -1 and repaintAt redraws the whole canvas.
    objectLayer->positionOf(imageId, oldX, oldY);
    objectLayer->place(imageId, x, y);
    repaintAt(oldX, oldY);
    repaintAt(x, y);
    if (statusPanel) {
        statusPanel->update(sentence);
        statusPanel->setVisible(continuous);
    }
    int width = 0, height = 0;
    imageSize(width, height);
    int sx = 0, sy = 0;
    view->mapToScreen(x, y, 0, sx, sy);
    // The image is centred on the position. With a width of 16 and sx = 230 it spans 222 to 238,
    // which passes a right margin of 235 and counts as leaving.
    const int left = sx - width / 2;
    const int top = sy - height / 2;
    const bool leaves = left < marginLeft || top < marginTop || left + width > marginRight ||
                        top + height > marginBottom;
    // The map moves only when following is on and the image crosses a margin; small movements
    // inside leave it still. The view from getMapView belongs to this method, so it is deleted
    // when it is not handed back.
    if (!follow || !leaves) {
        delete view;
        return;
    }
    view->setCenter(x, y);
    panel->setMapView(view);
}

void GpsObjectHandler::showDeviceSelection(MCHAR** names)
{
    TreeLock held(panel->getRootPanel());
    MWTComponent* dialog = panel->createDlg(command, String(u"GPSSELECTION"));
    if (WinGPSSelection* selection = dynamic_cast<WinGPSSelection*>(dialog))
        selection->fill(names);
}

void GpsObjectHandler::updatePositionImage()
{
    TreeLock held(panel->getRootPanel());
    const bool open = command && command->isDeviceOpen();
    if (!open) {
        continuous = false;
        // A closed device ends tracking here, whichever way it was closed.
        if (statusPanel)
            statusPanel->clearText();
    } else if (command->isTracking() && !continuous) {
        // Runs once per start of tracking, because continuous is set right after. The former image
        // is removed first, so the layer does not keep a second one at an old position.
        if (objectLayer) {
            if (imageId >= 0)
                objectLayer->remove(imageId);
            MMCImageObject* image = objectLayer->create(String(IMAGE_KEY), String(), -1, -1);
            imageId = image ? image->number : -1;
        }
        continuous = true;
    }
    setStatusVisible(continuous);
}

bool GpsObjectHandler::updateGpsState(NmeaSentence* sentence)
{
    setStatusQuality(sentence ? sentence->getStatus() : 0);
    return sentence != nullptr;
}

void GpsObjectHandler::repaintAt(int x, int y)
{
    Maplet* maplet = panel->maplet;
    if (!maplet)
        return;
    // A negative x stands for a place that is not known, so no small area can be named.
    if (x < 0) {
        if (maplet->canvas)
            maplet->canvas->repaint(nullptr);
        return;
    }
    int width = 0, height = 0;
    imageSize(width, height);
    maplet->invalidatePath(1, x, y, false);
    // Half the image's size, rounded up, plus one spare pixel: widths of 15 and 16 both give 9.
    maplet->invalidatePath(3, (width + 1) / 2 + 1, (height + 1) / 2 + 1, false);
}

void GpsObjectHandler::signalLost() {}

void GpsObjectHandler::positionChanged(int, int, double, double) {}

void GpsObjectHandler::startPositioning(int seconds)
{
    setStatusQuality(0);
    // The connection is posted as an event rather than made here. It carries the present number of
    // disconnects, by which connectPosted recognises a request that is out of date.
    if (!isDeviceOpen())
        postPanelEvent(UIGPS::EVENT_CONNECT, disconnects.load());
    if (command)
        command->enableTimeout(seconds);
}

void GpsObjectHandler::toggleTracking()
{
    setStatusQuality(0);
    // A connection is requested only when tracking is being switched on and no device is open. The
    // field continuous is not changed here; updatePositionImage sets it once the command reports
    // tracking.
    if (!continuous && !isDeviceOpen())
        postPanelEvent(UIGPS::EVENT_CONNECT, disconnects.load());
    if (!command)
        return;
    command->setMode(!continuous, TRACKING_TIMEOUT);
}

void GpsObjectHandler::connect()
{
    if (command)
        command->connect();
}

void GpsObjectHandler::connectPosted(int disconnectsWhenPosted)
{
    // If the event was posted at count 3 and disconnect() has raised it to 4 since, the request is
    // dropped, so a late event cannot reopen what the user closed.
    if (disconnectsWhenPosted == disconnects.load())
        connect();
}

void GpsObjectHandler::searchDevices()
{
    if (command)
        command->searchDevices();
}

void GpsObjectHandler::disconnect()
{
    // Raised before the device is closed, so connection events already waiting are void from this
    // moment.
    ++disconnects;
    if (command)
        command->closeDevice();
    std::lock_guard<std::mutex> held(positionLock);
    lastPosition.longitude = 0.0;
    lastPosition.latitude = 0.0;
}

NamedPosition GpsObjectHandler::getLastPosition()
{
    std::lock_guard<std::mutex> held(positionLock);
    // With the device closed the stored position is reset, so callers get 0, 0 instead of the last
    // place seen.
    if (!isDeviceOpen()) {
        lastPosition.longitude = 0.0;
        lastPosition.latitude = 0.0;
    }
    return lastPosition;
}

bool GpsObjectHandler::isDeviceOpen() { return command && command->isDeviceOpen(); }

void GpsObjectHandler::setFollow(bool on) { follow = on; }

bool GpsObjectHandler::isFollow() { return follow; }

void GpsObjectHandler::removePositionImage()
{
    TreeLock held(panel->getRootPanel());
    if (objectLayer && imageId >= 0)
        objectLayer->remove(imageId);
    // The number of a removed image must not be used again; -1 also lets a later init() create a
    // new one.
    imageId = -1;
    continuous = false;
    setStatusVisible(false);
}

void GpsObjectHandler::postPanelEvent(int id, int x) { panel->postEvent(id, panel, x, 0, false, nullptr, nullptr); }

void GpsObjectHandler::setMargins(int left, int top, int right, int bottom)
{
    marginLeft = left;
    marginTop = top;
    marginRight = right;
    marginBottom = bottom;
}

void GpsObjectHandler::getMargins(int& left, int& top, int& right, int& bottom)
{
    left = marginLeft;
    top = marginTop;
    right = marginRight;
    bottom = marginBottom;
}

void GpsObjectHandler::imageSize(int& width, int& height)
{
    // Without an image the size is 0 x 0, and onPosition then tests the bare point against the
    // margins.
    width = height = 0;
    MMCImageObject* image = objectLayer ? objectLayer->get(imageId) : nullptr;
    if (!image || !image->image)
        return;
    width = image->image->getWidth();
    height = image->image->getHeight();
}

void GpsObjectHandler::setStatusQuality(int quality)
{
    if (!statusPanel)
        return;
    // init() calls this while it already holds the tree lock, so the lock has to allow nesting on
    // one thread. The same goes for setStatusVisible.
    TreeLock held(panel->getRootPanel());
    statusPanel->setQuality(quality);
}

void GpsObjectHandler::setStatusVisible(bool on)
{
    if (!statusPanel)
        return;
    TreeLock held(panel->getRootPanel());
    statusPanel->setVisible(on);
}
