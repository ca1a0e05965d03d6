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
#include "mbase/Thread.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "platform/ui/WindowSystem.h"
#include "protocol/MSession.h"

namespace {

void logError(const String& text) { Log::getLog()->log(text, 4); }

// Waits for an answer of the session at most ms; true when it came with status 0. The caller's reference goes.
bool waitFor(Request* request, int ms)
{
    bool answered = request->waitProcessed(ms) && request->status == 0;
    request->release();
    return answered;
}

}  // namespace

bool MRC::mayWait()
{
    Trigger* trigger = getTrigger();
    return !plat::isUIThread() && !(trigger && Thread::currentThread() == static_cast<Thread*>(trigger));
}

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
        if (m->name.equals(name.c_str()))
            return m;
        for (int i = 0; i < m->headerStrings.size(); i++) {
            const String* alternative = static_cast<const String*>(m->headerStrings.elementAt(i));
            if (alternative && alternative->equals(name.c_str()))
                return m;
        }
    }
    return nullptr;
}

MRCPainter* MRC::findLayerPainter(int layerId)
{
    for (MRCPainter* p : getDynamicPainters()) {
        for (int i = 0; p->map && i < p->map->layerCount; i++) {
            if (getLayerId(p->map->layers[i]) == layerId)
                return p;
        }
    }
    return nullptr;
}

void MRC::setLayerEnabled(int layerId, bool enabled)
{
    for (MRCPainter* p : getDynamicPainters()) {
        for (int i = 0; p->map && i < p->map->layerCount; i++) {
            if (getLayerId(p->map->layers[i]) == layerId)
                p->setLayerEnabled(i, enabled);
        }
    }
}

void MRC::setAllLayersEnabled(bool enabled)
{
    for (MRCPainter* p : getDynamicPainters()) {
        for (int i = 0; p->map && i < p->map->layerCount; i++)
            p->setLayerEnabled(i, enabled);
    }
}

void MRC::setDynamicMapObjectsVisible(int, const MCHAR* const*, int, bool)
{
    logError(String(u"SHOW/HIDE DMAP object disabled. Not possible to test because of Mantis 0004341"));
}

void MRC::processDMEPs(const std::vector<String>& names, bool add)
{
    SessionHolder* holder = sessionHolder;
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (!holder || !holder->getClient() || !canvas) {
        logError(String(u"processDMEPs failed. Not connected"));
        return;
    }
    if (!mayWait()) {
        logError(String(u"processDMEPs: dynamic maps are not opened on this thread"));
        return;
    }
    for (const String& name : names) {
        VLKPMap* old = findDynamicMap(name);
        if (!add) {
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
            continue;
        }
        if (old) {
            Request* closing = new Request();
            Request* slot = closing;
            holder->lock.lock();
            MCLIENT::MSession* client = holder->getClient();
            if (client)
                client->closeMap(old, slot);
            holder->lock.unlock();
            if (!client)
                closing->setProcessed(-1, nullptr);
            waitFor(closing, DMAP_WAIT_MS);
        }
        Request* opening = new Request();
        Request* slot = opening;
        holder->lock.lock();
        MCLIENT::MSession* client = holder->getClient();
        VLKPMap* opened = client ? client->openMap(name, slot, old, 0, nullptr, 0) : nullptr;
        holder->lock.unlock();
        if (!client)
            opening->setProcessed(-1, nullptr);
        bool answered = opening->waitProcessed(DMAP_WAIT_MS);
        bool ok = answered && opening->status == 0 && opened;
        opening->release();
        if (!ok) {
            // A new map that the session may still fill stays alive (logged); one it has given up is freed.
            if (opened && opened != old && answered)
                delete opened;
            logError(String(u"Could not open ") + name);
            continue;
        }
        if (old) {
            canvas->repaint(nullptr);
        } else {
            MRCPainter* layerPainter = new MRCPainter(this);
            MapDataController* controller = new MapDataController(holder, 1048576, 524288, 0);
            dynamicLock.lock();
            dynamicPainters.push_back(layerPainter);
            dynamicLock.unlock();
            canvas->addMap(new MapletMapPainter(opened, layerPainter, controller, layerPainter, layerPainter));
        }
        for (int i = 0; i < opened->layerCount; i++)
            setLayerEnabled(getLayerId(opened->layers[i]), true);
        canvas->repaint(nullptr);
    }
}

void MRC::setTemplateSymbols(const std::vector<String>& mapNames, const std::vector<String>& typeIds,
                             const std::vector<String>& symbols, MRCLocation* layerTemplate)
{
    for (MRCPainter* p : getDynamicPainters()) {
        bool named = mapNames.empty();
        for (const String& name : mapNames)
            named = named || (p->map && p->map->name.equals(name.c_str()));
        if (named)
            p->setLayerTemplatesByName(typeIds, symbols, layerTemplate);
    }
}
