// The packed object records of every layer of a map, in a loose quadtree of cells over the map's pool, by area and id.
#include "mapengine/ObjectStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "mbase/Memory.h"
#include "mbase/MemoryManager.h"
#include "protocol/FieldCodecs.h"

namespace {

// A record holding one pool pointer at offset 0 (the root, the id-list table and its elements).
const int32_t POINTER_AT_0[] = {0, -1};

int levelOf(int key, int maxDepth) { return static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth)); }

}  // namespace

// One cell of a twig being written: the entries kept from the old twig (or given), less those whose id is marked
// -1 when asked, then the added records.
struct ObjectStore::TwigPiece {
    uint32_t place;
    unsigned char* from;
    int fromLength;
    bool dropMarked;
    StagedEntry** added;
    int addedCount;
    int64_t size;
    // The entries it puts in its cell when a box array may take them, else 0; -1 until known (writeTwig counts).
    int entries;
};

ObjectStore::ObjectStore(MemoryManager* pool)
    : pool(pool),
      buckets(static_cast<StagedEntry**>(mbaseMallocArray(BUCKETS, sizeof(StagedEntry*)))),
      staged(HEAP_KEPT),
      applying(HEAP_KEPT),
      arena(4096) {
    memset(buckets, 0, BUCKETS * sizeof(StagedEntry*));
    pool->addFixed(&root, POINTER_AT_0);
    pool->addFixed(&idLists, POINTER_AT_0);
}

ObjectStore::~ObjectStore() {
    // The staged entries live in the arena, which goes before the heaps.
    while (StagedEntry* e = staged.pop())
        e->dropRecord();
    if (root) {
        clearAll();
        freeNode(root, 0);
        root = nullptr;
    }
    freeIdLists();
    pool->removeFixed(&root);
    pool->removeFixed(&idLists);
    releaseTables();
    releaseScratch();
    mbaseFree(buckets);
}

void* ObjectStore::scratchBytes(ScratchSlot slot, size_t count, size_t size) {
    // An empty array still gets its end mark.
    if (count > scratchCapacity[slot] || !scratch[slot]) {
        mbaseFree(scratch[slot]);
        // One more than asked: the arrays are used with an end mark.
        scratch[slot] = mbaseMallocArray(count + 1, size);
        scratchHeld += (count - scratchCapacity[slot]) * size;
        scratchCapacity[slot] = count;
    }
    return scratch[slot];
}

void ObjectStore::releaseScratch() {
    for (int i = 0; i < SCRATCH_SLOTS; ++i) {
        mbaseFree(scratch[i]);
        scratch[i] = nullptr;
        scratchCapacity[i] = 0;
    }
    scratchHeld = 0;
}

int ObjectStore::blockLength(const unsigned char* block) {
    return static_cast<int>(MemoryManager::countOf(block));
}

void ObjectStore::releaseTables() {
    mbaseFree(depths);
    mbaseFree(layerSlot);
    mbaseFree(layersAt);
    mbaseFree(bitBytes);
    mbaseFree(nodeOffsets);
    mbaseFree(storedBytes);
    mbaseFree(blockCounts);
    mbaseFree(objectCounts);
    mbaseFree(levelCounts);
    mbaseFree(levelsUsed);
    levelsUsed = nullptr;
    mbaseFree(levelReach);
    levelReach = nullptr;
    mbaseFree(pointLayers);
    pointLayers = nullptr;
    depths = layerSlot = layersAt = bitBytes = blockCounts = objectCounts = levelCounts = nullptr;
    nodeOffsets = nullptr;
    storedBytes = nullptr;
}

bool ObjectStore::configure(int newBits, int newLevelBits, int newMaxDepth, int newLayerCount, const int* newDepths) {
    if (root) {
        clearAll();
        freeNode(root, 0);
        root = nullptr;
    }
    freeIdLists();
    releaseTables();
    bits = newBits;
    levelBits = newLevelBits;
    maxDepth = newMaxDepth;
    layerCount = newLayerCount < 0 ? 0 : newLayerCount;
    size_t layers = static_cast<size_t>(layerCount) + 1;
    depths = static_cast<int*>(mbaseMallocArray(layers, sizeof(int)));
    storedBytes = static_cast<int64_t*>(mbaseMallocArray(layers, sizeof(int64_t)));
    blockCounts = static_cast<int*>(mbaseMallocArray(layers, sizeof(int)));
    objectCounts = static_cast<int*>(mbaseMallocArray(layers, sizeof(int)));
    levelCounts = static_cast<int*>(mbaseMallocArray(layers, sizeof(int)));
    levelsUsed = static_cast<uint32_t*>(mbaseMallocArray(layers, sizeof(uint32_t)));
    levelReach = static_cast<int32_t*>(mbaseMallocArray(layers * (MAX_DEPTH + 1), sizeof(int32_t)));
    pointLayers = static_cast<bool*>(mbaseMallocArray(layers, sizeof(bool)));
    for (int i = 0; i < layerCount; ++i) {
        depths[i] = newDepths[i];
        pointLayers[i] = false;
        storedBytes[i] = 0;
        blockCounts[i] = objectCounts[i] = levelCounts[i] = 0;
        forgetLevels(i);
    }
    totalBytes = 0;
    // Keys keep 4 bits per level below the level number; cells never get smaller than one raster unit.
    if (levelBits != 2 || maxDepth < 0 || maxDepth > MAX_DEPTH || bits < 0 || bits > 30 || 2 * maxDepth > bits)
        return false;
    // Twigs hold at most three levels: about one record in four leaf cells leaves a twig a few dozen records.
    twigLevel = maxDepth >= 3 ? maxDepth - 2 : 1;
    for (int i = 0; i < layerCount; ++i)
        if (depths[i] < 0 || depths[i] > maxDepth)
            return false;

    size_t levels = static_cast<size_t>(maxDepth) + 1;
    layerSlot = static_cast<int*>(mbaseMallocArray(levels * layers, sizeof(int)));
    layersAt = static_cast<int*>(mbaseMallocArray(levels, sizeof(int)));
    bitBytes = static_cast<int*>(mbaseMallocArray(levels, sizeof(int)));
    maxNodePointers = 0;
    for (int d = 0; d <= maxDepth; ++d) {
        int n = 0;
        for (int l = 0; l < layerCount; ++l)
            layerSlot[d * layerCount + l] = depths[l] >= d ? n++ : -1;
        layersAt[d] = n;
    }
    for (int d = 0; d <= maxDepth; ++d) {
        bitBytes[d] = d < maxDepth ? ((16 * layersAt[d + 1] - 1) >> 3) + 1 : 0;
        int pointers = layersAt[d] + (d < maxDepth ? 16 : 0);
        if (pointers > maxNodePointers)
            maxNodePointers = pointers;
    }
    // A node of P pointers names the last P offsets: NODE_HEADER + 8 (P - 1) down to NODE_HEADER.
    nodeOffsets = static_cast<int32_t*>(mbaseMallocArray(static_cast<size_t>(maxNodePointers) + 1, sizeof(int32_t)));
    for (int i = 0; i < maxNodePointers; ++i)
        nodeOffsets[i] = static_cast<int32_t>(NODE_HEADER + (maxNodePointers - 1 - i) * sizeof(void*));
    nodeOffsets[maxNodePointers] = -1;

    root = newNode(0);
    idLists = static_cast<int**>(pool->alloc(sizeof(int*), layerCount > 0 ? layerCount : 1, POINTER_AT_0));
    for (int i = 0; i < layerCount; ++i)
        idLists[i] = newIdList(0);
    return true;
}

