// The satellite pictures over the map: their list from the coarsest to the finest, their places on the map canvas
// and their drawing, each scaled into the screen rectangle its map rectangle covers.
#pragma once

#include <cstddef>
#include <vector>

#include "mapengine/MapObjectPainter.h"
#include "maplet/ObjectPainter.h"
#include "mbase/Mutex.h"

class MapCanvas;
class SatImage;

// Threads: pictures are added, moved between levels, hidden and removed on the UI thread, while the canvas's render
// thread paints and hit-tests those it holds. lock guards the list and each picture's level and hidden flag; it is
// held around the canvas calls that put pictures on the canvas or take them off (lock, then the canvas's lock), and
// the render thread never takes it: paint and hitTest read only what a picture keeps for its whole life. A picture
// leaves the canvas, which waits for a draw in progress, before it is deleted.
class SatImageComponent : public MapObjectPainter, public ObjectPainter {
public:
    static constexpr int OID_MAP_OBJECT_PAINTER = 354;
    static constexpr int OID_OBJECT_PAINTER = 510;
    // Pictures kept at most; the coarsest (of equal ones the oldest) goes for a new one.
    static constexpr int MAX_IMAGES = 8;
    // A picture is not drawn in a view whose scale is this many times finer than the picture's.
    static constexpr double FINEST_FACTOR = 8.0;
    static constexpr int OPAQUE = 256;

    SatImageComponent() = default;
    // Takes the pictures off the canvas and deletes them.
    ~SatImageComponent() override;
    bool instanceof(int classId) const override;

    // The canvas the pictures go on (not owned); set before the first picture is added.
    void setCanvas(MapCanvas* mapCanvas) { canvas = mapCanvas; }
    // Takes picture over (it becomes its own painter and handler): inserted before the first picture of a smaller
    // scale, so that equal scales keep their order; when others follow it, they are taken off the canvas and it and
    // each one after it that is not hidden go on again in list order, at its level. The canvas repaints.
    void add(SatImage* picture);
    // The last picture shown that holds the map point, or null.
    SatImage* imageAt(int x, int y);
    // Puts a picture of the list that is shown on the canvas again at level; false for any other.
    bool setLevel(SatImage* picture, int level);
    // Of the pictures overlapping the map rectangle: show false takes those shown off the canvas and deletes them
    // (remove) or hides them; show true puts the hidden ones on again at level 0, each with the shown ones after it.
    void setImagesVisible(bool show, bool remove, int left, int top, int right, int bottom);
    // Takes every picture off the canvas and deletes it.
    void clear();
    int size();
    // The picture at index (coarsest first), or null; for the tests.
    SatImage* imageAtIndex(int index);

    // The bitmap scaled into the screen rectangle of the picture's map rectangle: not in a tilted or turned view,
    // not in a view more than FINEST_FACTOR times finer than the picture, not for a rectangle reaching past the int
    // range or without width or height.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    // The map point under the screen point lies in the picture's rectangle.
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;
    // Pictures take no input.
    int handleObjectEvent(VLKObject*, int, int, int, bool, int, int) override { return 0; }

    // The screen rectangle picture covers in view, false when it is not drawn there (see paint).
    static bool screenRectangle(MapTransform* view, const SatImage& picture, int& x, int& y, int& width, int& height);

    SatImageComponent(const SatImageComponent&) = delete;
    SatImageComponent& operator=(const SatImageComponent&) = delete;

private:
    // Under lock: on the canvas at the picture's level, or off it.
    void attach(SatImage* picture);
    void detach(SatImage* picture);
    // Under lock: the pictures from index on taken off the canvas, then each that is not hidden put on again at level.
    void relevel(size_t index, int level);
    void repaint();

    Mutex lock;
    MapCanvas* canvas = nullptr;
    // Owned; from the largest scale to the smallest.
    std::vector<SatImage*> images;
};
