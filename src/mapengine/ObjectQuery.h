// A walk over the records of one layer of an object store whose cells meet any of a set of rectangles.
#pragma once

#include <cstdint>

#include "mapengine/ObjectStore.h"

class Rectangle;

// Depth first: a node's block of the layer, then its children in cell order; in a twig, its cells in directory
// order (the same walk). Cells are loose: a rectangle meets a cell when it reaches into the cell or into the margin
// to its right and below that the layer's records there can reach (as far as the records of the levels the layer
// uses below it have reached past their cells, at most a cell of the shallowest of them), so every record whose
// minimum corner lies in the cell and whose box meets the rectangle is visited. Records are handed out as candidates;
// the caller tests their boxes. A crowded cell's records whose boxes (kept in the twig, widened to whole steps) no
// rectangle meets are passed by unless every candidate is asked for. A rectangle over a good part of a twig without
// box arrays reads all its records. Valid only while the store is neither changed nor compacted.
class ObjectQuery {
public:
    ObjectQuery() = default;

    // rectangles (raster units, not copied: they must stay while the query runs) may be null or count 0 to
    // match every cell. A null or unconfigured store, or a layer out of range, yields nothing. everyCandidate hands
    // out every record of the cells met, as when it is the records read that count.
    void init(ObjectStore* store, int layer, const Rectangle* rectangles, int count, bool everyCandidate = false);
    // The next record: its block, the offset of its bytes (behind the length word) and their length; false at
    // the end.
    bool next(const unsigned char*& outBlock, int& offset, int& length) {
        if (position + 4 > end && !nextBlock())
            return false;
        const unsigned char* p = block + position;
        length = static_cast<int>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
        outBlock = block;
        offset = position + 4;
        position += 4 + length;
        return true;
    }

private:
    // Moves to the next node whose block has entries; false at the end.
    bool nextBlock();
    // Moves to the next node whose block should be read; false at the end.
    bool advance();
    // Enters node at level d: its block of the layer, and the cells of its children still to visit.
    void enter(ObjectStore::Node* node, int d, int x, int y);
    // Moves to the twig's next cell of the layer that meets a rectangle; false at its end, or when the cell is read
    // through its box array (entered).
    bool nextTwigCell();
    // Whether a rectangle meets the twig's cell of place (its cells met at the twig's level in twigMet).
    bool meetsPlace(uint32_t place);
    // The entries first to last (one part of an indexed twig's walk: at most 17) whose cells a rectangle meets, a
    // bit per entry from first on.
    unsigned partEntriesMet(int part, int first, int last);
    // Moves to the indexed twig's next part that a rectangle meets, its met entries in partRuns; false past the last.
    bool enterNextPart();
    // Where a run of met entries of an indexed twig that ends its part (before entry last) ends once the parts that
    // follow it are joined to it.
    int extendRun(int last);
    // Loads the twig that the walk at level d reaches next, if any.
    void prefetchNextTwig(int d) const;
    static constexpr uintptr_t PREFETCHED_TWIG_LINES = 64;
    // Whether the twig at (x, y) is read whole: one rectangle meets every cell of it or, unless every candidate is
    // asked for or the twig has box arrays, at least 1 / WHOLE_TWIG_SHARE of its area.
    bool coversTwig(int64_t x, int64_t y) const;
    static constexpr int64_t WHOLE_TWIG_SHARE = 4;
    // Whether directory entry i of the twig is read through its box array (inline: runs test each entry).
    bool boxedEntry(int i) const { return boxTable && boxTable[i] && readsBoxes(boxTable[i]); }
    // Whether the query reads the cell of the box array at twig offset at through it.
    bool readsBoxes(uint32_t at) const;
    // Those of entries (a bit per directory entry from first on) read through their box arrays.
    unsigned boxedEntries(int first, unsigned entries) const;
    // Starts on the box array of directory entry i.
    void enterBoxes(int i);
    // Moves to the next record of the box array whose box a rectangle meets; false at the array's end.
    bool nextBoxed();
    // The first box of the array from from on that meets (met) or does not meet (!met) a rectangle, or the array's
    // count.
    int findBox(int from, bool met) const;
    // What each field of a box word of the array of head (see ObjectStore::BoxArray) must at least hold to meet the
    // box from (x0, y0) to (x1, y1), in needs; false when no box of the array can.
    static bool boxNeeds(const ObjectStore::BoxArray& head, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                         uint32_t& needs);
    // Whether each field of box holds at least its need: the fields are 7 bits, so a field's sum with 128 keeps its
    // high bit exactly when it is not below the need, and never borrows from the next field.
    static bool boxMeets(uint32_t box, uint32_t needs) {
        return (((box | 0x80808080u) - needs) & 0x80808080u) == 0x80808080u;
    }
    // Whether box meets a rectangle, with more than one of them.
    bool meetsBoxOfAll(uint32_t box) const;