int* ObjectStore::newIdList(int pairs) {
    int* list = static_cast<int*>(pool->alloc(sizeof(int), 2 * pairs + 1, nullptr));
    list[0] = 0;
    return list;
}

void ObjectStore::freeIdLists() {
    if (!idLists)
        return;
    for (int i = 0; i < layerCount; ++i)
        pool->free(idLists[i]);
    pool->free(idLists);
    idLists = nullptr;
}

ObjectStore::Node* ObjectStore::newNode(int level) {
    size_t size = nodeSize(level, 0);
    Node* node = pool->alloc(static_cast<intptr_t>(size), 1, nodeOffsets + (maxNodePointers - layersAt[level]));
    memset(node, 0, size);
    ++nodeCount;
    return node;
}

ObjectStore::Node** ObjectStore::addChildSlot(Node** ref, int level, int cell) {
    growNode(ref, level, 1u << cell);
    return childSlot(*ref, level, cell);
}

void ObjectStore::growNode(Node** ref, int level, unsigned cells) {
    Node* old = *ref;
    unsigned mask = childMask(old);
    unsigned grownMask = mask | cells;
    if (grownMask == mask)
        return;
    int grownChildren = bitCount(grownMask);
    int pointers = layersAt[level] + grownChildren;
    size_t size = nodeSize(level, grownChildren);
    Node* grown = pool->alloc(static_cast<intptr_t>(size), 1, nodeOffsets + (maxNodePointers - pointers));
    // The first word keeps a bit array that lives there.
    memcpy(grown, old, NODE_HEADER);
    childMask(grown) = grownMask;
    memcpy(nodeBlocks(grown), nodeBlocks(old), static_cast<size_t>(layersAt[level]) * sizeof(void*));
    Node** from = nodeChildren(old, level);
    Node** to = nodeChildren(grown, level);
    for (unsigned rest = grownMask; rest; rest &= rest - 1)
        *to++ = (mask >> __builtin_ctz(rest)) & 1 ? *from++ : nullptr;
    // The rest of the bit array, the twig summaries and a derived store's bytes follow the child pointers.
    memcpy(to, from, static_cast<size_t>(trailingBitBytes(level) + summaryBytes(level) + nodeExtraBytes));
    pool->free(old);
    *ref = grown;
}

void ObjectStore::freeNode(Node* node, int level) {
    --nodeCount;
    pool->free(node);
}

int ObjectStore::computeKey(int x, int y, int width, int height, int layer) {
    int64_t x0 = x, y0 = y;
    int64_t x1 = x0 + width, y1 = y0 + height;
    int64_t side = int64_t(1) << bits;
    if (!root || x0 < 0 || y0 < 0 || x1 >= side || y1 >= side || x1 < x0 || y1 < y0)
        return 0;
    int shift = bits - 2;
    int level = 0;
    uint32_t key = 0;
    while (level < depths[layer]) {
        int64_t cx0 = x0 >> shift, cy0 = y0 >> shift;
        int64_t cx1 = x1 >> shift, cy1 = y1 >> shift;
        if (cx1 - cx0 > 1 || cy1 - cy0 > 1)
            break;
        key |= static_cast<uint32_t>(cx0 + (cy0 << 2)) << (4 * level);
        ++level;
        x0 -= cx0 << shift;
        x1 -= cx0 << shift;
        y0 -= cy0 << shift;
        y1 -= cy0 << shift;
        shift -= 2;
    }
    return static_cast<int>(key | (static_cast<uint32_t>(level) << (4 * maxDepth)));
}

void ObjectStore::noteRecord(int layer, int key, const unsigned char* record, int length) {
    int level = levelOf(key, maxDepth);
    if (level < 0 || level > maxDepth)
        return;
    levelsUsed[layer] |= 1u << level;
    int64_t side = int64_t(1) << (bits - 2 * level);
    int64_t past = side;
    bool point = pointLayers[layer];
    if (record && length >= (point ? POINT_BYTES : BOX_BYTES)) {
        // The cell's last unit each way, from the key's digits (x in the low two bits of each, y in the next two).
        int64_t lastX = side - 1, lastY = side - 1;
        for (int l = 0; l < level; ++l) {
            uint32_t digit = (static_cast<uint32_t>(key) >> (4 * l)) & 15;
            lastX += int64_t(digit & 3) << (bits - 2 * (l + 1));
            lastY += int64_t(digit >> 2) << (bits - 2 * (l + 1));
        }
        int64_t x = readIntBE(record + 4), y = readIntBE(record + 8);
        int64_t x1 = point ? x : std::max(x, x + readIntBE(record + 12));
        int64_t y1 = point ? y : std::max(y, y + readIntBE(record + 16));
        past = std::min(side, std::max<int64_t>(0, std::max(x1 - lastX, y1 - lastY)));
    }
    int32_t& reach = levelReach[layer * (MAX_DEPTH + 1) + level];
    reach = std::max(reach, static_cast<int32_t>(past));
}

void ObjectStore::setPointLayer(int layer, bool point) {
    if (layer < 0 || layer >= layerCount || pointLayers[layer] == point)
        return;
    pointLayers[layer] = point;
    // Records noted under the other reading may reach anywhere in their cells.
    for (int level = 0; level <= MAX_DEPTH; ++level)
        if ((levelsUsed[layer] >> level) & 1)
            levelReach[layer * (MAX_DEPTH + 1) + level] = static_cast<int32_t>(int64_t(1) << (bits - 2 * level));
}

void ObjectStore::noteEntries(int layer, int key, const unsigned char* entries, int length) {
    int pos = 0;
    while (pos + 4 <= length) {
        int n = readIntBE(entries + pos);
        if (n < 0 || n > length - pos - 4)
            break;
        noteRecord(layer, key, entries + pos + 4, n);
        pos += 4 + n;
    }
    // Bytes that are no whole entry may be any record: they reach as far as the cell allows.
    if (pos < length)
        noteRecord(layer, key, nullptr, 0);
}

void ObjectStore::forgetLevels(int layer) {
    levelsUsed[layer] = 0;
    for (int level = 0; level <= MAX_DEPTH; ++level)
        levelReach[layer * (MAX_DEPTH + 1) + level] = 0;
}

