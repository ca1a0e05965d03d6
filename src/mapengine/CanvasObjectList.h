// The map canvas's objects by drawing level: each level's objects in the order they were entered, and each object's
// entries found at once, so that entering and removing n objects costs time linear in n.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pelox/stdvector"

class CanvasObject;
class MapObjectPainter;

// Not locked: the canvas holds its lock around every use.
class CanvasObjectList {
public:
    struct Entry {
        int level;
        CanvasObject* object;
    };

    CanvasObjectList() = default;

    // Enters object at level, behind the objects already there (an object may be entered at one level more than once).
    void add(int level, CanvasObject* object);
    // Removes every entry of object.
    void remove(CanvasObject* object);
    // Removes every entry of the objects whose painter is painter.
    void removePaintedBy(MapObjectPainter* painter);
    void clear();
    // The number of entries at level, and at all levels.
    int count(int level) const;
    int size() const { return total; }
    // Calls visit (object) for the objects of level in the order they were entered (the reverse order when backwards)
    // until it answers false; answers false then, else true. visit may add and remove objects: the objects added are
    // not visited, those removed no more.
    template <typename Visit>
    bool visit(int level, bool backwards, Visit visitor) const
    {
        auto found = levels.find(level);
        if (found == levels.end())
            return true;
        // Nothing is compacted or erased meanwhile, so the slots stay where they are.
        Visiting guard(visiting);
        const StdVector<Slot>& slots = found->second.slots;
        const int n = slots.size();
        for (int k = 0; k < n; k++) {
            CanvasObject* object = slots[backwards ? n - 1 - k : k].object;
            if (object && !visitor(object))
                return false;
        }
        return true;
    }
    // Every entry, by ascending level and then in the order entered.
    std::vector<Entry> entries() const;

    CanvasObjectList(const CanvasObjectList&) = delete;
    CanvasObjectList& operator=(const CanvasObjectList&) = delete;

private:
    // An entry; its object is null once removed, until the level is compacted. Sequence numbers rise in each level.
    struct Slot {
        uint64_t sequence;
        CanvasObject* object;
    };
    struct Level {
        StdVector<Slot> slots;
        int live = 0;
    };
    // Where an object's entries are: level and sequence number.
    using Places = std::vector<std::pair<int, uint64_t>>;

    // Drops the removed slots of a level once they outnumber its entries, and the level when it has none left.
    void compact(std::map<int, Level>::iterator level);

    struct Visiting {
        explicit Visiting(int& depth) : depth(depth) { depth++; }
        ~Visiting() { depth--; }
        int& depth;
    };

    std::map<int, Level> levels;
    std::unordered_map<CanvasObject*, Places> places;
    uint64_t nextSequence = 0;
    int total = 0;
    // The visits in progress.
    mutable int visiting = 0;
};
