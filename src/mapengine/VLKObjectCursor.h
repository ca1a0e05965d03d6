// A reusable walk over the objects of one map layer that meet inclusion rectangles and no exclusion rectangle.
#pragma once

#include <cstdint>

#include "mapengine/ObjectQuery.h"
#include "mapengine/VLKObject.h"

class Rectangle;
class VLKPLayer;
class VLKPMap;

// Hands out one work object that every accepted record refills: keep a clone to hold an object beyond the next
// call. Used under the map's mapLock; init restarts the walk.
class VLKObjectCursor {
public:
    explicit VLKObjectCursor(VLKPMap* map);
    virtual ~VLKObjectCursor();

    // Copies count rectangles (raster units; the first excluded of them exclude); no rectangles accept every
    // object that no exclusion rectangle meets. Bounds are inclusive on every side.
    virtual void init(VLKPLayer* layer, const Rectangle* rectangles, int count, int excluded);
    // The pending object if any, else the next accepted object; null at the end.
    virtual VLKObject* next();
    // The object next will hand out, without handing it out.
    virtual VLKObject* peek();
    // The layer of the walk; null before the first init.
    VLKPLayer* getLayer() const { return layer; }

    VLKObjectCursor(const VLKObjectCursor&) = delete;
    VLKObjectCursor& operator=(const VLKObjectCursor&) = delete;

private:
    bool accepts(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
    // Fills the work object from the accepted record at block + offset whose anchor and extent were read.
    void decodeHit(const unsigned char* block, int offset, int x, int y, int width, int height);
    // Adds a record of length bytes and its length word to the layer's visited bytes.
    void countVisited(int length);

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
