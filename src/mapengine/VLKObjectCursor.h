// A reusable walk over the objects of one map layer that meet inclusion rectangles and no exclusion rectangle.
#pragma once

#include <climits>
#include <cstdint>

#include "mapengine/ObjectQuery.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKPMap.h"
#include "protocol/FieldCodecs.h"

class Rectangle;
class VLKPLayer;

// Hands out one work object that every accepted record refills: keep a clone to hold an object beyond the next
// call. Used under the map's mapLock; init restarts the walk.
class VLKObjectCursor {
public:
    explicit VLKObjectCursor(VLKPMap* map);
    virtual ~VLKObjectCursor();

    // Copies count rectangles (raster units; the first excluded of them exclude); no rectangles accept every
    // object that no exclusion rectangle meets. Bounds are inclusive on every side.
    virtual void init(VLKPLayer* layer, const Rectangle* rectangles, int count, int excluded);
    // The pending object if any, else the next accepted object; null at the end. Inline and not virtual: the
    // walk over the candidates runs in the caller's loop (forced: for its size the compiler would keep it out of
    // line, and each object handed out would pay a call).
    [[gnu::always_inline]] VLKObject* next() {
        if (pending) {
            VLKObject* p = pending;
            pending = nullptr;
            return p;
        }
        if (!layer)
            return nullptr;
        const unsigned char* block;
        int offset, length;
        while (query.next(block, offset, length)) {
            // The box is tested on the packed record: only a hit is decoded.
            const unsigned char* r = block + offset;
            int x = readIntBE(r + 4), y = readIntBE(r + 8);
            int width = point ? 0 : readIntBE(r + 12), height = point ? 0 : readIntBE(r + 16);
            int64_t x0 = x, y0 = y, x1 = x0 + width, y1 = y0 + height;
            bool accepted = single ? singleX0 <= x1 && x0 <= singleX1 && singleY0 <= y1 && y0 <= singleY1
                                   : accepts(x0, y0, x1, y1);
            if (!accepted) {
                if (countAll)
                    countVisited(length);
                continue;
            }
            VLKPMap::decodeRecord(layer, point, &work, block, offset, x, y, width, height);
            countVisited(length);
            return &work;
        }
        return nullptr;
    }
    // The object next will hand out, without handing it out.
    VLKObject* peek() {
        if (!pending)
            pending = next();
        return pending;
    }
    // The layer of the walk; null before the first init.
    VLKPLayer* getLayer() const { return layer; }

    VLKObjectCursor(const VLKObjectCursor&) = delete;
    VLKObjectCursor& operator=(const VLKObjectCursor&) = delete;

private:
    bool accepts(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
    // Adds a record of length bytes and its length word to the layer's visited bytes.
    void countVisited(int length) {
        // Saturates: a map drawn often between two benchmark rounds would run past the int range.
        int& count = *visited;
        count = count > INT_MAX - (length + 4) ? INT_MAX : count + length + 4;
    }

    VLKPMap* map;
    VLKPLayer* layer = nullptr;
    VLKObject* pending = nullptr;
    ObjectQuery query;
    Rectangle* rectangles = nullptr;
    int capacity = 0;
    int count = 0;
    int excluded = 0;
    // Whether the layer's records are points (no extent), taken at init.
    bool point = false;
    // Taken at init: the layer's visited-bytes count and whether records that are not handed out count too.
    int* visited = nullptr;
    bool countAll = false;
    // The bounds of the one inclusion rectangle when there is nothing else to test (the common case of painting).
    bool single = false;
    int64_t singleX0 = 0, singleY0 = 0, singleX1 = 0, singleY1 = 0;
    VLKObject work;
};
