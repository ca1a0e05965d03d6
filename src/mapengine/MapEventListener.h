// The painter of a map on the canvas, as the map views call it: which layers a view shows.
#pragma once

#include "mbase/Object.h"

class MapTransform;

class MapEventListener : public Object {
public:
    bool instanceof(int classId) const override;
    // Sets one byte per layer of the painter's map to non-zero for each layer visible in view.
    virtual void getVisibleLayers(MapTransform* view, unsigned char* flags) = 0;
};
