// One satellite picture over the map.
#include "peloxmc/SatImage.h"

#include "mawt/Image.h"

SatImage::SatImage(int left, int top, int right, int bottom, double pictureScale, Image* picture)
    : x0(left), y0(top), x1(right), y1(bottom), scale(pictureScale), bitmap(picture)
{
}

SatImage::~SatImage() { delete bitmap; }

bool SatImage::holds(int x, int y) const { return isPlaced() && x >= x0 && x <= x1 && y >= y0 && y <= y1; }

bool SatImage::overlaps(int left, int top, int right, int bottom) const
{
    // With x0 = 0 and x1 = 100, a rectangle starting at left = 100 fails left < x1, although holds
    // still accepts x = 100.
    return isPlaced() && x0 < right && left < x1 && y0 < bottom && top < y1;
}
