// The map rendering component's dynamic maps: opened and closed on the session, painted by painters of their own on
// the canvas, and their layers switched on and off.
#include <algorithm>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/SessionHolder.h"
#include "mbase/Log.h"
#include "mutil/Request.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MSession.h"

namespace {

void logError(const String& text) { Log::getLog()->log(text, 4); }

// The index of the first layer of map from index from on whose type id is layerId, or -1; under the map's lock.
int layerIndex(VLKPMap* map, int layerId, int from)
{
    for (int i = from; i < map->layerCount; i++) {
        if (MRCPainter::getLayerId(map->layers[i]) == layerId)
            return i;
    }
    return -1;
}

// The map's name or one of its other names is name; under the map's lock.
bool isNamed(VLKPMap* map, const String& name)
{
    if (map->name.equals(name.c_str()))
        return true;
    for (int i = 0; i < map->headerStrings.size(); i++) {
        const String* alternative = static_cast<const String*>(map->headerStrings.elementAt(i));
        if (alternative && alternative->equals(name.c_str()))
            return true;
    }
    return false;
}

}  // namespace

std::vector<MRCPainter*> MRC::getDynamicPainters()
{
    dynamicLock.lock();
    std::vector<MRCPainter*> painters = dynamicPainters;
    dynamicLock.unlock();
    return painters;
}

int MRC::getLayerId(VLKPLayer* layer) { return MRCPainter::getLayerId(layer); }

VLKPMap* MRC::findDynamicMap(const String& name)
{
    for (MRCPainter* p : getDynamicPainters()) {
        VLKPMap* m = p->map;
        if (!m)
            continue;
        // The session reads a reopened map's header and layers afresh on its own thread, under the map's lock.
        m->mapLock.lock();
        const bool named = isNamed(m, name);
        m->mapLock.unlock();
        if (named)
            return m;
    }
    return nullptr;
}

MRCPainter* MRC::findLayerPainter(int layerId)
{
    for (MRCPainter* p : getDynamicPainters()) {
        VLKPMap* m = p->map;
        if (!m)
            continue;
        m->mapLock.lock();
        const bool found = layerIndex(m, layerId, 0) >= 0;
        m->mapLock.unlock();
        if (found)
            return p;
    }
    return nullptr;
}

void MRC::setLayerEnabled(int layerId, bool enabled)
{
    for (MRCPainter* p : getDynamicPainters()) {
        VLKPMap* m = p->map;
        if (!m)
            continue;
        m->mapLock.lock();
        for (int i = layerIndex(m, layerId, 0); i >= 0; i = layerIndex(m, layerId, i + 1))
            p->setLayerEnabled(i, enabled);
        m->mapLock.unlock();
    }
}

void MRC::setAllLayersEnabled(bool enabled)
{
    for (MRCPainter* p : getDynamicPainters()) {
        VLKPMap* m = p->map;
        if (!m)
            continue;
        m->mapLock.lock();
        for (int i = 0; i < m->layerCount; i++)
            p->setLayerEnabled(i, enabled);
        m->mapLock.unlock();
    }
}

void MRC::setDynamicMapObjectsVisible(int, const MCHAR* const*, int, bool)
{
    logError(String(u"SHOW/HIDE DMAP object disabled. Not possible to test because of Mantis 0004341"));
}

bool MRC::isOpeningMaps()
{
    dmapLock.lock();
    bool busy = opening != nullptr;
    dmapLock.unlock();
    return busy;
}

bool MRC::mapsHoldCommands()
{
    dmapLock.lock();
    bool holds = opening != nullptr && opening->since.elapsed() <= DMAP_WAIT_MS;
    dmapLock.unlock();
    return holds;
}

void MRC::processDMEPs(const std::vector<String>& names, bool add)
{
    SessionHolder* holder = sessionHolder;
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    bool connected = false;
    if (holder) {
        holder->lock.lock();
        connected = holder->getClient() != nullptr;
        holder->lock.unlock();
    }
    if (!connected || !canvas) {
        logError(String(u"processDMEPs failed. Not connected"));
        return;
    }
    if (!add) {
        for (const String& name : names) {
            VLKPMap* old = findDynamicMap(name);
            if (!old) {
                logError(String(u"cannot remove map: ") + name + u" (because it was not added to the canvas)");
                continue;
            }
            for (int i = 0; i < old->layerCount; i++)
                setLayerEnabled(getLayerId(old->layers[i]), false);
            holder->lock.lock();
            Request* slot = nullptr;
            if (MCLIENT::MSession* client = holder->getClient())
                client->closeMap(old, slot);
            holder->lock.unlock();
            if (slot)
                slot->release();
        }
        return;
    }
    dmapLock.lock();
    if (!opening) {
        opening = new MapOpening;
        opening->since.start();
    }
    opening->names.insert(opening->names.end(), names.begin(), names.end());
    bool started = opening->request || startNextMap();
    dmapLock.unlock();
    if (!started)
        stepOpening();
}

