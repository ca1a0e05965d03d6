// A walk over the records of one layer of an object store whose cells meet any of a set of rectangles.
#include "mapengine/ObjectQuery.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "mawt/Rectangle.h"

void ObjectQuery::init(ObjectStore* newStore, int newLayer, const Rectangle* newRectangles, int newCount,
                       bool newEveryCandidate) {
    store = newStore;
    layer = newLayer;
    everyCandidate = newEveryCandidate;
    boxTable = nullptr;
    boxes = nullptr;
    rectangles = newCount > 0 ? newRectangles : nullptr;
    count = rectangles ? newCount : 0;
    block = nullptr;
    twig = nullptr;
    position = end = 0;
    depth = -1;
    if (!store || !store->root || layer < 0 || layer >= store->layerCount)
        return;
    int deepest = store->depths[layer] < store->maxDepth ? store->depths[layer] : store->maxDepth;
    twigLevel = store->twigLevel;
    // Nodes end above the twig level: the last node level hands out twigs.
    int lastNode = deepest < twigLevel ? deepest : twigLevel;
    lastParent = lastNode - 1;
    uint32_t used = store->levelsUsed[layer];
    // The records below a child cell reach past it as far as the farthest of the levels they use: at most a cell
    // of the shallowest of them.
    int64_t farthest = 0;
    for (int d = store->maxDepth; d >= 0; --d) {
        cellShift[d] = store->bits - 2 * (d + 1);
        if ((used >> (d + 1)) & 1)
            farthest = std::max<int64_t>(farthest, store->getLevelReach(layer, d + 1));
        // Below the deepest level's cells there is nothing to reach.
        reach[d] = used & (~0u << (d + 1)) ? farthest : (cellShift[d] >= 0 ? int64_t(1) << cellShift[d] : 0);
    }
    if (count == 1) {
        singleX0 = rectangles[0].x;
        singleY0 = rectangles[0].y;
        singleX1 = singleX0 + rectangles[0].width;
        singleY1 = singleY0 + rectangles[0].height;
    }
    // Twig-level nodes have no children: the summaries follow the block pointers and the bit array.
    if (lastNode == twigLevel) {
        int pointers = static_cast<int>(ObjectStore::NODE_HEADER + store->layersAt[twigLevel] * sizeof(void*));
        int before = store->slotOf(twigLevel, layer) * static_cast<int>(sizeof(uint32_t));
        summaryAt = pointers + store->trailingBitBytes(twigLevel) + before;
    }
    for (int d = 0; d <= lastNode; ++d) {
        blockSlot[d] = store->slotOf(d, layer);
        childrenAt[d] = store->layersAt[d];
        if (d < lastNode) {
            bitBase[d] = store->childBit(d, layer, 0);
            bitStride[d] = store->layersAt[d + 1];
            bitsInHeader[d] = store->bitsInHeader(d);
        }
    }
    enter(store->root, 0, 0, 0);
}

unsigned ObjectQuery::cellsMetByAll(int d, int x, int y) const {
    if (!rectangles)
        return 0xFFFF;
    unsigned cells = 0;
    for (int i = count - 1; i >= 0; --i) {
        const Rectangle& r = rectangles[i];
        cells |= cellsOf(int64_t(r.x) - reach[d] - x, int64_t(r.y) - reach[d] - y, int64_t(r.x) + r.width - x,
                         int64_t(r.y) + r.height - y, cellShift[d]);
    }
    return cells;
}

void ObjectQuery::enter(ObjectStore::Node* node, int d, int x, int y) {
    depth = d;
    nodes[d] = node;
    originX[d] = x;
    originY[d] = y;
    block = ObjectStore::nodeBlocks(node)[blockSlot[d]];
    position = 0;
    end = block ? ObjectStore::blockLength(block) : 0;
    // Children exist below maxDepth, for layers that reach the next level.
    unsigned cells = 0;
    if (d <= lastParent) {
        unsigned mask = ObjectStore::childMask(node);
        cells = mask;
        if (cells)
            cells &= cellsMet(d, x, y);
        ObjectStore::Node** children = childrenOf(node, d);
        const unsigned char* bits = bitsInHeader[d] ? static_cast<const unsigned char*>(node) + sizeof(unsigned)
                                                    : reinterpret_cast<const unsigned char*>(children + bitCount(mask));
        for (unsigned rest = cells; rest; rest &= rest - 1) {
            int cell = __builtin_ctz(rest);
            if (!ObjectStore::testBit(bits, bitBase[d] + cell * bitStride[d]))
                cells &= ~(1u << cell);
            else
                // The walk reaches these children soon: their loads overlap instead of following one another.
                __builtin_prefetch(children[bitCount(mask & ((1u << cell) - 1))]);
        }
    }
    pending[d] = cells;
}

