// The map canvas's objects by drawing level: each level's objects in the order they were entered, and each object's
// entries found at once, so that entering and removing n objects costs time linear in n.
#include "mapengine/CanvasObjectList.h"

#include <algorithm>

#include "mapengine/CanvasObject.h"

void CanvasObjectList::add(int level, CanvasObject* object)
{
    const uint64_t sequence = nextSequence++;
    Level& entered = levels[level];
    entered.slots.resize(entered.slots.size() + 1, Slot{sequence, object});
    entered.live++;
    places[object].emplace_back(level, sequence);
    total++;
}

void CanvasObjectList::remove(CanvasObject* object)
{
    auto found = places.find(object);
    if (found == places.end())
        return;
    for (const auto& place : found->second) {
        auto level = levels.find(place.first);
        StdVector<Slot>& slots = level->second.slots;
        // The slots of a level keep rising sequence numbers through removals and compaction.
        int low = 0, high = slots.size() - 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (slots[middle].sequence < place.second)
                low = middle + 1;
            else
                high = middle;
        }
        slots[low].object = nullptr;
        level->second.live--;
        total--;
        compact(level);
    }
    places.erase(found);
}

void CanvasObjectList::removePaintedBy(MapObjectPainter* painter)
{
    std::vector<CanvasObject*> painted;
    for (const auto& entry : places)
        if (entry.first && entry.first->painter == painter)
            painted.push_back(entry.first);
    for (CanvasObject* object : painted)
        remove(object);
}

void CanvasObjectList::clear()
{
    if (visiting > 0) {
        for (auto& level : levels) {
            for (int i = 0; i < level.second.slots.size(); i++)
                level.second.slots[i].object = nullptr;
            level.second.live = 0;
        }
    } else {
        levels.clear();
    }
    places.clear();
    total = 0;
}

int CanvasObjectList::count(int level) const
{
    auto found = levels.find(level);
    return found == levels.end() ? 0 : found->second.live;
}

std::vector<CanvasObjectList::Entry> CanvasObjectList::entries() const
{
    std::vector<Entry> all;
    all.reserve(static_cast<size_t>(total));
    for (const auto& level : levels)
        visit(level.first, false, [&](CanvasObject* object) {
            all.push_back(Entry{level.first, object});
            return true;
        });
    return all;
}

void CanvasObjectList::compact(std::map<int, Level>::iterator level)
{
    Level& l = level->second;
    if (visiting > 0)
        return;
    if (l.live == 0) {
        levels.erase(level);
        return;
    }
    if (l.live * 2 >= l.slots.size())
        return;
    int kept = 0;
    for (int i = 0; i < l.slots.size(); i++)
        if (l.slots[i].object)
            l.slots[kept++] = l.slots[i];
    l.slots.resize(kept, l.slots[0]);
}
