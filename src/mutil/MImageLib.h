// An image strip: one source image holding a row of equal cells (icons, button states, frames), drawn cell by cell.
#pragma once

#include "mbase/Hashtable.h"
#include "mbase/Object.h"

class Graphics;
class Image;
class Rectangle;

constexpr int OID_MIMAGELIB = 262;

class MImageLib : public Object {
public:
    // Takes ownership of sourceImage. A negative cellCount means square cells (width / height of them).
    MImageLib(Image* sourceImage, int cellCount, bool transparentCorner);
    // Deletes the cached cell images and the source.
    ~MImageLib() override;

    bool instanceof(int classId) const override;

    // Draws cell index with its top-left corner at (x, y); nothing for an index outside the strip.
    virtual void drawCell(int index, Graphics* g, int x, int y, int alpha);
    // Draws the source rectangle region at (x, y) at its own size.
    virtual void drawRegion(const Rectangle* region, Graphics* g, int x, int y, int alpha);
    // A copy of the source rectangle, made once and then cached; owned by the strip. Null without a source or for
    // a region no image can be made of.
    virtual Image* getCellImage(const Rectangle& region);
    virtual int getCellSize(bool vertical);
    // With a transparent corner: the extent of the cell up to its last pixel not of the corner colour; else the
    // cell size. 0 for an index outside the strip.
    virtual int getContentSize(int index, bool vertical);
    virtual bool isTransparentAt(int index, int x, int y);
    // True outside the region's size, else whether the source pixel there has the corner colour.
    virtual bool isTransparentIn(const Rectangle& region, int x, int y);

    MImageLib(const MImageLib&) = delete;
    MImageLib& operator=(const MImageLib&) = delete;

    int cellCount = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int width = 0;
    int height = 0;
    bool transparentCorner;
    bool keyApplied = false;
    Image* sourceImage;
    Hashtable cache;
    int* contentWidths = nullptr;
    int* contentHeights = nullptr;

private:
    int cornerColor();
};
