// The map canvas's objects by drawing level: each level's objects in the order they were entered, and each object's
// entries found at once, so that entering and removing n objects costs time linear in n.
#include "mapengine/CanvasObjectList.h"

#include "mapengine/CanvasObject.h"

// Keeps two views of the same entries in step: each level's slots in order, and for each object
// the places of its slots. Removal looks up the places, nulls those slots and then compacts the
// levels, which rewrites the places of objects that move. While a visit runs, slots are only
// nulled, so its indexes stay valid.
void CanvasObjectList::Places::add(const Place& place)
{
    if (count < INLINE)
        first[count] = place;
    else
        more.push_back(place);
    count++;
}

void CanvasObjectList::add(int level, CanvasObject* object)
{
    Level& entered = levels[level];
    const int slot = entered.slots.size();
    entered.slots.resize(slot + 1, object);
    entered.live++;
    places[object].add(Place{level, slot});
    total++;
}

void CanvasObjectList::remove(CanvasObject* object)
{
    auto found = places.find(object);
    if (found == places.end())
        return;
    Places& where = found->second;
    for (int i = 0; i < where.count; i++) {
        Level& level = levels.find(where[i].level)->second;
        level.slots[where[i].slot] = nullptr;
        level.live--;
        total--;
    }
    // Compacting moves only entries still there, none of the object's.
    for (int i = 0; i < where.count; i++) {
        // Looked up again because an object entered twice at a level may have had that level
        // erased in the previous round.
        auto level = levels.find(where[i].level);
        if (level != levels.end())
            compact(level);
    }
    places.erase(found);
}

void CanvasObjectList::removePaintedBy(MapObjectPainter* painter)
{
    // Collected first, since remove erases from places and would break a loop over it.
    std::vector<CanvasObject*> painted;
    for (const auto& entry : places)
        if (entry.first && entry.first->painter == painter)
            painted.push_back(entry.first);
    for (CanvasObject* object : painted)
        remove(object);
}

void CanvasObjectList::clear()
{
    // A running visit still refers to a level's slots, so they are emptied in place and it skips
    // the nulls.
    if (visiting > 0) {
        for (auto& level : levels) {
            for (int i = 0; i < level.second.slots.size(); i++)
                level.second.slots[i] = nullptr;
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
    // Of 10 slots, 5 live ones are left alone, while 4 trigger compacting; the cost is thus spread
    // over many removals.
    if (l.live * 2 >= l.slots.size())
        return;
    int kept = 0;
    for (int i = 0; i < l.slots.size(); i++) {
        CanvasObject* object = l.slots[i];
        if (!object)
            continue;
        if (kept != i) {
            // Matching the old slot as well as the level tells apart several entries of one object
            // at the same level.
            Places& where = places.find(object)->second;
            for (int k = 0; k < where.count; k++)
                if (where[k].level == level->first && where[k].slot == i)
                    where[k].slot = kept;
        }
        l.slots[kept++] = object;
    }
    // This only shrinks, so the second argument is a mere filler; slot 0 exists because live is
    // above 0 here.
    l.slots.resize(kept, l.slots[0]);
}
