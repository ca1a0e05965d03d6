// One satellite picture over the map: the map rectangle it shows, the map's scale it was fetched at and its bitmap.
#pragma once

#include "maplet/MapLayer.h"

class Image;

class SatImage : public MapLayer {
public:
    // The drawing level of a new picture; level 0 draws it over everything.
    static constexpr int NEW_LEVEL = 10;

    // Not placed (x0 = -1), no bitmap.
    SatImage() = default;
    // The picture of the map rectangle (x0, y0) to (x1, y1) at scale (map units a pixel); bitmap is taken over.
    SatImage(int x0, int y0, int x1, int y1, double scale, Image* bitmap);
    // Deletes the bitmap.
    ~SatImage() override;

    bool isPlaced() const { return x0 != -1; }
    // Whether the map point lies in the rectangle, edges included.
    bool holds(int x, int y) const;
    // Whether the rectangle shares more than an edge with the rectangle (left, top) to (right, bottom).
    bool overlaps(int left, int top, int right, int bottom) const;

    int x0 = -1;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    double scale = 0;
    // Owned; null: the picture is never drawn.
    Image* bitmap = nullptr;
    // Taken off the map by setImagesVisible, kept to be shown again.
    bool hidden = false;
    int level = NEW_LEVEL;

    SatImage(const SatImage&) = delete;
    SatImage& operator=(const SatImage&) = delete;
};