unsigned ObjectQuery::childrenMet(ObjectStore::Node* node, int d, int x, int y) const {
    unsigned mask = ObjectStore::childMask(node);
    unsigned cells = mask ? mask & cellsMet(d, x, y) : 0;
    const unsigned char* bits = bitsInHeader[d] ? static_cast<const unsigned char*>(node) + sizeof(unsigned)
                                                : reinterpret_cast<const unsigned char*>(childrenOf(node, d) +
                                                                                         bitCount(mask));
    for (unsigned rest = cells; rest; rest &= rest - 1) {
        int cell = __builtin_ctz(rest);
        if (!ObjectStore::testBit(bits, bitBase[d] + cell * bitStride[d]))
            cells &= ~(1u << cell);
    }
    return cells;
}

bool ObjectQuery::advance() {
    while (depth >= 0) {
        int d = depth;
        if (!pending[d]) {
            --depth;
            continue;
        }
        int cell = __builtin_ctz(pending[d]);
        pending[d] &= pending[d] - 1;
        ObjectStore::Node* child = childOf(nodes[d], d, cell);
        if (!child)
            continue;
        int shift = cellShift[d];
        if (d + 1 == twigLevel) {
            twig = ObjectStore::nodeBlocks(child)[blockSlot[d + 1]];
            if (!twig)
                continue;
            prefetchNextTwig(d);
            twigX = originX[d] + ((cell & 3) << shift);
            twigY = originY[d] + ((cell >> 2) << shift);
            twigMet = cellsMet(twigLevel, static_cast<int>(twigX), static_cast<int>(twigY));
            // The loose margin of the twig's own cell reaches farther than its cells': a twig met only by the margin
            // often holds nothing the walk would read, which its node's summary tells without reading the twig.
            uint32_t summary;
            memcpy(&summary, static_cast<const unsigned char*>(child) + summaryAt, sizeof summary);
            if (!(summary & (0x10000u | twigMet))) {
                twig = nullptr;
                continue;
            }
            // Met cells without entries are passed by too.
            twigMet &= summary;
            twigAt = 0;
            boxTable = ObjectStore::twigBoxed(twig) && rectangles && !everyCandidate ? ObjectStore::twigBoxTable(twig)
                                                                                    : nullptr;
            int cells = ObjectStore::twigCells(twig);
            if (coversTwig(twigX, twigY)) {
                // Every entry is met: the twig's entries are read as one run, without a test per cell.
                block = twig;
                position = ObjectStore::twigCellStart(twig, 0);
                end = ObjectStore::twigDirectory(twig)[cells - 1].end;
                twig = nullptr;
                return true;
            }
            // An indexed twig is read a part of the walk at a time: first the entries of its own cell.
            twigIndexed = ObjectStore::twigIndexed(cells);
            twigEnd = twigIndexed ? ObjectStore::twigIndex(twig)[0] : cells;
            metPart = -1;
            nextPart = 0;
            partRuns = 0;
            // The directory comes next, the entries behind it.
            __builtin_prefetch(twig + 64);
            return true;
        }
        if (d == lastParent) {
            // A child below the last parent level has only its block to give: the walk stays at this level.
            block = ObjectStore::nodeBlocks(child)[blockSlot[d + 1]];
            position = 0;
            end = block ? ObjectStore::blockLength(block) : 0;
            return true;
        }
        enter(child, d + 1, originX[d] + ((cell & 3) << shift), originY[d] + ((cell >> 2) << shift));
        return true;
    }
    return false;
}

