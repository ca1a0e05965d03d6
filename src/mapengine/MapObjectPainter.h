// The painter of an object drawn over the map on the map canvas.
#pragma once

class Graphics;
class MapTransform;
class VLKObject;

class MapObjectPainter {
public:
    virtual ~MapObjectPainter() = default;
    virtual bool instanceof(int classId) const;
    // Draws object at the detail level into the off-screen graphics through the map view.
    virtual void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) = 0;
    // True when the screen point (x, y) hits object within tolerance pixels.
    virtual bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) = 0;
};
