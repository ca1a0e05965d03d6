// An object drawn on the map canvas above the map that the user can pick: its input and info faces and its outline.
#pragma once

#include <cstdint>

#include "mapengine/CanvasObject.h"

class ObjectInfoProvider;
class ObjectPainter;

// The outline's length is the pointCount inherited from VLKObject: a MapLayer has no packed record (data stays
// null), so the engine's own geometry decoding finds nothing in it, and the count means the entries of xs and ys.
class MapLayer : public CanvasObject {
public:
    // Id -1, no layer, painter or faces, no points.
    MapLayer();
    // Frees the point arrays.
    ~MapLayer() override;
    // Only OID_MAPLAYER: a MapLayer does not pass for a map object.
    bool instanceof(int classId) const override;

    // Replaces the outline by a copy of the count points (freeing the previous arrays); count <= 0 empties it.
    void setPoints(const int* newXs, const int* newYs, int count);

    // Not owned; null when the object takes no input.
    ObjectPainter* objectHandler = nullptr;
    // Not owned; null when the object has no info text.
    ObjectInfoProvider* infoProvider = nullptr;
    // Owned, pointCount entries each, in map units; null when pointCount is 0.
    int* xs = nullptr;
    int* ys = nullptr;
    // Left to the object's owner.
    intptr_t ownerData = 0;
};
