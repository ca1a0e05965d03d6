// An image the client places on the map: drawn by its owner's painter at its map position, with an anchor, a text
// and a number that tells its owner what it is.
#pragma once

#include "maplet/MapLayer.h"
#include "mbase/String.h"

class Image;

class MMCImageObject : public MapLayer {
public:
    static constexpr int CLASS_ID = 1204;

    // Not placed (x = -1), no image, anchor (0, 0).
    MMCImageObject() { x = -1; }
    bool instanceof(int classId) const override { return classId == CLASS_ID || MapLayer::instanceof(classId); }

    // Placed when x >= 0.
    bool isPlaced() const { return x >= 0; }

    String text;
    // Borrowed from the skin's image strip; null: the object is never drawn nor hit.
    Image* image = nullptr;
    int number = 0;
    bool dragged = false;
    // The image's left edge lies anchorX left of the object's screen point, its bottom edge anchorY below it.
    int anchorX = 0;
    int anchorY = 0;
    // The canvas level the object is drawn at (0: on top when the canvas shows its image).
    int level = 0;
};
