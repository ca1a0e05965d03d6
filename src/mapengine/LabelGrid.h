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
    // Tests at once every box (px - dx, py - dy, px + dx, py + dy) centred within reach pixels of (x, y): bit
    // px - x + reach of taken[py - y + reach] is set when test() would find that box taken. False, leaving taken
    // alone, when the grid cannot answer so (cells larger than a pixel, reach above MAX_REACH, a box wider or
    // higher than 64 pixels); the caller then tests box by box.
    bool testAround(int x, int y, int reach, int dx, int dy, uint64_t* taken) const;
    // Whether (x, y) lies within distance pixels of the polyline in points.
    virtual bool nearPolyline(int x, int y, const PointBuffer& points, int distance);

    static const int MAX_REACH = 31;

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
    // The 128 cells of row from column on, low first (cells outside the grid read as free).
    void rowBits(int row, int column, uint64_t& low, uint64_t& high) const;
    // The 64 cells of row from column on, low first.
    uint64_t rowBits64(int row, int column) const;
    int rowWords() const { return ((((width - 1) >> cellShift) | 31) + 1) / 32; }
    int rows() const { return height >> cellShift; }
};
