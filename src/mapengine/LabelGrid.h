// The collision mask of the texts of one draw: one bit per grid cell of the screen.
#pragma once

#include <cstdint>

class MapTransform;
class PointBuffer;

// Cells are 2^cellShift pixels square and aligned to the map centre, so that the grid follows the map when it
// moves by whole cells.
class LabelGrid {
public:
    LabelGrid() = default;
    virtual ~LabelGrid();

    // Takes the canvas size of view and clears every bit; true when view is the 3D view.
    virtual bool setSize(MapTransform* view);
    // Sets the bits of the cells under the pixel rectangle (right and bottom exclusive).
    virtual void mark(int left, int top, int right, int bottom);
    // Whether any cell under the rectangle is marked.
    virtual bool test(int left, int top, int right, int bottom);
    // Whether (x, y) lies within distance pixels of the polyline in points.
    virtual bool nearPolyline(int x, int y, const PointBuffer& points, int distance);

    MapTransform* view = nullptr;
    MapTransform* view3D = nullptr;
    uint32_t* bits = nullptr;
    int wordCount = 0;
    int cellShift = 0;
    int width = 0;
    int height = 0;

    LabelGrid(const LabelGrid&) = delete;
    LabelGrid& operator=(const LabelGrid&) = delete;

private:
    // The cell span of a rectangle, clipped to the grid; false when nothing is left.
    bool cells(int left, int top, int right, int bottom, int& c0, int& r0, int& c1, int& r1) const;
    int rowWords() const { return ((((width - 1) >> cellShift) | 31) + 1) / 32; }
    int rows() const { return height >> cellShift; }
};
