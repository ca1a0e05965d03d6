// The dynamic maps the client shows over its base map, read from the "dmap[n]" settings and switched by node name.
#include "peloxmc/MDMapManager.h"

#include <climits>
#include <cstdint>

#include "mapengine/VLKObject.h"
#include "mapengine/VLKPMap.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "pelox/PeloxClient.h"
#include "peloxmc/MDMMSettingParser.h"
#include "peloxmc/MDMapEntry.h"
#include "peloxmc/MDMapLayer.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/PeloxMLC.h"

// Keeps the list of map entries with their layer records and turns their flags into open, close
// and layer commands sent through mlc. loadSettings comes first, since it makes mlc and fills the
// list; it sends no map or layer command, so the stored state goes out only with refresh or with a
// method that applies an entry or layer. Methods holding lock call others that take it again, so
// it must be re-entrant. Entry and layer pointers handed out stay owned here and end with
// removeEntry, removeLayer or the destructor.
MDMapManager::MDMapManager()
{
    // The component's view reports reach the manager from 10 pixels on, and at every zoom.
    threshold = 10;
    zoomFlag = true;
}

MDMapManager::~MDMapManager()
{
    // Waits for a tick in progress: the trigger fires its clients under its client lock.
    leaveTrigger();
    delete mlc;
    entries.removeAllElements(true);
}

