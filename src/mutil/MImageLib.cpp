// An image strip: cells drawn from one source image, cached cell copies, content extents and transparency tests.
#include "mutil/MImageLib.h"

#include <cstring>

#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mbase/String.h"

// Treats one source image as a horizontal strip, turning a cell index into a rectangle starting at
// index * cellWidth, which the region methods then draw or test. The colour of the source's
// bottom-right pixel stands for transparency when transparentCorner is set. drawRegion sets that
// colour on the source lazily and getCellImage takes it off again before copying, with keyApplied
// recording the current state between them. Content extents are measured on first request and kept
// per cell.
MImageLib::MImageLib(Image* sourceImage, int cellCount, bool transparentCorner)
    : cellCount(cellCount), transparentCorner(transparentCorner), sourceImage(sourceImage), cache(50, 1.5) {
    if (sourceImage == nullptr) {
        // With a count of zero, every index fails the range checks, so drawCell and
        // isTransparentAt never reach the missing source.
        this->cellCount = 0;
        Log::getLog()->log(String("MImageLib::MImageLib() Invalid image passed, skipping"), 4);
        return;
    }
    width = sourceImage->getWidth();
    if (width <= 0) {
        this->cellCount = 0;
        Log::getLog()->log(String("MImageLib invalid source image"), 4);
        return;
    }
    height = sourceImage->getHeight();
    // A 64 by 16 source with count -1 gives 4 cells; a 10 by 16 one divides to 0 and is raised to
    // a single cell.
    if (this->cellCount < 0 && height != 0) {
        this->cellCount = width / height;
        if (this->cellCount <= 0) {
            this->cellCount = 1;
        }
    }
    if (this->cellCount <= 0) {
        this->cellCount = 0;
        return;
    }
    // Integer division: a width of 100 with 3 cells gives 33, and the last pixel column belongs to
    // no cell.
    cellWidth = width / this->cellCount;
    cellHeight = height;
    contentHeights = new int[this->cellCount];
    contentWidths = new int[this->cellCount];
    // Filling every byte with 0xFF makes each int -1, meaning not measured yet; 0 cannot serve,
    // being the valid extent of an empty cell.
    memset(contentHeights, 0xFF, sizeof(int) * this->cellCount);
    memset(contentWidths, 0xFF, sizeof(int) * this->cellCount);
}

MImageLib::~MImageLib() {
    cache.clear(true, true);
    delete sourceImage;
    delete[] contentWidths;
    delete[] contentHeights;
}

bool MImageLib::instanceof(int classId) const {
    return classId == OID_MIMAGELIB || Object::instanceof(classId);
}

int MImageLib::cornerColor() {
    return sourceImage->getPixel(width - 1, height - 1);
}

void MImageLib::drawCell(int index, Graphics* g, int x, int y, int alpha) {
    if (index < 0 || index >= cellCount) {
        return;
    }
    Rectangle cell(index * cellWidth, 0, cellWidth, cellHeight);
    drawRegion(&cell, g, x, y, alpha);
}

void MImageLib::drawRegion(const Rectangle* region, Graphics* g, int x, int y, int alpha) {
    if (sourceImage == nullptr) {
        return;
    }
    if (transparentCorner && !keyApplied) {
        keyApplied = true;
        Color key;
        key.setRGB(cornerColor());
        sourceImage->setTransparentColor(key);
    }
    if (region != nullptr) {
        g->drawImage(sourceImage, x, y, region->width, region->height, region->x, region->y, region->width,
                     region->height, alpha);
    }
}

Image* MImageLib::getCellImage(const Rectangle& region) {
    Image* cached = static_cast<Image*>(cache.get(&region));
    if (cached != nullptr || sourceImage == nullptr) {
        return cached;
    }
    Image* image = Image::createImage(region.width, region.height, 0);
    if (image == nullptr) {
        return nullptr;
    }
    // The copy takes the corner-coloured pixels as they are; the next drawRegion sets the key again.
    if (keyApplied) {
        keyApplied = false;
        sourceImage->clearTransparentColor();
    }
    Graphics* g = image->getGraphics(nullptr);
    if (g != nullptr) {
        // The whole source is drawn shifted, so for a region at x 32 source column 32 lands on
        // column 0 of the copy.
        g->drawImage(sourceImage, -region.x, -region.y, 256);
        delete g;
    }
    if (transparentCorner) {
        Color key;
        // The colour comes from the source's corner, since the region's own corner may hold a
        // different one.
        key.setRGB(cornerColor());
        image->setTransparentColor(key);
    }
    // The key is a copy because the entry outlives this call, while region belongs to the caller.
    cache.put(new Rectangle(region), image, true, false);
    return image;
}

int MImageLib::getCellSize(bool vertical) {
    return vertical ? cellHeight : cellWidth;
}

int MImageLib::getContentSize(int index, bool vertical) {
    if (!transparentCorner) {
        return getCellSize(vertical);
    }
    if (contentHeights == nullptr || index < 0 || index >= cellCount) {
        return 0;
    }
    const int corner = cornerColor();
    const int x0 = cellWidth * index;
    if (!vertical) {
        if (contentWidths[index] != -1) {
            return contentWidths[index];
        }
        // Stored before the scan, so a cell wholly in the corner colour keeps 0 and is not scanned
        // again.
        contentWidths[index] = 0;
        // Columns run from right to left, so the first differing pixel bounds the content: with x0
        // 32, a hit at x 41 gives 10.
        for (int x = x0 + cellWidth - 1; x >= x0; x--) {
            for (int y = 0; y < cellHeight; y++) {
                if (sourceImage->getPixel(x, y) != corner) {
                    return contentWidths[index] = x - x0 + 1;
                }
            }
        }
        return 0;
    }
    if (contentHeights[index] != -1) {
        return contentHeights[index];
    }
    contentHeights[index] = 0;
    // Rows run from the bottom up; a first hit at y 11 gives a height of 12.
    for (int y = cellHeight - 1; y >= 0; y--) {
        for (int x = x0 + cellWidth - 1; x >= x0; x--) {
            if (sourceImage->getPixel(x, y) != corner) {
                return contentHeights[index] = y + 1;
            }
        }
    }
    return 0;
}

bool MImageLib::isTransparentAt(int index, int x, int y) {
    if (index < 0 || index >= cellCount) {
        return true;
    }
    Rectangle cell(index * cellWidth, 0, cellWidth, cellHeight);
    return isTransparentIn(cell, x, y);
}

bool MImageLib::isTransparentIn(const Rectangle& region, int x, int y) {
    if (x < 0 || y < 0 || x >= region.width || y >= region.height) {
        return true;
    }
    if (sourceImage == nullptr) {
        return true;
    }
    // x and y are relative to the region: x 3 in a region at 32 reads source column 35.
    return sourceImage->getPixel(region.x + x, region.y + y) == cornerColor();
}
