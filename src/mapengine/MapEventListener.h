// The painter of a map on the canvas: which layers a view shows, and how the map is drawn and picked.
#pragma once

#include "mbase/Object.h"

class Graphics;
class MapCanvas;
class MapTransform;
class VLKObject;
class VLKObjectCursor;
class VLKPMap;

// The defaults draw and find nothing, so a painter overrides only what it does.
class MapEventListener : public Object {
public:
    bool instanceof(int classId) const override;
    // Called by MapCanvas::addMap.
    virtual void setMap(VLKPMap* map, MapCanvas* canvas);
    // Sets one byte per layer of the painter's map to non-zero for each layer visible in view.
    virtual void getVisibleLayers(MapTransform* view, unsigned char* flags) = 0;
    // Drawn at level 0, before the layers.
    virtual void paintMap(Graphics* graphics, MapTransform* view);
    // Draws the objects of the started cursor at level; true when the entry has nothing more to draw at level.
    virtual bool paintLayer(VLKObjectCursor* cursor, int level);
    // Looks for an object under (x, y) among the cursor's; leaves each candidate in result before answering
    // false, and answers true when the search in this entry is over.
    virtual bool pickObjects(VLKObjectCursor* cursor, MapTransform* view, int level, int x, int y, int tolerance,
                             VLKObject*& result);
    // Like getVisibleLayers, and also gives each layer's least object size in pixels and least detail level to
    // request for view; false when no layer is visible. The default requests nothing.
    virtual bool getLayerRequest(MapTransform* view, unsigned char* flags, int* minPixels, int* minDetail);
    // Where the object's symbol was moved to in the last draw, in pixels; false (and 0, 0) when it stayed put.
    virtual bool getDisplacement(int objectId, int& dx, int& dy);
};