ObjectStore::Node* ObjectStore::findNode(int key, int layer) const {
    int level = levelOf(key, maxDepth);
    int steps = level < twigLevel ? level : twigLevel;
    uint32_t path = static_cast<uint32_t>(key);
    Node* node = root;
    for (int d = 0; d < steps && node; ++d) {
        int cell = path & 15;
        if (slotOf(d + 1, layer) < 0 || !testBit(nodeBits(node, d), childBit(d, layer, cell)))
            return nullptr;
        node = childAt(node, d, cell);
        path >>= 4;
    }
    return node;
}

uint32_t ObjectStore::twigPlace(int key) const {
    uint32_t below = static_cast<uint32_t>(key) >> (4 * twigLevel);
    int inside = levelOf(key, maxDepth) - twigLevel;
    return inside == 0 ? 0 : ((below & 15) + 1) << 5 | (inside == 2 ? 16 + ((below >> 4) & 15) : 0);
}

const unsigned char* ObjectStore::findCell(int key, int layer, int& begin, int& end) const {
    int level = levelOf(key, maxDepth);
    if (!root || layer < 0 || layer >= layerCount || level > maxDepth || slotOf(level, layer) < 0)
        return nullptr;
    Node* node = findNode(key, layer);
    if (!node)
        return nullptr;
    if (level < twigLevel) {
        const unsigned char* block = nodeBlocks(node)[slotOf(level, layer)];
        begin = 0;
        end = block ? blockLength(block) : 0;
        return block;
    }
    const unsigned char* twig = nodeBlocks(node)[slotOf(twigLevel, layer)];
    if (!twig)
        return nullptr;
    const TwigCell* directory = twigDirectory(twig);
    uint32_t place = twigPlace(key);
    int lo = 0, hi = twigCells(twig);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (directory[mid].place < place)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == twigCells(twig) || directory[lo].place != place)
        return nullptr;
    begin = twigCellStart(twig, lo);
    end = directory[lo].end;
    return twig;
}

const unsigned char* ObjectStore::findRecord(int id, int layer, int& offset, int& length) {
    if (!root || layer < 0 || layer >= layerCount)
        return nullptr;
    int at = findSortedKey(idLists[layer], id);
    if (at < 0)
        return nullptr;
    int begin = 0, end = 0;
    const unsigned char* block = findCell(idLists[layer][at + 1], layer, begin, end);
    if (!block)
        return nullptr;
    for (int pos = begin; pos + 4 <= end;) {
        int len = readIntBE(block + pos);
        if (readIntBE(block + pos + 4) == id) {
            offset = pos + 4;
            length = len;
            return block;
        }
        pos += 4 + len;
    }
    return nullptr;
}

const unsigned char* ObjectStore::findPending(int id, int layer, int& length) {
    for (StagedEntry* e = buckets[static_cast<uint32_t>(id) % static_cast<uint32_t>(bucketCount)]; e; e = e->next) {
        if (e->id != id || e->layer != layer)
            continue;
        length = e->length;
        return e->record;
    }
    return nullptr;
}

void ObjectStore::put(int layer, unsigned char* record, int length, int key) {
    stage(layer, record, length, key, false);
}

unsigned char* ObjectStore::newStagingRecord(int length) {
    return static_cast<unsigned char*>(arena.alloc(static_cast<size_t>(length > 0 ? length : 1), 0));
}

void ObjectStore::putStaging(int layer, unsigned char* record, int length, int key) {
    stage(layer, record, length, key, record != nullptr);
}

void ObjectStore::stage(int layer, unsigned char* record, int length, int key, bool inArena) {
    int id = record ? readIntBE(record) : key;
    int cellKey = record ? key : -1;
    StagedEntry** bucket = &buckets[static_cast<uint32_t>(id) % static_cast<uint32_t>(bucketCount)];
    for (StagedEntry* e = *bucket; e; e = e->next) {
        if (e->id != id || e->layer != layer)
            continue;
        // The entry keeps its place in the heap, so its sort key stays; commit takes the cell from its key.
        e->dropRecord();
        e->record = record;
        e->inArena = inArena;
        e->length = length;
        e->key = cellKey;
        return;
    }
    void* place = arena.alloc(sizeof(StagedEntry), 8);
    StagedEntry* entry = new (place) StagedEntry(sortKey(layer, key), record, length, *bucket, id, layer, cellKey);
    entry->inArena = inArena;
    *bucket = entry;
    staged.push(entry);
    if (staged.size() > 2 * bucketCount)
        growBuckets(4 * bucketCount + 1);
}

void ObjectStore::reserve(int entries) {
    int wanted = staged.size() + (entries > 0 ? entries : 0);
    staged.reserve(wanted);
    // Each change may add the removal of its id's old copy.
    applying.reserve(2 * wanted);
    if (wanted > 2 * bucketCount)
        growBuckets(wanted / 2 + 1);
}

void ObjectStore::growBuckets(int grown) {
    StagedEntry** table = static_cast<StagedEntry**>(mbaseMallocArray(static_cast<size_t>(grown), sizeof(StagedEntry*)));
    memset(table, 0, static_cast<size_t>(grown) * sizeof(StagedEntry*));
    // Every staged entry is in the heap once, and no two of them share id and layer: the order within a chain
    // does not matter.
    for (int i = staged.size(); i >= 1; --i) {
        StagedEntry* e = staged.get(i);
        StagedEntry** bucket = &table[static_cast<uint32_t>(e->id) % static_cast<uint32_t>(grown)];
        e->next = *bucket;
        *bucket = e;
    }
    mbaseFree(buckets);
    buckets = table;
    bucketCount = grown;
}

void ObjectStore::emptyBuckets() { memset(buckets, 0, static_cast<size_t>(bucketCount) * sizeof(StagedEntry*)); }