bool MRC::startNextMap()
{
    SessionHolder* holder = sessionHolder;
    while (opening && !opening->names.empty()) {
        if (!opening->closing && !opening->old) {
            opening->name = opening->names.front();
            opening->old = findDynamicMap(opening->name);
            opening->closing = opening->old != nullptr;
        }
        Request* request = new Request();
        Request* slot = request;
        holder->lock.lock();
        MCLIENT::MSession* client = holder->getClient();
        if (client && opening->closing)
            client->closeMap(opening->old, slot);
        else if (client)
            opening->map = client->openMap(opening->name, slot, opening->old, 0, nullptr, 0);
        holder->lock.unlock();
        if (!client) {
            request->setProcessed(-1, nullptr);
            request->release();
            logError(String(u"processDMEPs failed. Not connected"));
            opening->names.clear();
            return false;
        }
        opening->request = request;
        opening->clock.start();
        return true;
    }
    return false;
}

void MRC::stepOpening()
{
    // Steps are taken here, on the trigger's thread, without waiting: an answer that has not come is looked at again
    // at the next step, until DMAP_WAIT_MS have passed.
    dmapLock.lock();
    while (opening && opening->request) {
        Request* request = opening->request;
        bool answered = request->isProcessed();
        if (!answered && opening->clock.elapsed() <= DMAP_WAIT_MS)
            break;
        bool ok = answered && request->status == 0;
        request->release();
        opening->request = nullptr;
        if (opening->closing) {
            opening->closing = false;
            startNextMap();
            continue;
        }
        VLKPMap* map = opening->map, *old = opening->old;
        opening->map = nullptr;
        opening->old = nullptr;
        String name = opening->name;
        opening->names.erase(opening->names.begin());
        dmapLock.unlock();
        if (ok && map) {
            mapOpened(map, old);
        } else {
            // A new map that the session may still fill stays alive until the session goes; one it has answered is
            // freed.
            if (map && map != old && answered)
                delete map;
            else if (map && map != old)
                abandonedMaps.push_back(map);
            logError(String(u"Could not open ") + name);
        }
        dmapLock.lock();
        // A map asked for while the lock was let go may have sent its request already: that one is taken up.
        if (opening && !opening->request)
            startNextMap();
    }
    if (opening && !opening->request && opening->names.empty()) {
        delete opening;
        opening = nullptr;
    }
    dmapLock.unlock();
}

void MRC::mapOpened(VLKPMap* map, VLKPMap* old)
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (!canvas)
        return;
    if (!old) {
        MRCPainter* layerPainter = new MRCPainter(this);
        MapDataController* controller = new MapDataController(sessionHolder, 1048576, 524288, 0);
        dynamicLock.lock();
        dynamicPainters.push_back(layerPainter);
        dynamicLock.unlock();
        canvas->addMap(new MapletMapPainter(map, layerPainter, controller, layerPainter, layerPainter));
    }
    for (int i = 0; i < map->layerCount; i++)
        setLayerEnabled(getLayerId(map->layers[i]), true);
    canvas->repaint(nullptr);
}

void MRC::setTemplateSymbols(const std::vector<String>& mapNames, const std::vector<String>& typeIds,
                             const std::vector<String>& symbols, MRCLocation* layerTemplate)
{
    for (MRCPainter* p : getDynamicPainters()) {
        bool named = mapNames.empty();
        if (VLKPMap* m = named ? nullptr : p->map) {
            // The name is read afresh by a reopen on the session's thread, under the map's lock.
            m->mapLock.lock();
            for (const String& name : mapNames)
                named = named || m->name.equals(name.c_str());
            m->mapLock.unlock();
        }
        if (named)
            p->setLayerTemplatesByName(typeIds, symbols, layerTemplate);
    }
}