    // The cells (bit cell = cx + 4 cy) of a node at level d, origin (x, y), that meet a rectangle.
    unsigned cellsMet(int d, int x, int y) const {
        if (count != 1)
            return cellsMetByAll(d, x, y);
        return cellsOf(singleX0 - reach[d] - x, singleY0 - reach[d] - y, singleX1 - x, singleY1 - y, cellShift[d]);
    }
    unsigned cellsMetByAll(int d, int x, int y) const;
    // The cells of 4 x 4 of side 2^shift met by a box from (x0, y0) to (x1, y1) relative to their origin, its
    // minimum corner moved left and up by the reach of their records.
    static unsigned cellsOf(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int shift) {
        x0 >>= shift;
        y0 >>= shift;
        x1 >>= shift;
        y1 >>= shift;
        x0 = x0 < 0 ? 0 : x0;
        y0 = y0 < 0 ? 0 : y0;
        x1 = x1 > 3 ? 3 : x1;
        y1 = y1 > 3 ? 3 : y1;
        if (x0 > x1 || y0 > y1)
            return 0;
        // The row of cells met, copied into each row met by one product (a row's bits never carry into the next).
        unsigned row = ((2u << x1) - 1) & ~((1u << x0) - 1);
        unsigned rows = (0x1111u >> (4 * (3 - y1))) & (0xFFFFu << (4 * y0));
        return row * rows;
    }
    // The cells of node at level d, origin (x, y), whose children hold records of the layer and meet a rectangle.
    unsigned childrenMet(ObjectStore::Node* node, int d, int x, int y) const;
    // The child of a cell of node at level d marked in its child mask (null once freed).
    ObjectStore::Node* childOf(ObjectStore::Node* node, int d, int cell) const {
        return childrenOf(node, d)[bitCount(ObjectStore::childMask(node) & ((1u << cell) - 1))];
    }
    // The child slots of a node at level d.
    ObjectStore::Node** childrenOf(ObjectStore::Node* node, int d) const {
        return reinterpret_cast<ObjectStore::Node**>(ObjectStore::nodeBlocks(node) + childrenAt[d]);
    }
    static int bitCount(unsigned v) { return ObjectStore::bitCount(v); }

    ObjectStore* store = nullptr;
    int layer = 0;
    // Taken from the store's tables at init: the deepest level with children to visit, and per level the
    // layer's block slot, the pointers in front of the child slots, the cell shift, the first bit and stride of
    // the layer's child bits and where the bit array lives.
    int lastParent = -1;
    int twigLevel = 0;
    int blockSlot[ObjectStore::MAX_DEPTH + 1] = {};
    int childrenAt[ObjectStore::MAX_DEPTH + 1] = {};
    int cellShift[ObjectStore::MAX_DEPTH + 1] = {};
    // Per level, how far the layer's records below a child cell can reach past it (at most a cell of the child's
    // level).
    int64_t reach[ObjectStore::MAX_DEPTH + 1] = {};
    int bitBase[ObjectStore::MAX_DEPTH + 1] = {};
    int bitStride[ObjectStore::MAX_DEPTH + 1] = {};
    bool bitsInHeader[ObjectStore::MAX_DEPTH + 1] = {};
    // Where a twig-level node keeps the layer's twig summary.
    int summaryAt = 0;
    const Rectangle* rectangles = nullptr;
    int count = 0;
    // The bounds of the one rectangle (the common case), in 64 bits.
    int64_t singleX0 = 0, singleY0 = 0, singleX1 = 0, singleY1 = 0;
    int depth = -1;
    // The path from the root: node, origin and the cells still to visit, per level.
    ObjectStore::Node* nodes[ObjectStore::MAX_DEPTH + 1] = {};
    int originX[ObjectStore::MAX_DEPTH + 1] = {};
    int originY[ObjectStore::MAX_DEPTH + 1] = {};
    unsigned pending[ObjectStore::MAX_DEPTH + 1] = {};
    const unsigned char* block = nullptr;
    int position = 0;
    int end = 0;
    // The twig being walked (null between twigs): its origin, the next directory entry and where the run of
    // entries being read ends; for an indexed twig, its cells that a rectangle meets and the next of them.
    const unsigned char* twig = nullptr;
    int64_t twigX = 0, twigY = 0;
    int twigAt = 0;
    int twigEnd = 0;
    bool twigIndexed = false;
    unsigned twigMet = 0;
    int nextPart = 0;
    // The twig's cell whose cells met are in partMet, or -1.
    int metPart = -1;
    unsigned partMet = 0;
    // The met entries of an indexed twig's part still to read, a bit per entry from partBase on, and those of them
    // read through box arrays.
    unsigned partRuns = 0;
    unsigned partBoxed = 0;
    int partBase = 0;
    bool everyCandidate = false;
    // The twig's box table when its arrays are read, else null.
    const uint32_t* boxTable = nullptr;
    // The box array being read (null between arrays): its boxes, where their records are, the next and the count,
    // where the cell's entries end, and its head; with one rectangle, the needs of its boxes.
    const unsigned char* boxes = nullptr;
    const int32_t* boxPlaces = nullptr;
    int boxAt = 0;
    int boxCount = 0;
    int boxEnd = 0;
    ObjectStore::BoxArray boxHead = {};
    uint32_t singleNeeds = 0;
};