void ObjectStore::commit() {
    if (staged.size() == 0)
        return;
    if (!root) {
        while (StagedEntry* e = staged.pop())
            e->dropRecord();
        emptyBuckets();
        arena.freeAll();
        return;
    }
    // Ids new to their layer are gathered and merged into the lists at once; removed pairs are marked with key
    // -1 (no cell has that key) and dropped by the same pass.
    int staging = staged.size();
    StagedEntry** popped = scratchArray<StagedEntry*>(SCRATCH_POPPED, staging);
    for (int i = 0; i < staging; ++i)
        popped[i] = staged.pop();
    int* oldKeys = scratchArray<int>(SCRATCH_OLD_KEYS, staging);
    int* removed = scratchArray<int>(SCRATCH_REMOVED, layerCount);
    memset(removed, 0, (static_cast<size_t>(layerCount) + 1) * sizeof(int));
    StagedEntry** added = scratchArray<StagedEntry*>(SCRATCH_ADDED, staging);
    int addedCount = lookUpStaged(popped, staging, oldKeys, removed, added);
    for (int layer = 0, a = 0; layer < layerCount; ++layer) {
        int first = a;
        while (a < addedCount && added[a]->layer == layer)
            ++a;
        if (a > first || removed[layer] > 0)
            mergeIdList(layer, added + first, a - first, removed[layer]);
    }
    // The changes go into the applying order as they left the staging heap, each new record followed by the
    // removal of the copy its id had.
    for (int i = 0; i < staging; ++i) {
        // The entries lie in the arena in the order they were staged, not by key.
        if (i + 8 < staging)
            __builtin_prefetch(popped[i + 8]);
        StagedEntry* e = popped[i];
        if (e->record) {
            noteRecord(e->layer, e->key, e->record, e->length);
            // A reused entry may carry a new key: its place in the order comes from that.
            e->sortKey = sortKey(e->layer, e->key);
            applying.push(e);
        }
        if (oldKeys[i] != -1) {
            void* place = arena.alloc(sizeof(StagedEntry), 8);
            applying.push(new (place) StagedEntry(sortKey(e->layer, oldKeys[i]), nullptr, 0, nullptr, e->id,
                                                  e->layer, oldKeys[i]));
        }
    }
    emptyBuckets();

    // Groups of equal cell key, each applied once. The applying order is by key, so each group is one run of
    // it, in the heap's order inside. The key comes from the heap's sort key (layer + layerCount x key, layer
    // below layerCount: the floor of the quotient), so the entries are not visited here.
    int n = applying.size();
    StagedEntry** popOrder = scratchArray<StagedEntry*>(SCRATCH_POP_ORDER, n);
    Group* groups = scratchArray<Group>(SCRATCH_GROUPS, n);
    int groupCount = 0;
    // Entries of one cell and layer share their sort key: the division is done when it changes.
    int64_t lastSorted = 0;
    for (int i = 0; i < n; ++i) {
        int64_t sorted = applying.peekKey();
        popOrder[i] = applying.pop();
        if (i > 0 && sorted == lastSorted)
            continue;
        lastSorted = sorted;
        int64_t quotient = sorted / layerCount;
        int key = static_cast<int>(sorted % layerCount < 0 ? quotient - 1 : quotient);
        if (i == 0 || key != groups[groupCount - 1].key)
            groups[groupCount++] = Group{static_cast<uint32_t>(treeOrder(key)), i, key};
    }
    groups[groupCount] = Group{0, n, 0};
    // Cells are applied in tree order (a parent, then its children by cell), so that nodes and blocks that a
    // query visits together are taken from the pool close to each other: the groups are sorted by it, keeping
    // the applying order among equal ones.
    int* sortedGroups = scratchArray<int>(SCRATCH_SORTED_GROUPS, groupCount);
    for (int g = 0; g < groupCount; ++g)
        sortedGroups[g] = g;
    std::stable_sort(sortedGroups, sortedGroups + groupCount,
                     [groups](int a, int b) { return groups[a].tree < groups[b].tree; });
    StagedEntry** order = scratchArray<StagedEntry*>(SCRATCH_ORDER, n);
    // A group runs to the start of the one behind it in the applying order (the last to the end mark). Groups
    // are short: a plain loop copies them. Each sorted group's start moves to its place in order.
    for (int g = 0, at = 0; g < groupCount; ++g) {
        Group& group = groups[sortedGroups[g]];
        int first = group.start;
        int last = groups[sortedGroups[g] + 1].start;
        sortedGroups[g] = at;
        for (int i = first; i < last; ++i)
            order[at++] = popOrder[i];
    }
    sortedGroups[groupCount] = n;
    // The cells of one twig follow each other in tree order: the twig is rebuilt once for all of them. Each run's
    // records left over are freed while its entries are still at hand. The runs are found by the groups' keys.
    auto keyAt = [&](int g) { return order[sortedGroups[g]]->key; };
    uint32_t twigPath = (uint32_t(1) << (4 * twigLevel)) - 1;
    for (int g = 0; g < groupCount;) {
        int key = keyAt(g);
        int h = g + 1;
        if (levelOf(key, maxDepth) >= twigLevel) {
            while (h < groupCount && levelOf(keyAt(h), maxDepth) >= twigLevel &&
                   ((static_cast<uint32_t>(keyAt(h)) ^ static_cast<uint32_t>(key)) & twigPath) == 0)
                ++h;
        }
        int start = sortedGroups[g], end = sortedGroups[h];
        if (levelOf(key, maxDepth) >= twigLevel)
            applyTwig(order + start, end - start, n - end);
        else
            applyCell(order + start, end - start, n - end);
        for (int i = start; i < end; ++i) {
            if (order[i]->record)
                order[i]->dropRecord();
        }
        g = h;
    }
    releaseUpdateRoom();
}

void ObjectStore::releaseUpdateRoom() {
    arena.freeAll();
    if (arena.getKept() > keptRoom()) {
        ChunkAllocator fresh(arena.getChunkSize());
        arena.swap(fresh);
    }
    if (scratchHeld > keptRoom())
        releaseScratch();
    if (bucketCount > BUCKETS) {
        mbaseFree(buckets);
        buckets = static_cast<StagedEntry**>(mbaseMallocArray(BUCKETS, sizeof(StagedEntry*)));
        bucketCount = BUCKETS;
        emptyBuckets();
    }
    if (staged.getCapacity() > HEAP_KEPT)
        staged.init(HEAP_KEPT);
    if (applying.getCapacity() > HEAP_KEPT)
        applying.init(HEAP_KEPT);
}

