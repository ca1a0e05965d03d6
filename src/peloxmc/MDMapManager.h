// The dynamic maps the client shows over its base map, read from the "dmap[n]" settings and switched by node name.
#pragma once

#include <atomic>
#include <vector>

#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/TriggerClient.h"
#include "peloxmrc/MRCEventHandler.h"

class AppContext;
class MDMapEntry;
class MDMapLayer;
class MRC;
class PeloxClient;
class PeloxMLC;
class VLKObject;

// Entries come from the settings "dmap[0]" to "dmap[19]" (every key is tried; a missing one is skipped), one
// MDMMSettingParser line each. The entries' update intervals set the trigger period: the greatest common divisor
// of them in seconds, at least 1.
//
// Threads: the entry list changes under lock (addEntry and the settings); the other operations run on the UI thread;
// onTrigger runs on the application trigger's thread and takes the lock too. The trigger is never asked while the
// lock is held. Commands are sent under the lock: the command API only hands each record to the map service client,
// which queues it for its own thread.
class MDMapManager : public MRCEventHandler, public TriggerClient {
public:
    static constexpr int SETTINGS = 20;
    // The id before the first entry's.
    static constexpr int FIRST_ID = 1974;

    MDMapManager();
    // Leaves the trigger, then deletes the command API and the entries.
    ~MDMapManager() override;

    // The panel's application (its parameters and trigger), its map command component, which takes the manager
    // as its event handler (may be null), and its map service client (may be null), which becomes the listener of
    // the manager's map command API. The map prefix is the parameter "map"; then every settings line is read.
    void loadSettings(AppContext* app, MRC* mrc, PeloxClient* client = nullptr);
    // Sends every entry again (after a connection to the map service): the enabled maps are closed and opened, the
    // others opened and closed, then each entry's layers are enabled or disabled by their visible flags. A client
    // given replaces the listener of the command API.
    void refresh(PeloxClient* client = nullptr);

    // Every entry of node gets enabled and is sent; with showAllLayers its layers become visible. True when one
    // matched.
    bool setEnabled(const String& node, bool enabled, bool showAllLayers);
    // -1 when no entry has node; else how many of node's entries are enabled.
    int countEnabled(const String& node);
    // Whether the map command component has a dynamic map of the full name of mapName's entry (of mapName itself
    // without an entry).
    bool checkMapName(const String& mapName);
    // The object of objectId in the dynamic map that the map command component shows for the entry (by its full
    // name), its layers searched in order; a new object the caller deletes, whose attributes are read under the
    // map's lock (object->layer->map). Null without the component, the entry, its open map or such an object.
    VLKObject* findDmapObject(const MDMapEntry* entry, int objectId);
    // With the map service client connected and an entry of mapName: sets its enabled flag (with showAllLayers
    // every layer visible) and sends it; false otherwise.
    bool setEnabledIfOnline(const String& mapName, bool enabled, bool showAllLayers);
    // Sends the entry of mapName, if any.
    void applyEntryByName(const String& mapName);
    // Sends the entry: its map opened or closed by its enabled flag; an open one's layers enabled or disabled by
    // their visible flags.
    void applyEntry(MDMapEntry* entry);

    // The entry of mapName reused (its interval updated) or appended; the trigger period recomputed.
    MDMapEntry* addEntry(const String& mapName, int nameMode, int updateInterval, bool enabled);
    // The entry of mapName leaves the list: its map is closed, then it is deleted.
    void removeEntry(const String& mapName);
    MDMapEntry* findEntry(const String& mapName);
    MDMapEntry* entryAt(int index);
    int entryCount();
    // The entry's full map name under the map prefix.
    String fullName(const MDMapEntry* entry);
    // False without an entry of mapName.
    bool isEnabled(const String& mapName);
    // The entry is not the base map's (its map name differs from the map prefix).
    bool isCustomMap(const MDMapEntry* entry);

    // Layer records. A map name given (not null) names the entry; without one any entry is searched. An unknown map
    // name, or a record to create without a map name, answers null.
    // The record of layerId, its entry in *owner when asked for; null when none.
    MDMapLayer* findLayer(int layerId, const String* mapName, MDMapEntry** owner = nullptr);
    // The record found or made in the named entry, with visible and, unless secondFlag is 2, the second flag.
    MDMapLayer* addLayer(int layerId, bool visible, int secondFlag, const String* mapName);
    // addLayer without touching the second flag.
    MDMapLayer* setLayerVisibleCreate(int layerId, const String* mapName, bool visible);
    // The record of layerId (in any entry): a changed visible flag is stored and sent.
    void setLayerVisible(int layerId, bool visible);
    // The record of layerId (in any entry) is deleted; a visible one is first hidden and sent.
    void removeLayer(int layerId);
    // Sends the record of layerId in mapName's entry.
    void updateLayerById(const String& mapName, int layerId);
    // Whether the record of layerId (in any entry, or in mapName's) is visible; false without one.
    bool isLayerVisible(int layerId);
    bool isLayerVisibleIn(int layerId, const String& mapName);
    // Every record of mapName's entry, or of every entry of node, made visible.
    void showAllLayers(const String& mapName);
    void showAllLayersOfNode(const String& node);
    const String& getMapPrefix() const { return mapPrefix; }
    // The map command API the manager sends through; null before loadSettings.
    PeloxMLC* getCommands() const { return mlc; }
    int getTriggerInterval() const { return triggerInterval.load(); }

    // Event handler face: the map command component's notifications need nothing of the manager.
    void objectPressed(const String&) override {}
    void objectReleased(const String&) override {}
    void objectEntered(const String&) override {}
    void objectExited(const String&) override {}
    void objectDragged(const String&) override {}
    void objectMoved(const String&) override {}
    void viewChanged(int, int, int, int, double, bool) override {}
    void commandAnswered(int, int) override {}

    // Trigger face: the trigger period; a tick restarts the update watch of the first entry with an update interval
    // that has run out (one per tick).
    int getInterval() override;
    void onTrigger() override;

    MDMapManager(const MDMapManager&) = delete;
    MDMapManager& operator=(const MDMapManager&) = delete;

private:
    // Under lock: opens or closes the full names of the n entries whose enabled flag is state (the base map and
    // empty names left out), first against state and then by it, then sends their layers.
    void applyAll(int n, bool state);
    // Under lock: "DMEPs" for names (nothing when there are none).
    void sendMaps(const std::vector<String>& names, bool add);
    // Under lock: the entry's layers, the visible ones enabled, then the others disabled.
    void applyLayers(MDMapEntry* entry);
    // Under lock: one "ControlLayer" of up to count of the entry's layers whose visible flag is visible (all of them
    // when all); nothing for none.
    void controlEntryLayers(MDMapEntry* entry, int count, bool all, bool visible);
    // Under lock: one "ControlLayer" for the record alone.
    void updateLayer(MDMapEntry* entry, MDMapLayer* layer);
    // The greatest common divisor of two intervals of at least 1, by repeated subtraction.
    static int commonInterval(int a, int b);
    // Under lock: the new trigger period for an entry's interval; true when the manager is to register.
    bool followInterval(int interval);

    AppContext* app = nullptr;
    MRC* mrc = nullptr;
    // Made in loadSettings; every command goes through it.
    PeloxMLC* mlc = nullptr;
    // The listener of mlc.
    PeloxClient* client = nullptr;
    // MDMapEntry, owned, in settings order.
    Vector entries{4};
    Mutex lock;
    String mapPrefix;
    std::atomic<int> triggerInterval{0};
    int entryCounter = FIRST_ID;
};
