// The dynamic maps the client shows over its base map, read from the "dmap[n]" settings and switched by node name.
#include "peloxmc/MDMapManager.h"

#include <climits>
#include <cstdint>

#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "peloxmc/MDMMSettingParser.h"
#include "peloxmc/MDMapEntry.h"
#include "peloxmc/MDMapLayer.h"
#include "peloxmrc/MRC.h"

MDMapManager::MDMapManager()
{
    // The component's view reports reach the manager from 10 pixels on, and at every zoom.
    threshold = 10;
    zoomFlag = true;
}

MDMapManager::~MDMapManager()
{
    // Waits for a tick in progress: the trigger fires its clients under its client lock.
    if (theTrigger)
        theTrigger->registerClient(this, false);
    entries.removeAllElements(true);
}

void MDMapManager::loadSettings(AppContext* application, MRC* component)
{
    app = application;
    mrc = component;
    const String* prefix = app ? app->getParameter(String(u"map"), nullptr) : nullptr;
    mapPrefix = prefix ? *prefix : String();
    if (mrc)
        mrc->setEventHandler(this, true);
    if (!app)
        return;
    MDMMSettingParser line;
    for (int n = 0; n < SETTINGS; n++) {
        String key(u"dmap[");
        key.append(n).append(u"]");
        const String* value = app->getParameter(key, nullptr);
        if (!value || !line.parse(*value))
            continue;
        MDMapEntry* entry = addEntry(line.mapName, line.nameMode, line.updateInterval, line.enabled);
        lock.lock();
        entry->nodeName = line.nodeName;
        for (int i = 0; i < line.layerCount; i++) {
            MDMapLayer* layer = findLayer(line.layerIds[i], line.mapName.length() > 0 ? &line.mapName : nullptr);
            if (!layer)
                layer = entry->addLayer(line.layerIds[i]);
            layer->visible = line.layersVisible;
            layer->secondFlag = line.secondFlag ? 1 : 0;
        }
        lock.unlock();
    }
}

MDMapEntry* MDMapManager::addEntry(const String& mapName, int nameMode, int updateInterval, bool enabled)
{
    lock.lock();
    MDMapEntry* entry = findEntry(mapName);
    if (!entry) {
        entry = new MDMapEntry(mapName, nameMode, ++entryCounter, enabled);
        entries.addElement(entry);
    }
    entry->updateInterval = updateInterval;
    bool registering = followInterval(updateInterval);
    lock.unlock();
    // Outside the lock: the trigger fires its clients under its own lock, and onTrigger takes ours.
    Trigger* trigger = registering && app ? app->getTrigger() : nullptr;
    if (trigger && !theTrigger)
        trigger->registerClient(this, true);
    return entry;
}

bool MDMapManager::followInterval(int interval)
{
    int current = triggerInterval.load();
    if (current == 0) {
        triggerInterval.store(interval > 0 ? interval : 1);
        return true;
    }
    if (interval < 1)
        triggerInterval.store(1);
    else if (interval != current)
        triggerInterval.store(commonInterval(current, interval));
    return false;
}

int MDMapManager::commonInterval(int a, int b)
{
    if (a < 1 || b < 1)
        return 1;
    while (a != b) {
        if (a > b)
            a -= b;
        else
            b -= a;
    }
    return a;
}

MDMapEntry* MDMapManager::findEntry(const String& mapName)
{
    lock.lock();
    MDMapEntry* found = nullptr;
    for (int i = 0; i < entries.size() && !found; i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (entry->mapName.equals(&mapName))
            found = entry;
    }
    lock.unlock();
    return found;
}

MDMapEntry* MDMapManager::entryAt(int index)
{
    lock.lock();
    MDMapEntry* entry = index >= 0 && index < entries.size() ? static_cast<MDMapEntry*>(entries.elementAt(index))
                                                             : nullptr;
    lock.unlock();
    return entry;
}

int MDMapManager::entryCount()
{
    lock.lock();
    int n = entries.size();
    lock.unlock();
    return n;
}