int ObjectStore::lookUpStaged(StagedEntry** popped, int count, int* oldKeys, int* removed, StagedEntry** added) {
    // The changes are taken by layer and id, so that each layer's list is walked once from its start instead of
    // searched once per change: a sort of 32-bit ids, 11 bits a pass from the lowest, each pass keeping the order
    // of the one before, then the layers by counting. An id sorts by its value (its sign bit flipped).
    Change* changes = scratchArray<Change>(SCRATCH_CHANGES, count);
    Change* sorted = scratchArray<Change>(SCRATCH_SORTED_CHANGES, count);
    ChangeFacts* facts = scratchArray<ChangeFacts>(SCRATCH_CHANGE_FACTS, count);
    for (int i = 0; i < count; ++i) {
        if (i + 8 < count)
            __builtin_prefetch(popped[i + 8]);
        const StagedEntry* e = popped[i];
        changes[i] = Change{static_cast<uint32_t>(e->id) ^ 0x80000000u, i};
        facts[i] = ChangeFacts{e->layer, e->key, e->record != nullptr};
    }
    for (int shift = 0; shift < 32; shift += 11) {
        int starts[2049] = {};
        for (int i = 0; i < count; ++i)
            ++starts[((changes[i].order >> shift) & 2047) + 1];
        // A digit that all ids share (the high ones of small ids) leaves the order as it is.
        if (count > 0 && starts[((changes[0].order >> shift) & 2047) + 1] == count)
            continue;
        for (int digit = 1; digit <= 2048; ++digit)
            starts[digit] += starts[digit - 1];
        for (int i = 0; i < count; ++i)
            sorted[starts[(changes[i].order >> shift) & 2047]++] = changes[i];
        std::swap(changes, sorted);
    }
    int* layerStarts = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(layerCount) + 1, sizeof(int)));
    memset(layerStarts, 0, (static_cast<size_t>(layerCount) + 1) * sizeof(int));
    for (int i = 0; i < count; ++i)
        ++layerStarts[facts[changes[i].at].layer + 1];
    for (int layer = 1; layer <= layerCount; ++layer)
        layerStarts[layer] += layerStarts[layer - 1];
    int* next = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(layerCount) + 1, sizeof(int)));
    memcpy(next, layerStarts, (static_cast<size_t>(layerCount) + 1) * sizeof(int));
    for (int i = 0; i < count; ++i)
        sorted[next[facts[changes[i].at].layer]++] = changes[i];
    mbaseFree(next);
    int addedCount = 0;
    for (int layer = 0; layer < layerCount; ++layer) {
        int* list = idLists[layer];
        int pairs = list[0];
        // The first pair whose id is not below the change's: the ids come in ascending order, so the search
        // gallops on from the last one found.
        int at = 0;
        for (int c = layerStarts[layer]; c < layerStarts[layer + 1]; ++c) {
            const ChangeFacts& e = facts[sorted[c].at];
            int id = static_cast<int>(sorted[c].order ^ 0x80000000u);
            int step = 1;
            int bound = at;
            while (bound < pairs && list[1 + 2 * bound] < id) {
                at = bound + 1;
                bound += step;
                step *= 2;
            }
            int hi = bound < pairs ? bound : pairs;
            while (at < hi) {
                int mid = at + (hi - at) / 2;
                if (list[1 + 2 * mid] < id)
                    at = mid + 1;
                else
                    hi = mid;
            }
            oldKeys[sorted[c].at] = -1;
            if (at < pairs && list[1 + 2 * at] == id && list[2 + 2 * at] != -1) {
                oldKeys[sorted[c].at] = list[2 + 2 * at];
                list[2 + 2 * at] = e.record ? e.key : -1;
                if (!e.record) {
                    --objectCounts[layer];
                    ++removed[layer];
                }
                continue;
            }
            // A deletion of an id the layer does not hold changes nothing.
            if (e.record)
                added[addedCount++] = popped[sorted[c].at];
        }
    }
    mbaseFree(layerStarts);
    return addedCount;
}

void ObjectStore::mergeIdList(int layer, StagedEntry** added, int addedCount, int removedCount) {
    int* list = idLists[layer];
    int pairs = list[0];
    int total = pairs - removedCount + addedCount;
    // Every commit writes the list anew, so it is taken at its exact size.
    int* merged = newIdList(total);
    int out = 1, i = 0, a = 0;
    while (i < pairs || a < addedCount) {
        if (i < pairs && list[2 + 2 * i] == -1) {
            ++i;
            continue;
        }
        bool takeOld = a == addedCount || (i < pairs && list[1 + 2 * i] < added[a]->id);
        if (takeOld) {
            merged[out] = list[1 + 2 * i];
            merged[out + 1] = list[2 + 2 * i];
            ++i;
        } else {
            merged[out] = added[a]->id;
            merged[out + 1] = added[a]->key;
            ++a;
        }
        out += 2;
    }
    merged[0] = total;
    pool->free(list);
    idLists[layer] = merged;
    objectCounts[layer] += addedCount;
}

uint64_t ObjectStore::treeOrder(int key) const {
    uint32_t level = static_cast<uint32_t>(key) >> (4 * maxDepth);
    if (level == 0)
        return 0;
    // The path's cells in reverse (the first level's cell in the highest bits): the nibbles of the word reversed,
    // then the unused ones shifted out.
    uint32_t path = __builtin_bswap32(static_cast<uint32_t>(key));
    path = ((path & 0x0F0F0F0Fu) << 4) | ((path >> 4) & 0x0F0F0F0Fu);
    path >>= 32 - 4 * level;
    // A parent sorts before its children.
    return ((uint64_t(path) << (4 * (maxDepth - level))) << 4) | level;
}

ObjectStore::Node** ObjectStore::buildPath(StagedEntry** group, int n, int following, int depth) {
    int key = group[0]->key;
    // The group's layers, read once: runs of one layer count once (setting a bit again changes nothing).
    int* layers = scratchArray<int>(SCRATCH_LAYERS, n);
    int layerRuns = 0;
    for (int i = 0; i < n; ++i)
        if (layerRuns == 0 || layers[layerRuns - 1] != group[i]->layer)
            layers[layerRuns++] = group[i]->layer;
    uint32_t path = static_cast<uint32_t>(key);
    Node** ref = &root;
    for (int d = 0; d < depth; ++d) {
        int cell = path & 15;
        if (!((childMask(*ref) >> cell) & 1))
            // Every cell below this node that the commit reaches gets its slot now: the node is taken from the
            // pool once, not once per new child.
            growNode(ref, d, childCellsAhead(group + n, following, key, d) | (1u << cell));
        Node* node = *ref;
        Node** slot = childSlot(node, d, cell);
        if (!*slot)
            *slot = newNode(d + 1);
        unsigned char* bitsOfNode = nodeBits(node, d);
        for (int i = 0; i < layerRuns; ++i)
            if (slotOf(d + 1, layers[i]) >= 0)
                setBit(bitsOfNode, childBit(d, layers[i], cell));
        ref = slot;
        path >>= 4;
    }
    return ref;
}

void ObjectStore::applyCell(StagedEntry** group, int n, int following) {
    int level = static_cast<int>(static_cast<uint32_t>(group[0]->key) >> (4 * maxDepth));
    Node* node = *buildPath(group, n, following, level);
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && group[end]->layer == group[start]->layer)
            ++end;
        rebuildBlock(node, level, group[start]->layer, group + start, end - start);
        start = end;
    }
}

unsigned ObjectStore::childCellsAhead(StagedEntry** ahead, int count, int key, int level) const {
    // In tree order the cells below one node follow each other.
    uint32_t prefixMask = (1u << (4 * level)) - 1;
    uint32_t prefix = static_cast<uint32_t>(key) & prefixMask;
    unsigned cells = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t k = static_cast<uint32_t>(ahead[i]->key);
        if (static_cast<int>(k >> (4 * maxDepth)) <= level || (k & prefixMask) != prefix)
            break;
        cells |= 1u << ((k >> (4 * level)) & 15);
    }
    return cells;
}

int64_t ObjectStore::markRemoved(unsigned char* entries, int length, StagedEntry** group, int n, int& marked) {
    int* ids = scratchArray<int>(SCRATCH_REMOVED_IDS, n);
    int left = 0;
    for (int i = 0; i < n; ++i)
        if (!group[i]->record)
            ids[left++] = group[i]->id;
    int removals = left;
    // One walk over the entries: an entry whose id is among those left is marked and takes that id off the list,
    // so each removal marks the first entry of its id, as a search from the start for each of them would.
    int64_t removed = 0;
    for (int pos = 0; left > 0 && pos + 8 <= length;) {
        int len = readIntBE(entries + pos);
        int id = readIntBE(entries + pos + 4);
        for (int r = 0; r < left; ++r) {
            if (ids[r] != id)
                continue;
            writeIntBE(entries, pos + 4, -1);
            removed += 4 + len;
            ids[r] = ids[--left];
            break;
        }
        pos += 4 + len;
    }
    marked = removals - left;
    return removed;
}

