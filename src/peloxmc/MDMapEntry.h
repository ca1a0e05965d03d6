// One dynamic map of the dynamic map manager: its names, whether it is open, its layers and its update period.
#pragma once

#include "mbase/Object.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"

class MDMapLayer;

class MDMapEntry : public Object {
public:
    // How the full map name is made from the map name and the manager's map prefix.
    static constexpr int NAME_ALONE = 0;
    static constexpr int PREFIX_FIRST = 1;
    static constexpr int PREFIX_LAST = 2;

    MDMapEntry(const String& mapName, int nameMode, int id, bool enabled);
    // Deletes the layer records.
    ~MDMapEntry() override;

    // The full name under prefix: the map name alone, prefix + "_" + map name (mode 1) or map name + "_" + prefix
    // (mode 2); any other mode counts as 0.
    String fullName(const String& prefix) const;
    // The record of layerId, or null.
    MDMapLayer* findLayer(int layerId) const;
    // Appends a new record of layerId (owned by the entry) and answers it.
    MDMapLayer* addLayer(int layerId);
    int layerCount() const { return layers.size(); }
    MDMapLayer* layerAt(int index) const;

    bool enabled;
    // MDMapLayer records, owned.
    Vector layers{4};
    String mapName;
    // Empty when none.
    String nodeName;
    // Seconds; 0: no periodic update.
    int updateInterval = 0;
    int id;
    Stopwatch lastUpdate;
    int nameMode;

    MDMapEntry(const MDMapEntry&) = delete;
    MDMapEntry& operator=(const MDMapEntry&) = delete;
};