void MDMapManager::loadSettings(AppContext* application, MRC* component, PeloxClient* serviceClient)
{
    app = application;
    mrc = component;
    const String* prefix = app ? app->getParameter(String(u"map"), nullptr) : nullptr;
    mapPrefix = prefix ? *prefix : String();
    delete mlc;
    mlc = new PeloxMLC(mrc ? mrc->parent : nullptr);
    if (mrc)
        mrc->setEventHandler(this, true);
    client = serviceClient;
    if (client)
        mlc->setListener(client, true);
    if (!app)
        return;
    MDMMSettingParser line;
    for (int n = 0; n < SETTINGS; n++) {
        String key(u"dmap[");
        key.append(n).append(u"]");
        const String* value = app->getParameter(key, nullptr);
        // A refused line costs only its own entry; the keys after it are still tried.
        if (!value || !line.parse(*value))
            continue;
        // Two lines naming the same map share one entry: the later line sets the interval and node
        // name, while name mode and enabled flag stay as the first line gave them.
        MDMapEntry* entry = addEntry(line.mapName, line.nameMode, line.updateInterval, line.enabled);
        lock.lock();
        entry->nodeName = line.nodeName;
        for (int i = 0; i < line.layerCount; i++) {
            // An empty map name is passed as null, which widens the search to every entry: an id
            // already recorded elsewhere gets its flags changed there, and only an id found
            // nowhere is added to this entry.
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
    // True only while no period has been set, so later entries change the period without
    // registering again.
    bool registering = followInterval(updateInterval);
    lock.unlock();
    // Outside the lock: the trigger fires its clients under its own lock, and onTrigger takes ours.
    Trigger* trigger = registering && app ? app->getTrigger() : nullptr;
    if (trigger && !theTrigger)
        trigger->registerClient(this, true);
    return entry;
}

// Folds one interval into the period, where 0 means that none has been set yet. Intervals 30, 45
// and 20 give 30, then 15, then 5. An interval below 1 sets the period to 1 second. The period
// never grows, because each new value divides the current one.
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

// 45 and 30 become 15 and 30, then 15 and 15, so the answer is 15. The guard is needed because
// subtracting 0 would never make the two equal.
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

// The range check and the read share one hold of the lock, so the list cannot shrink between them.
// An index out of range answers null.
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

// A null entry gives an empty name, which sendMaps drops.
String MDMapManager::fullName(const MDMapEntry* entry) { return entry ? entry->fullName(mapPrefix) : String(); }

// Several entries may record the same id; the first in list order wins. *owner is written only on
// a hit, so callers set it to null beforehand.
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

// The lock spans search and creation, so that two threads cannot both miss the record and add it
// twice. Only the flag is stored; nothing is sent.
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
    // 2 means "leave as it is": a record just created then keeps its initial 0.
    if (layer && secondFlag != 2)
        layer->secondFlag = secondFlag;
    lock.unlock();
    return layer;
}

bool MDMapManager::isLayerVisible(int layerId)
{
    lock.lock();
    MDMapLayer* layer = findLayer(layerId, nullptr);
    // Looks at the layer's own flag only: a layer of a closed map can count as visible. The flag
    // is copied before unlocking, as the record may be deleted afterwards.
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

// Changes the records only; applyEntryByName sends them.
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

// A null entry counts as not custom. The answer decides whether applyAll opens and closes the map
// by name, and it goes along with each layer command.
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
        // After the flags are set, since applyEntry reads them to choose what to send. An entry
        // already in the wanted state is sent again.
        applyEntry(entry);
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
        // The first match lifts the count from -1 to 0, which separates a node whose maps are all
        // disabled (0) from an unknown node (-1).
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
    // Seconds to milliseconds in 64 bits, because addEntry sets no upper limit on an interval:
    // from 2147484 seconds on the product exceeds an int and is capped.
    int64_t ms = static_cast<int64_t>(triggerInterval.load()) * 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void MDMapManager::onTrigger()
{
    lock.lock();
    for (int i = 0; i < entries.size(); i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        // The watch counts milliseconds, so an interval of 30 is passed over until more than 30000
        // have elapsed. An entry without periodic update is never picked.
        if (entry->updateInterval <= 0 || entry->lastUpdate.elapsed() <= static_cast<int64_t>(entry->updateInterval) * 1000)
            continue;
        entry->lastUpdate.start();
        break;
    }
    lock.unlock();
}

void MDMapManager::refresh(PeloxClient* current)
{
    if (!mlc)
        return;
    if (current) {
        // The former listener is taken off before the new one is set, and client follows, so that
        // the next replacement removes the right one.
        if (client)
            mlc->setListener(client, false);
        mlc->setListener(current, true);
        client = current;
    }
    lock.lock();
    int enabled = 0;
    for (int i = 0; i < entries.size(); i++)
        if (static_cast<MDMapEntry*>(entries.elementAt(i))->enabled)
            enabled++;
    // The two calls split the list by the enabled flag, so each entry is handled once, the enabled
    // ones first.
    applyAll(enabled, true);
    applyAll(entries.size() - enabled, false);
    lock.unlock();
}

// n only tells whether there is anything to do; the entries themselves are picked by state.
void MDMapManager::applyAll(int n, bool state)
{
    if (n <= 0)
        return;
    std::vector<String> names;
    for (int i = 0; i < entries.size(); i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (entry->enabled == state && isCustomMap(entry))
            names.push_back(fullName(entry));
    }
    // The opposite command goes first, so the wanted state is the last one sent. With maps A and B
    // enabled, both are closed in one command, opened in a second, and only then do their layers
    // follow.
    sendMaps(names, !state);
    sendMaps(names, state);
    // Covers the base map's entry too: its name was left out above, but its layers are still sent.
    for (int i = 0; i < entries.size(); i++) {
        MDMapEntry* entry = static_cast<MDMapEntry*>(entries.elementAt(i));
        if (entry->enabled == state)
            applyLayers(entry);
    }
}

void MDMapManager::sendMaps(const std::vector<String>& names, bool add)
{
    // An empty name would open or close a map "" on the session.
    std::vector<const MCHAR*> real;
    for (const String& name : names)
        if (name.length() > 0)
            real.push_back(name.c_str());
    if (real.empty() || !mlc)
        return;
    // The pointers borrow the text of names, so names must stay unchanged until the call returns.
    mlc->setDMEPs(real.data(), static_cast<int>(real.size()), add ? 1 : 0);
}

void MDMapManager::applyEntry(MDMapEntry* entry)
{
    if (!entry)
        return;
    // Held over both commands, so that no other thread's map or layer command sent under the lock
    // comes between them.
    lock.lock();
    sendMaps({fullName(entry)}, entry->enabled);
    if (entry->enabled)
        applyLayers(entry);
    lock.unlock();
}

void MDMapManager::applyEntryByName(const String& mapName) { applyEntry(findEntry(mapName)); }

void MDMapManager::applyLayers(MDMapEntry* entry)
{
    if (entry->layerCount() == 0)
        return;
    // With layers 3 and 7 visible and 5 hidden, the first call enables 3 and 7 and the second
    // disables 5. A call that finds no layer sends nothing.
    controlEntryLayers(entry, entry->layerCount(), false, true);
    controlEntryLayers(entry, entry->layerCount(), false, false);
}

void MDMapManager::controlEntryLayers(MDMapEntry* entry, int count, bool all, bool visible)
{
    std::vector<String> ids;
    // count limits the ids collected, not the layers looked at: layers that don't match use none
    // of it.
    for (int k = 0; k < entry->layerCount() && static_cast<int>(ids.size()) < count; k++) {
        MDMapLayer* layer = entry->layerAt(k);
        if (all || layer->visible == visible)
            ids.push_back(String().append(layer->layerId));
    }
    if (ids.empty() || !mlc)
        return;
    // Pointers are taken only once ids is complete, since a growing vector moves its strings and
    // could leave earlier pointers dangling.
    std::vector<const MCHAR*> texts;
    for (const String& id : ids)
        texts.push_back(id.c_str());
    // visible is both the filter and the command; with all set it is the command alone, applied to
    // every collected layer.
    mlc->controlLayers(visible ? PeloxMLC::ENABLE : PeloxMLC::DISABLE, texts.data(), static_cast<int>(texts.size()),
                       isCustomMap(entry), entry->id);
}

void MDMapManager::updateLayer(MDMapEntry* entry, MDMapLayer* layer)
{
    if (!mlc)
        return;
    String id;
    id.append(layer->layerId);
    // Points into id, which therefore has to live until the command has been handed over.
    const MCHAR* text = id.c_str();
    mlc->controlLayers(layer->visible ? PeloxMLC::ENABLE : PeloxMLC::DISABLE, &text, 1, isCustomMap(entry), entry->id);
}

void MDMapManager::removeEntry(const String& mapName)
{
    lock.lock();
    MDMapEntry* entry = findEntry(mapName);
    if (entry) {
        // Taken out of the list without being deleted, because the closing command below still
        // needs the entry's name mode and map name.
        entries.removeElement(entry, false);
        // The map was opened under its full name.
        sendMaps({fullName(entry)}, false);
        delete entry;
    }
    lock.unlock();
}

void MDMapManager::setLayerVisible(int layerId, bool visible)
{
    lock.lock();
    MDMapEntry* owner = nullptr;
    MDMapLayer* layer = findLayer(layerId, nullptr, &owner);
    // An unchanged flag sends nothing. owner is set whenever a layer is found, so updateLayer gets
    // a valid entry.
    if (layer && layer->visible != visible) {
        layer->visible = visible;
        updateLayer(owner, layer);
    }
    lock.unlock();
}

void MDMapManager::removeLayer(int layerId)
{
    lock.lock();
    MDMapEntry* owner = nullptr;
    MDMapLayer* layer = findLayer(layerId, nullptr, &owner);
    if (layer) {
        // Hidden before deletion, because updateLayer reads the id and flag from the record. A
        // layer already hidden needs no command.
        if (layer->visible) {
            layer->visible = false;
            updateLayer(owner, layer);
        }
        // Deletes the record as well; layer must not be used after this.
        owner->layers.removeElement(layer, true);
    }
    lock.unlock();
}

void MDMapManager::updateLayerById(const String& mapName, int layerId)
{
    lock.lock();
    MDMapEntry* owner = nullptr;
    if (MDMapLayer* layer = findLayer(layerId, &mapName, &owner))
        updateLayer(owner, layer);
    lock.unlock();
}

bool MDMapManager::setEnabledIfOnline(const String& mapName, bool enabled, bool showAll)
{
    // Checked before any flag changes, so an offline call leaves the entry as it was.
    if (!client || !client->isConnected())
        return false;
    lock.lock();
    MDMapEntry* entry = findEntry(mapName);
    if (entry) {
        entry->enabled = enabled;
        for (int k = 0; showAll && k < entry->layerCount(); k++)
            entry->layerAt(k)->visible = true;
        applyEntry(entry);
    }
    lock.unlock();
    // Only compares the pointer, which needs no lock.
    return entry != nullptr;
}

bool MDMapManager::checkMapName(const String& mapName)
{
    if (!mrc)
        return false;
    // With prefix "base" and name mode 1, "roads" is looked up as "base_roads"; without an entry
    // it is looked up as "roads".
    MDMapEntry* entry = findEntry(mapName);
    return mrc->findDynamicMap(entry ? fullName(entry) : mapName) != nullptr;
}

VLKObject* MDMapManager::findDmapObject(const MDMapEntry* entry, int objectId)
{
    // The component keeps a dynamic map with its canvas entry for the canvas's life, closed or not: the records of
    // a closed one are left over from its last opening.
    VLKPMap* map = mrc && entry ? mrc->findDynamicMap(fullName(entry)) : nullptr;
    // A map whose info has not been read is treated like one that is not there.
    if (!map || !map->infoRead)
        return nullptr;
    // One object serves the whole search: loadObject gets it for each layer in turn until one
    // reports a hit. It goes to the caller then, and is deleted here otherwise.
    VLKObject* object = new VLKObject;
    bool found = false;
    // The service's areas change the map's records under its lock.
    map->mapLock.lock();
    for (int i = 0; i < map->layerCount && !found; i++)
        found = map->loadObject(map->layers[i], object, objectId);
    map->mapLock.unlock();
    if (found)
        return object;
    delete object;
    return nullptr;
}