void ObjectStore::rebuildBlock(Node* node, int level, int layer, StagedEntry** group, int n) {
    int slot = slotOf(level, layer);
    if (slot < 0)
        return;
    unsigned char*& blockRef = nodeBlocks(node)[slot];
    unsigned char* old = blockRef;
    int oldSize = old ? blockLength(old) : 0;
    int64_t added = 0;
    for (int i = 0; i < n; ++i)
        added += group[i]->record ? 4 + group[i]->length : 0;
    int marked;
    int64_t removed = markRemoved(old, oldSize, group, n, marked);
    int64_t newSize = oldSize + added - removed;
    unsigned char* fresh = nullptr;
    // A block that keeps its size is written aside and copied back (see writeTwig).
    bool sameSize = old && newSize == oldSize;
    if (newSize > 0) {
        fresh = sameSize ? scratchArray<unsigned char>(SCRATCH_BYTES, static_cast<int>(newSize))
                         : static_cast<unsigned char*>(pool->alloc(1, static_cast<intptr_t>(newSize), nullptr));
        int at = 0;
        for (int pos = 0; pos + 4 <= oldSize;) {
            int len = readIntBE(old + pos);
            if (readIntBE(old + pos + 4) != -1) {
                memcpy(fresh + at, old + pos, static_cast<size_t>(4 + len));
                at += 4 + len;
            }
            pos += 4 + len;
        }
        for (int i = 0; i < n; ++i) {
            StagedEntry* e = group[i];
            if (!e->record)
                continue;
            writeIntBE(fresh, at, e->length);
            memcpy(fresh + at + 4, e->record, static_cast<size_t>(e->length));
            at += 4 + e->length;
            e->dropRecord();
        }
    }
    if (sameSize) {
        memcpy(old, fresh, static_cast<size_t>(newSize));
    } else {
        if (old)
            pool->free(old);
        else if (fresh)
            ++blockCounts[layer];
        blockRef = fresh;
    }
    storedBytes[layer] += added - removed;
    totalBytes += added - removed;
}

ObjectStore::Node* ObjectStore::pathNode(int key, int layer, bool create) {
    int level = levelOf(key, maxDepth);
    int steps = level < twigLevel ? level : twigLevel;
    Node** ref = &root;
    for (int d = 0; d < steps; ++d) {
        int cell = (static_cast<uint32_t>(key) >> (4 * d)) & 15;
        Node* node = *ref;
        bool marked = (childMask(node) >> cell) & 1;
        if (!create) {
            if (!marked || !*childSlot(node, d, cell))
                return nullptr;
            ref = childSlot(node, d, cell);
            continue;
        }
        Node** slot = marked ? childSlot(node, d, cell) : addChildSlot(ref, d, cell);
        if (!*slot)
            *slot = newNode(d + 1);
        if (slotOf(d + 1, layer) >= 0)
            setBit(nodeBits(*ref, d), childBit(d, layer, cell));
        ref = slot;
    }
    return *ref;
}

void ObjectStore::setCell(int key, int layer, const unsigned char* entries, int length) {
    int level = levelOf(key, maxDepth);
    if (!root || layer < 0 || layer >= layerCount || level > maxDepth || slotOf(level, layer) < 0)
        return;
    if (length > 0)
        noteEntries(layer, key, entries, length);
    Node* node = pathNode(key, layer, true);
    if (level < twigLevel) {
        unsigned char*& block = nodeBlocks(node)[slotOf(level, layer)];
        if (block)
            pool->free(block);
        block = nullptr;
        if (length > 0) {
            block = static_cast<unsigned char*>(pool->alloc(1, length, nullptr));
            memcpy(block, entries, static_cast<size_t>(length));
        }
        return;
    }
    int slot = slotOf(twigLevel, layer);
    unsigned char* old = nodeBlocks(node)[slot];
    int cells = old ? twigCells(old) : 0;
    TwigPiece* pieces = static_cast<TwigPiece*>(mbaseMallocArray(static_cast<size_t>(cells) + 1, sizeof(TwigPiece)));
    uint32_t place = twigPlace(key);
    int count = 0;
    bool placed = false;
    for (int i = 0; i <= cells; ++i) {
        if (!placed && (i == cells || twigDirectory(old)[i].place >= place)) {
            placed = true;
            pieces[count++] =
                TwigPiece{place, const_cast<unsigned char*>(entries), length, false, nullptr, 0, length, -1};
        }
        if (i == cells || twigDirectory(old)[i].place == place)
            continue;
        int begin = twigCellStart(old, i), end = twigDirectory(old)[i].end;
        pieces[count++] = TwigPiece{twigDirectory(old)[i].place, old + begin, end - begin, false, nullptr, 0,
                                    end - begin, arrayEntries(old, i)};
    }
    writeTwig(node, layer, pieces, count);
    mbaseFree(pieces);
}

void ObjectStore::applyTwig(StagedEntry** group, int n, int following) {
    Node** ref = buildPath(group, n, following, twigLevel);
    // The group comes in tree order, then by layer; each layer's twig is rebuilt once, its cells in its directory's
    // order. A key is read by its level alone: one with bits beyond its level (from a damaged store file) sorts by
    // them, and is put in its cell's place here too.
    auto byTwig = [this](const StagedEntry* a, const StagedEntry* b) {
        return a->layer != b->layer ? a->layer < b->layer : twigPlace(a->key) < twigPlace(b->key);
    };
    // With one layer the tree order is the twig's order already: the sort, and the buffer it takes, are skipped.
    if (!std::is_sorted(group, group + n, byTwig))
        std::stable_sort(group, group + n, byTwig);
    for (int start = 0; start < n;) {
        int layer = group[start]->layer;
        int end = start + 1;
        while (end < n && group[end]->layer == layer)
            ++end;
        int slot = slotOf(twigLevel, layer);
        if (slot >= 0)
            rebuildTwig(*ref, layer, group + start, end - start);
        start = end;
    }
}

