// A map object that carries its own painter: the base of everything the map canvas draws over the map.
#pragma once

#include <cstdint>

#include "mapengine/VLKObject.h"

class MapObjectPainter;

// Clones are plain VLKObjects: painter and extra word stay with the original.
class CanvasObject : public VLKObject {
public:
    CanvasObject() = default;
    ~CanvasObject() override;

    // Not owned.
    MapObjectPainter* painter = nullptr;
    // Free for subclasses.
    intptr_t extra = 0;

    CanvasObject(const CanvasObject&) = delete;
    CanvasObject& operator=(const CanvasObject&) = delete;
};
