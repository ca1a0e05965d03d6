// The map canvas's objects by drawing level: each level's objects in the order they were entered, and each object's
// entries found at once, so that entering and removing n objects costs time linear in n.
#pragma once

#include <map>
#include <unordered_map>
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
        const StdVector<CanvasObject*>& slots = found->second.slots;
        const int n = slots.size();
        for (int k = 0; k < n; k++) {
            CanvasObject* object = slots[backwards ? n - 1 - k : k];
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
    // A level's objects in the order entered; a removed one leaves a null slot until the level is compacted.
    struct Level {
        StdVector<CanvasObject*> slots;
        int live = 0;
    };
    struct Place {
        int level;
        int slot;
    };
    // Where an object's entries are. The map commands enter each object at four levels: those four are kept inline.
    struct Places {
        static constexpr int INLINE = 4;
        int count = 0;
        Place first[INLINE];
        std::vector<Place> more;
        Place& operator[](int i) { return i < INLINE ? first[i] : more[static_cast<size_t>(i - INLINE)]; }
        void add(const Place& place);
    };

    // Drops the removed slots of a level once they outnumber its entries (telling the objects moved where they are
    // now), and the level when it has none left.
    void compact(std::map<int, Level>::iterator level);

    struct Visiting {
        explicit Visiting(int& depth) : depth(depth) { depth++; }
        ~Visiting() { depth--; }
        int& depth;
    };

    std::map<int, Level> levels;
    std::unordered_map<CanvasObject*, Places> places;
    int total = 0;
    // The visits in progress.
    mutable int visiting = 0;
};
