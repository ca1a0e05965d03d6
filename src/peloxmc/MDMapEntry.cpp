// One dynamic map of the dynamic map manager: its names, whether it is open, its layers and its update period.
#include "peloxmc/MDMapEntry.h"

#include "peloxmc/MDMapLayer.h"

// Holds the state of one map and owns its layer records, kept in the order they were added and
// found by a linear scan. Nothing here locks or sends a command; that is left to the caller.
MDMapEntry::MDMapEntry(const String& mapName, int nameMode, int id, bool enabled)
    : enabled(enabled), mapName(mapName), id(id), nameMode(nameMode)
{
}

MDMapEntry::~MDMapEntry() { layers.removeAllElements(true); }

String MDMapEntry::fullName(const String& prefix) const
{
    String name;
    // Prefix "base" and map "roads" give "base_roads" in mode 1 and "roads_base" in mode 2. An
    // empty prefix still leaves the "_".
    if (nameMode == PREFIX_FIRST)
        name.append(prefix).append(u"_").append(mapName);
    else if (nameMode == PREFIX_LAST)
        name.append(mapName).append(u"_").append(prefix);
    else
        name.append(mapName);
    return name;
}

MDMapLayer* MDMapEntry::findLayer(int layerId) const
{
    for (int i = 0; i < layers.size(); i++) {
        MDMapLayer* layer = layerAt(i);
        if (layer->layerId == layerId)
            return layer;
    }
    return nullptr;
}

// Does not look for an existing record. findLayer answers the first of two equal ids, so callers
// search before they add.
MDMapLayer* MDMapEntry::addLayer(int layerId)
{
    MDMapLayer* layer = new MDMapLayer(layerId);
    layers.addElement(layer);
    return layer;
}

MDMapLayer* MDMapEntry::layerAt(int index) const { return static_cast<MDMapLayer*>(layers.elementAt(index)); }