void ObjectQuery::prefetchNextTwig(int d) const {
    // The next twig-level node: the next child of this node to visit, else the first of the next node beside it.
    ObjectStore::Node* next = nullptr;
    if (pending[d]) {
        next = childOf(nodes[d], d, __builtin_ctz(pending[d]));
    } else if (d > 0 && pending[d - 1]) {
        int cell = __builtin_ctz(pending[d - 1]);
        ObjectStore::Node* beside = childOf(nodes[d - 1], d - 1, cell);
        unsigned cells = beside ? childrenMet(beside, d, originX[d - 1] + ((cell & 3) << cellShift[d - 1]),
                                              originY[d - 1] + ((cell >> 2) << cellShift[d - 1]))
                                : 0;
        next = cells ? childOf(beside, d, __builtin_ctz(cells)) : nullptr;
    }
    const unsigned char* t = next ? ObjectStore::nodeBlocks(next)[blockSlot[d + 1]] : nullptr;
    if (!t)
        return;
    // The walk reaches it once this twig is read: its lines load meanwhile instead of one miss per jump in it. Its
    // length comes from the node's summary, as reading it from the twig would wait for the twig's first line.
    uint32_t summary;
    memcpy(&summary, static_cast<const unsigned char*>(next) + summaryAt, sizeof summary);
    uintptr_t from = reinterpret_cast<uintptr_t>(t);
    uintptr_t to = from + std::min<uintptr_t>(summary >> ObjectStore::TWIG_LINES_SHIFT, PREFETCHED_TWIG_LINES) * 64;
    for (uintptr_t line = from & ~uintptr_t(63); line < to; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

bool ObjectQuery::coversTwig(int64_t x, int64_t y) const {
    if (!rectangles)
        return true;
    // The cells of the twig's deepest level reach least far; the last of them starts one of them short of its end.
    int deepest = twigLevel + 2 < store->maxDepth ? twigLevel + 2 : store->maxDepth;
    if (deepest == twigLevel)
        return true;
    int64_t side = int64_t(1) << cellShift[twigLevel - 1];
    int64_t smallest = int64_t(1) << cellShift[deepest - 1];
    for (int i = 0; i < count; ++i) {
        const Rectangle& r = rectangles[i];
        if (r.x < x + 2 * smallest && int64_t(r.x) + r.width >= x + side - smallest && r.y < y + 2 * smallest &&
            int64_t(r.y) + r.height >= y + side - smallest)
            return true;
        // A rectangle over a good part of a twig without box arrays meets most of its records: reading those it
        // does not meet costs less than walking the twig's cells a part at a time.
        if (everyCandidate || boxTable)
            continue;
        int64_t overX = std::min<int64_t>(int64_t(r.x) + r.width, x + side) - std::max<int64_t>(r.x, x);
        int64_t overY = std::min<int64_t>(int64_t(r.y) + r.height, y + side) - std::max<int64_t>(r.y, y);
        if (overX > 0 && overY > 0 && overX * overY * WHOLE_TWIG_SHARE >= side * side)
            return true;
    }
    return false;
}

bool ObjectQuery::meetsPlace(uint32_t place) {
    // Places: 0 the twig's cell (met, or the walk would not be here), (c + 1) << 5 its cell c, with 16 + c2 in the
    // low bits cell c2 of that, which is met only where c is.
    if (place == 0)
        return true;
    int cell = static_cast<int>(place >> 5) - 1;
    if (!((twigMet >> cell) & 1))
        return false;
    if (!(place & 16))
        return true;
    if (cell != metPart) {
        int shift = cellShift[twigLevel];
        metPart = cell;
        partMet = cellsMet(twigLevel + 1, static_cast<int>(twigX + ((cell & 3) << shift)),
                           static_cast<int>(twigY + ((cell >> 2) << shift)));
    }
    return (partMet >> (place & 15)) & 1;
}

unsigned ObjectQuery::partEntriesMet(int part, int first, int last) {
    int shift = cellShift[twigLevel];
    unsigned met = cellsMet(twigLevel + 1, static_cast<int>(twigX + ((part & 3) << shift)),
                            static_cast<int>(twigY + ((part >> 2) << shift)));
    // The part's own cell (met, as the part is) and its cells below, each at most once.
    if (met == 0xFFFFu)
        return (1u << (last - first)) - 1;
    const ObjectStore::TwigCell* directory = ObjectStore::twigDirectory(twig);
    // Places ascend: the part's own cell, if it has entries, comes first.
    if (met == 0)
        return first < last && !(directory[first].place & 16);
    unsigned entries = 0;
    for (int i = first; i < last; ++i) {
        uint32_t place = directory[i].place;
        entries |= static_cast<unsigned>(!(place & 16) || ((met >> (place & 15)) & 1)) << (i - first);
    }
    return entries;
}

bool ObjectQuery::enterNextPart() {
    unsigned rest = twigMet & (0xFFFFu << nextPart) & 0xFFFFu;
    if (!rest)
        return false;
    int part = __builtin_ctz(rest);
    const int32_t* index = ObjectStore::twigIndex(twig);
    partBase = index[part];
    twigAt = twigEnd = part < 15 ? index[part + 1] : ObjectStore::twigCells(twig);
    nextPart = part + 1;
    partRuns = partEntriesMet(part, partBase, twigEnd);
    partBoxed = boxTable ? boxedEntries(partBase, partRuns) : 0;
    return true;
}

unsigned ObjectQuery::boxedEntries(int first, unsigned entries) const {
    unsigned boxed = 0;
    for (unsigned rest = entries; rest; rest &= rest - 1) {
        int i = __builtin_ctz(rest);
        boxed |= static_cast<unsigned>(boxedEntry(first + i)) << i;
    }
    return boxed;
}

bool ObjectQuery::readsBoxes(uint32_t at) const {
    // A rectangle that meets every box of the array (it needs nothing of them) reads the cell in its run; so does
    // one over half the array's steps each way, which most of the records are likely to meet: the tests and the
    // broken runs would cost more than the few records passed by.
    ObjectStore::BoxArray head;
    memcpy(&head, twig + at, sizeof head);
    uint32_t needs;
    if (count == 1) {
        if (!boxNeeds(head, singleX0, singleY0, singleX1, singleY1, needs))
            return true;
        // The steps met from the first to the last: 127 less what the first and the last steps need.
        int stepsX = 127 - static_cast<int>(needs & 127) - static_cast<int>((needs >> 16) & 127);
        int stepsY = 127 - static_cast<int>((needs >> 8) & 127) - static_cast<int>(needs >> 24);
        return stepsX < 64 || stepsY < 64;
    }
    for (int r = 0; r < count; ++r) {
        const Rectangle& rect = rectangles[r];
        if (boxNeeds(head, rect.x, rect.y, int64_t(rect.x) + rect.width, int64_t(rect.y) + rect.height, needs) &&
            needs == 0)
            return false;
    }
    return true;
}

void ObjectQuery::enterBoxes(int i) {
    ObjectStore::BoxArray head;
    memcpy(&head, twig + boxTable[i], sizeof head);
    boxes = twig + boxTable[i] + sizeof head;
    boxPlaces = reinterpret_cast<const int32_t*>(boxes + 4 * head.count);
    boxAt = 0;
    boxCount = head.count;
    boxEnd = ObjectStore::twigDirectory(twig)[i].end;
    boxHead = head;
    // With one rectangle that no box of the array can meet, the array is passed by whole.
    if (count == 1 && !boxNeeds(head, singleX0, singleY0, singleX1, singleY1, singleNeeds))
        boxAt = boxCount;
}

bool ObjectQuery::boxNeeds(const ObjectStore::BoxArray& head, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                           uint32_t& needs) {
    // A box meets the rectangle when its first step is not past the rectangle's last and its last step not before
    // the rectangle's first; the first steps are kept as 127 less them, so that every field is to be at least its
    // need.
    const int64_t fields[4] = {127 - ((x1 - head.x) >> head.shift), 127 - ((y1 - head.y) >> head.shift),
                               (x0 - head.x) >> head.shift, (y0 - head.y) >> head.shift};
    needs = 0;
    for (int k = 0; k < 4; ++k) {
        if (fields[k] > 127)
            return false;
        needs |= static_cast<uint32_t>(fields[k] > 0 ? fields[k] : 0) << (8 * k);
    }
    return true;
}

bool ObjectQuery::meetsBoxOfAll(uint32_t box) const {
    for (int i = 0; i < count; ++i) {
        const Rectangle& r = rectangles[i];
        uint32_t needs;
        if (boxNeeds(boxHead, r.x, r.y, int64_t(r.x) + r.width, int64_t(r.y) + r.height, needs) &&
            boxMeets(box, needs))
            return true;
    }
    return false;
}

int ObjectQuery::findBox(int from, bool met) const {
    const unsigned char* words = boxes;
    int n = boxCount, i = from;
    uint32_t needs = singleNeeds;
    if (count == 1) {
        // Two boxes at a time (no field borrows, so neither does a box) up to the pair that holds the one sought.
        const uint64_t high = 0x8080808080808080u;
        uint64_t pairNeeds = needs * 0x100000001u;
        for (; i + 1 < n; i += 2) {
            uint64_t pair;
            memcpy(&pair, words + 4 * i, sizeof pair);
            uint64_t missed = (((pair | high) - pairNeeds) & high) ^ high;
            bool oneMet = static_cast<uint32_t>(missed) == 0, otherMet = (missed >> 32) == 0;
            if (met ? oneMet || otherMet : !(oneMet && otherMet))
                break;
        }
    }
    for (; i < n; ++i) {
        uint32_t box;
        memcpy(&box, words + 4 * i, sizeof box);
        if ((count == 1 ? boxMeets(box, needs) : meetsBoxOfAll(box)) == met)
            break;
    }
    return i;
}

bool ObjectQuery::nextBoxed() {
    int i = findBox(boxAt, true);
    if (i == boxCount) {
        boxes = nullptr;
        return false;
    }
    // The records whose boxes follow met are read as one run, as next walks them.
    int j = findBox(i + 1, false);
    boxAt = j;
    block = twig;
    position = boxPlaces[i];
    end = j < boxCount ? boxPlaces[j] : boxEnd;
    return true;
}

int ObjectQuery::extendRun(int last) {
    // The parts follow one another in the directory: a run that ends its part goes on into the next met part that
    // starts where it ends, as far as that part's entries are met from its first on.
    while (!partRuns && last == twigEnd) {
        if (!(twigMet & (0xFFFFu << nextPart) & 0xFFFFu))
            break;
        int part = __builtin_ctz(twigMet & (0xFFFFu << nextPart));
        if (ObjectStore::twigIndex(twig)[part] != last || !enterNextPart())
            break;
        if (!(partRuns & 1) || (partBoxed & 1))
            break;
        int run = __builtin_ctz(~partRuns);
        unsigned boxedInRun = partBoxed & ((1u << run) - 1);
        run = boxedInRun ? __builtin_ctz(boxedInRun) : run;
        partRuns &= ~((1u << run) - 1);
        last = partBase + run;
    }
    return last;
}

bool ObjectQuery::nextTwigCell() {
    const ObjectStore::TwigCell* directory = ObjectStore::twigDirectory(twig);
    for (;;) {
        if (partRuns) {
            // The next run of met entries of the part: read as one, up to an entry read through its box array.
            int first = __builtin_ctz(partRuns);
            if ((partBoxed >> first) & 1) {
                partRuns &= ~(1u << first);
                enterBoxes(partBase + first);
                return false;
            }
            int run = __builtin_ctz(~(partRuns >> first));
            unsigned boxedInRun = (partBoxed >> first) & ((1u << run) - 1);
            run = boxedInRun ? __builtin_ctz(boxedInRun) : run;
            partRuns &= ~(((1u << run) - 1) << first);
            block = twig;
            position = ObjectStore::twigCellStart(twig, partBase + first);
            int last = partBase + first + run;
            if (!partRuns && last == twigEnd)
                last = extendRun(last);
            end = directory[last - 1].end;
            return true;
        }
        if (twigAt >= twigEnd) {
            // The next part of the walk below a cell that a rectangle meets: its entries met are marked at once.
            if (twigIndexed && enterNextPart())
                continue;
            break;
        }
        int at = twigAt++;
        if (!meetsPlace(directory[at].place))
            continue;
        if (boxedEntry(at)) {
            enterBoxes(at);
            return false;
        }
        // The entries of the cells that follow in the directory follow in the twig: a run of met cells is read
        // as one, up to a cell read through its box array.
        block = twig;
        position = ObjectStore::twigCellStart(twig, at);
        while (twigAt < twigEnd && !boxedEntry(twigAt) && meetsPlace(directory[twigAt].place))
            ++twigAt;
        int last = twigAt == twigEnd && twigIndexed ? extendRun(twigAt) : twigAt;
        end = directory[last - 1].end;
        return true;
    }
    twig = nullptr;
    return false;
}

bool ObjectQuery::nextBlock() {
    for (;;) {
        block = nullptr;
        position = end = 0;
        if (boxes) {
            if (nextBoxed())
                return true;
            continue;
        }
        if (twig) {
            if (nextTwigCell())
                return true;
            continue;
        }
        if (!advance())
            return false;
        if (position + 4 <= end)
            return true;
    }
}