void ObjectStore::rebuildTwig(Node* node, int layer, StagedEntry** group, int n) {
    int slot = slotOf(twigLevel, layer);
    unsigned char* old = nodeBlocks(node)[slot];
    int cells = old ? twigCells(old) : 0;
    const TwigCell* directory = old ? twigDirectory(old) : nullptr;
    TwigPiece* pieces = scratchArray<TwigPiece>(SCRATCH_PIECES, cells + n);
    int count = 0, o = 0;
    for (int i = 0; i < n;) {
        uint32_t place = twigPlace(group[i]->key);
        int j = i + 1;
        while (j < n && twigPlace(group[j]->key) == place)
            ++j;
        for (; o < cells && directory[o].place < place; ++o) {
            int begin = twigCellStart(old, o), end = directory[o].end;
            pieces[count++] = TwigPiece{directory[o].place, old + begin, end - begin, false, nullptr, 0, end - begin,
                                        arrayEntries(old, o)};
        }
        TwigPiece piece{place, nullptr, 0, true, group + i, j - i, 0, -1};
        if (o < cells && directory[o].place == place) {
            int begin = twigCellStart(old, o);
            piece.from = old + begin;
            piece.fromLength = directory[o].end - begin;
            ++o;
        }
        int oldEntries = piece.from ? arrayEntries(old, o - 1) : 0;
        int64_t added = 0;
        int addedEntries = 0;
        for (int g = i; g < j; ++g) {
            added += group[g]->record ? 4 + group[g]->length : 0;
            addedEntries += group[g]->record != nullptr;
        }
        // The old twig goes once the new one is written: removed entries are marked in it.
        int marked;
        int64_t removed = markRemoved(piece.from, piece.fromLength, group + i, j - i, marked);
        // A cell whose box array counted its entries is not walked to count them again.
        if (oldEntries >= 0)
            piece.entries = oldEntries - marked + addedEntries;
        piece.size = piece.fromLength + added - removed;
        if (!piece.from && piece.size > 0)
            ++blockCounts[layer];
        storedBytes[layer] += added - removed;
        totalBytes += added - removed;
        pieces[count++] = piece;
        i = j;
    }
    for (; o < cells; ++o) {
        int begin = twigCellStart(old, o), end = directory[o].end;
        pieces[count++] = TwigPiece{directory[o].place, old + begin, end - begin, false, nullptr, 0, end - begin,
                                    arrayEntries(old, o)};
    }
    writeTwig(node, layer, pieces, count);
}

uint32_t ObjectStore::summaryOf(const TwigPiece* pieces, int count) {
    uint32_t summary = 0;
    for (int i = 0; i < count; ++i)
        if (pieces[i].size > 0)
            summary |= pieces[i].place == 0 ? 1u << 16 : 1u << ((pieces[i].place >> 5) - 1);
    return summary;
}

int ObjectStore::arrayEntries(const unsigned char* twig, int i) {
    if (!twigBoxed(twig) || !twigBoxTable(twig)[i])
        return -1;
    BoxArray head;
    memcpy(&head, twig + twigBoxTable(twig)[i], sizeof head);
    return head.count;
}

int ObjectStore::entriesOf(const TwigPiece& piece) {
    int entries = 0;
    for (int pos = 0; pos + 4 <= piece.fromLength;) {
        int len = readIntBE(piece.from + pos);
        // A damaged length ends the count: such a cell gets no array (see writeBoxArray).
        if (len < 0)
            break;
        entries += !piece.dropMarked || readIntBE(piece.from + pos + 4) != -1;
        pos += 4 + len;
    }
    for (int a = 0; a < piece.addedCount; ++a)
        entries += piece.added[a]->record != nullptr;
    return entries;
}

bool ObjectStore::writeBoxArray(const unsigned char* twig, int begin, int end, int count, bool point,
                                unsigned char* out) {
    // The bounds of the boxes in 64 bits: a negative extent reaches left or up of the anchor.
    int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    int walked = 0;
    for (int pos = begin; pos + 4 <= end; pos += 4 + readIntBE(twig + pos), ++walked) {
        const unsigned char* r = twig + pos + 4;
        int length = readIntBE(twig + pos);
        if (length < (point ? POINT_BYTES : BOX_BYTES) || length > end - pos - 4)
            return false;
        int64_t x = readIntBE(r + 4), y = readIntBE(r + 8);
        int64_t w = point ? 0 : readIntBE(r + 12), h = point ? 0 : readIntBE(r + 16);
        x0 = std::min(x0, std::min(x, x + w));
        y0 = std::min(y0, std::min(y, y + h));
        x1 = std::max(x1, std::max(x, x + w));
        y1 = std::max(y1, std::max(y, y + h));
    }
    if (walked != count || x0 < INT32_MIN || y0 < INT32_MIN)
        return false;
    const int64_t reach = std::max(x1 - x0, y1 - y0);
    int shift = 0;
    while ((reach >> shift) > 127)
        ++shift;
    BoxArray head{count, static_cast<int32_t>(x0), static_cast<int32_t>(y0), shift};
    memcpy(out, &head, sizeof head);
    unsigned char* boxes = out + sizeof head;
    unsigned char* places = boxes + 4 * count;
    int i = 0;
    for (int pos = begin; pos + 4 <= end; pos += 4 + readIntBE(twig + pos), ++i) {
        const unsigned char* r = twig + pos + 4;
        int64_t x = readIntBE(r + 4), y = readIntBE(r + 8);
        int64_t w = point ? 0 : readIntBE(r + 12), h = point ? 0 : readIntBE(r + 16);
        uint32_t box = static_cast<uint32_t>(127 - ((std::min(x, x + w) - x0) >> shift)) |
                       static_cast<uint32_t>(127 - ((std::min(y, y + h) - y0) >> shift)) << 8 |
                       static_cast<uint32_t>((std::max(x, x + w) - x0) >> shift) << 16 |
                       static_cast<uint32_t>((std::max(y, y + h) - y0) >> shift) << 24;
        memcpy(boxes + 4 * i, &box, sizeof box);
        int32_t place = pos;
        memcpy(places + 4 * i, &place, sizeof place);
    }
    return true;
}