String MDMapManager::fullName(const MDMapEntry* entry) { return entry ? entry->fullName(mapPrefix) : String(); }

MDMapLayer* MDMapManager::findLayer(int layerId, const String* mapName, MDMapEntry** owner)
{
    MDMapLayer* found = nullptr;
    lock.lock();
    for (int i = 0; i < entries.size() && !found; i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (mapName && !entry->mapName.equals(mapName))
            continue;
        found = entry->findLayer(layerId);
        if (found && owner)
            *owner = entry;
    }
    lock.unlock();
    return found;
}

MDMapLayer* MDMapManager::setLayerVisibleCreate(int layerId, const String* mapName, bool visible)
{
    lock.lock();
    MDMapLayer* layer = findLayer(layerId, mapName);
    MDMapEntry* entry = !layer && mapName ? findEntry(*mapName) : nullptr;
    if (entry)
        layer = entry->addLayer(layerId);
    if (layer)
        layer->visible = visible;
    lock.unlock();
    return layer;
}

MDMapLayer* MDMapManager::addLayer(int layerId, bool visible, int secondFlag, const String* mapName)
{
    lock.lock();
    MDMapLayer* layer = setLayerVisibleCreate(layerId, mapName, visible);
    if (layer && secondFlag != 2)
        layer->secondFlag = secondFlag;
    lock.unlock();
    return layer;
}

bool MDMapManager::isLayerVisible(int layerId)
{
    lock.lock();
    MDMapLayer* layer = findLayer(layerId, nullptr);
    bool visible = layer && layer->visible;
    lock.unlock();
    return visible;
}

bool MDMapManager::isLayerVisibleIn(int layerId, const String& mapName)
{
    lock.lock();
    MDMapLayer* layer = findLayer(layerId, &mapName);
    bool visible = layer && layer->visible;
    lock.unlock();
    return visible;
}

void MDMapManager::showAllLayers(const String& mapName)
{
    lock.lock();
    if (MDMapEntry* entry = findEntry(mapName))
        for (int k = 0; k < entry->layerCount(); k++)
            entry->layerAt(k)->visible = true;
    lock.unlock();
}

void MDMapManager::showAllLayersOfNode(const String& node)
{
    lock.lock();
    for (int i = 0; i < entries.size(); i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (!entry->nodeName.equals(&node))
            continue;
        for (int k = 0; k < entry->layerCount(); k++)
            entry->layerAt(k)->visible = true;
    }
    lock.unlock();
}

bool MDMapManager::isEnabled(const String& mapName)
{
    lock.lock();
    MDMapEntry* entry = findEntry(mapName);
    bool enabled = entry && entry->enabled;
    lock.unlock();
    return enabled;
}

bool MDMapManager::isCustomMap(const MDMapEntry* entry) { return entry && !entry->mapName.equals(&mapPrefix); }

bool MDMapManager::setEnabled(const String& node, bool enabled, bool showAllLayers)
{
    bool matched = false;
    lock.lock();
    for (int i = 0; i < entries.size(); i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (!entry->nodeName.equals(&node))
            continue;
        matched = true;
        entry->enabled = enabled;
        for (int k = 0; showAllLayers && k < entry->layerCount(); k++)
            entry->layerAt(k)->visible = true;
    }
    lock.unlock();
    return matched;
}

int MDMapManager::countEnabled(const String& node)
{
    int count = -1;
    lock.lock();
    for (int i = 0; i < entries.size(); i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (!entry->nodeName.equals(&node))
            continue;
        if (count < 0)
            count = 0;
        if (entry->enabled)
            count++;
    }
    lock.unlock();
    return count;
}

int MDMapManager::getInterval()
{
    int64_t ms = static_cast<int64_t>(triggerInterval.load()) * 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void MDMapManager::onTrigger()
{
    lock.lock();
    for (int i = 0; i < entries.size(); i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (entry->updateInterval <= 0 || entry->lastUpdate.elapsed() <= static_cast<int64_t>(entry->updateInterval) * 1000)
            continue;
        entry->lastUpdate.start();
        break;
    }
    lock.unlock();
}
