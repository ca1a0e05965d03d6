// The application's GPS handler.
#include "app/PeloxMCGpsHandler.h"

#include "app/CommGpsProvider.h"
#include "app/GPSBthDummy.h"
#include "app/PeloxMCPanel.h"
#include "app/SerialGpsStartup.h"
#include "app/UIGPS.h"

// Picks the real or simulated GPS receiver by a flag fixed at construction and forwards its events
// to the panel, whose pointer is used unchecked.
PeloxMCGpsHandler::PeloxMCGpsHandler(PeloxMCPanel* owner, bool simulate)
    : GpsObjectHandler(owner), owner(owner), simulate(simulate)
{
}

PeloxMCGpsHandler::~PeloxMCGpsHandler()
{
    if (command && command->getDevice())
        releaseDevice(command->getDevice());
}

GpsDevice* PeloxMCGpsHandler::createGpsDevice(MGPSListener* listener, GpsMessageSink* sink)
{
    if (simulate)
        return new GPSBthDummy(listener, sink);
    return createSerialGpsProvider(listener, sink);
}

void PeloxMCGpsHandler::updatePositionImage()
{
    // The base goes first, so the menu tick shows the state after its update.
    GpsObjectHandler::updatePositionImage();
    owner->showContinuousImage(isContinuous());
}

// This re-enters the handler: the panel disconnects the receiver and updates the position image
// before it starts the cell tower lookup.
void PeloxMCGpsHandler::signalLost() { owner->positionByCellTower(); }

void PeloxMCGpsHandler::positionChanged(int x, int y, double latitude, double longitude)
{
    owner->gpsPositionChanged(x, y, latitude, longitude);
}