void ObjectStore::writeTwig(Node* node, int layer, TwigPiece* pieces, int count) {
    int slot = slotOf(twigLevel, layer);
    bool point = pointLayers[layer];
    unsigned char** ref = &nodeBlocks(node)[slot];
    setTwigSummary(node, slot, summaryOf(pieces, count));
    int cells = 0;
    int64_t bytes = 0, arrayBytes = 0;
    for (int i = 0; i < count; ++i) {
        if (pieces[i].size <= 0)
            continue;
        ++cells;
        bytes += sizeof(TwigCell) + pieces[i].size;
        // A cell too small to hold an array's worth of records with boxes is not counted.
        if (pieces[i].entries < 0)
            pieces[i].entries =
                pieces[i].size >= BOXED_ENTRIES * (4 + (point ? POINT_BYTES : BOX_BYTES)) ? entriesOf(pieces[i]) : 0;
        if (pieces[i].entries >= BOXED_ENTRIES)
            arrayBytes += boxArrayBytes(pieces[i].entries);
    }
    if (cells == 0) {
        pool->free(*ref);
        *ref = nullptr;
        return;
    }
    bool boxed = arrayBytes > 0;
    bytes += twigDirectoryOffset(cells) + (boxed ? cells * static_cast<int64_t>(sizeof(uint32_t)) : 0);
    // The arrays start on a word, behind the entries.
    int64_t arraysAt = (bytes + 3) & ~int64_t(3);
    bytes = boxed ? arraysAt + arrayBytes : bytes;
    int64_t lines = std::min<int64_t>((bytes + 63) >> 6, TWIG_LINES_MAX);
    setTwigSummary(node, slot, summaryOf(pieces, count) | static_cast<uint32_t>(lines) << TWIG_LINES_SHIFT);
    // A twig that keeps its size (its objects replaced by versions as long) is written aside and copied over the
    // old one. A new block of that size would come from a pool that searches its large free blocks newest first
    // and takes the first one large enough only if it fits: a stretch of such updates kept growing the pool.
    unsigned char* old = *ref;
    bool sameSize = old && blockLength(old) == bytes;
    unsigned char* twig = sameSize ? scratchArray<unsigned char>(SCRATCH_BYTES, static_cast<int>(bytes))
                                   : static_cast<unsigned char*>(pool->alloc(1, static_cast<intptr_t>(bytes), nullptr));
    *reinterpret_cast<int32_t*>(twig) = cells | (boxed ? TWIG_BOXED : 0);
    TwigCell* directory = reinterpret_cast<TwigCell*>(twig + twigDirectoryOffset(cells));
    int32_t* index = twigIndexed(cells) ? reinterpret_cast<int32_t*>(twig + sizeof(int32_t)) : nullptr;
    uint32_t* table = boxed ? const_cast<uint32_t*>(twigBoxTable(twig)) : nullptr;
    int next = 0;
    int at = twigCellStart(twig, 0);
    int arrayAt = static_cast<int>(arraysAt);
    for (int i = 0, c = 0; i < count; ++i) {
        const TwigPiece& p = pieces[i];
        if (p.size <= 0)
            continue;
        int begin = at;
        if (!p.dropMarked) {
            memcpy(twig + at, p.from, static_cast<size_t>(p.fromLength));
            at += p.fromLength;
        } else {
            for (int pos = 0; pos + 4 <= p.fromLength;) {
                int len = readIntBE(p.from + pos);
                if (readIntBE(p.from + pos + 4) != -1) {
                    memcpy(twig + at, p.from + pos, static_cast<size_t>(4 + len));
                    at += 4 + len;
                }
                pos += 4 + len;
            }
        }
        for (int a = 0; a < p.addedCount; ++a) {
            StagedEntry* e = p.added[a];
            if (!e->record)
                continue;
            writeIntBE(twig, at, e->length);
            memcpy(twig + at + 4, e->record, static_cast<size_t>(e->length));
            at += 4 + e->length;
            e->dropRecord();
        }
        if (table) {
            table[c] = 0;
            if (p.entries >= BOXED_ENTRIES) {
                // An array that the boxes do not allow stays in the twig, zeroed, so that its size follows the counts.
                unsigned char* array = twig + arrayAt;
                if (writeBoxArray(twig, begin, at, p.entries, point, array))
                    table[c] = static_cast<uint32_t>(arrayAt);
                else
                    memset(array, 0, static_cast<size_t>(boxArrayBytes(p.entries)));
                arrayAt += boxArrayBytes(p.entries);
            }
        }
        // The part of cell k of the walk starts at place (k + 1) << 5.
        for (; index && next < 16 && p.place >= static_cast<uint32_t>(next + 1) << 5; ++next)
            index[next] = c;
        directory[c++] = TwigCell{p.place, at};
    }
    // The bytes between the entries and the arrays.
    if (boxed)
        memset(twig + at, 0, static_cast<size_t>(arraysAt - at));
    for (; index && next < 16; ++next)
        index[next] = cells;
    if (sameSize) {
        memcpy(old, twig, static_cast<size_t>(bytes));
        return;
    }
    pool->free(old);
    *ref = twig;
}

bool ObjectStore::clearLayerCells(int layer, Node* node, int level) {
    int slot = slotOf(level, layer);
    if (slot >= 0 && nodeBlocks(node)[slot]) {
        pool->free(nodeBlocks(node)[slot]);
        nodeBlocks(node)[slot] = nullptr;
        if (level == twigLevel)
            setTwigSummary(node, slot, 0);
    }
    if (level >= maxDepth)
        return !anyBlock(node, level);
    Node** children = nodeChildren(node, level);
    int slots = bitCount(childMask(node));
    unsigned char* bitsOfNode = nodeBits(node, level);
    if (level < depths[layer]) {
        for (int cell = 0; cell < 16; ++cell) {
            int bit = childBit(level, layer, cell);
            Node* child = childAt(node, level, cell);
            if (!child || !testBit(bitsOfNode, bit))
                continue;
            clearBit(bitsOfNode, bit);
            if (clearLayerCells(layer, child, level + 1)) {
                freeNode(child, level + 1);
                *childSlot(node, level, cell) = nullptr;
            }
        }
    }
    for (int i = 0; i < slots; ++i)
        if (children[i])
            return false;
    return !anyBlock(node, level);
}

bool ObjectStore::anyBlock(Node* node, int level) const {
    unsigned char** blocks = nodeBlocks(node);
    for (int i = 0; i < layersAt[level]; ++i)
        if (blocks[i])
            return true;
    return false;
}

void ObjectStore::freeSubtree(Node* node, int level) {
    unsigned char** blocks = nodeBlocks(node);
    for (int i = 0; i < layersAt[level]; ++i) {
        pool->free(blocks[i]);
        blocks[i] = nullptr;
    }
    if (level == twigLevel)
        memset(twigSummaries(node), 0, static_cast<size_t>(summaryBytes(level)));
    if (level >= maxDepth)
        return;
    Node** children = nodeChildren(node, level);
    int slots = bitCount(childMask(node));
    for (int i = 0; i < slots; ++i) {
        if (!children[i])
            continue;
        freeSubtree(children[i], level + 1);
        freeNode(children[i], level + 1);
        children[i] = nullptr;
    }
    memset(nodeBits(node, level), 0, static_cast<size_t>(bitBytes[level]));
}

void ObjectStore::clearLayer(int layer) {
    if (!root || layer < 0 || layer >= layerCount)
        return;
    clearLayerCells(layer, root, 0);
    totalBytes -= storedBytes[layer];
    storedBytes[layer] = 0;
    blockCounts[layer] = objectCounts[layer] = levelCounts[layer] = 0;
    forgetLevels(layer);
    pool->free(idLists[layer]);
    idLists[layer] = newIdList(0);
}

void ObjectStore::clearAll() {
    releaseScratch();
    if (!root)
        return;
    freeSubtree(root, 0);
    // A fresh root drops the empty child slots.
    freeNode(root, 0);
    root = newNode(0);
    for (int i = 0; i < layerCount; ++i) {
        storedBytes[i] = 0;
        blockCounts[i] = objectCounts[i] = levelCounts[i] = 0;
        forgetLevels(i);
        pool->free(idLists[i]);
        idLists[i] = newIdList(0);
    }
    totalBytes = 0;
}
