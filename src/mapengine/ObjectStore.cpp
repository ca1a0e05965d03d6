// The packed object records of every layer of a map, in a loose quadtree of cells over the map's pool, by area and id.
#include "mapengine/ObjectStore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mbase/Memory.h"
#include "mbase/MemoryManager.h"
#include "protocol/FieldCodecs.h"

namespace {

// A record holding one pool pointer at offset 0 (the root, the id-list table and its elements).
const int32_t POINTER_AT_0[] = {0, -1};
constexpr int ID_LIST_PAIRS = 16;

}  // namespace

ObjectStore::ObjectStore(MemoryManager* pool)
    : pool(pool),
      buckets(static_cast<StagedEntry**>(mbaseMallocArray(BUCKETS, sizeof(StagedEntry*)))),
      staged(128),
      applying(128),
      arena(4096) {
    memset(buckets, 0, BUCKETS * sizeof(StagedEntry*));
    pool->addFixed(&root, POINTER_AT_0);
    pool->addFixed(&idLists, POINTER_AT_0);
}

ObjectStore::~ObjectStore() {
    // The staged entries live in the arena, which goes before the heaps.
    while (StagedEntry* e = staged.pop())
        mbaseFree(e->record);
    if (root) {
        clearAll();
        freeNode(root, 0);
        root = nullptr;
    }
    freeIdLists();
    pool->removeFixed(&root);
    pool->removeFixed(&idLists);
    releaseTables();
    mbaseFree(buckets);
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
    for (int i = 0; i < layerCount; ++i) {
        depths[i] = newDepths[i];
        storedBytes[i] = 0;
        blockCounts[i] = objectCounts[i] = levelCounts[i] = 0;
    }
    totalBytes = 0;
    // Keys keep 4 bits per level below the level number; cells never get smaller than one raster unit.
    if (levelBits != 2 || maxDepth < 0 || maxDepth > MAX_DEPTH || bits < 0 || bits > 30 || 2 * maxDepth > bits)
        return false;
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
        idLists[i] = newIdList(ID_LIST_PAIRS);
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
    // The rest of the bit array and a derived store's bytes follow the child pointers.
    memcpy(to, from, static_cast<size_t>(trailingBitBytes(level) + nodeExtraBytes));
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

ObjectStore::Node* ObjectStore::findNode(int key, int layer) const {
    int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
    uint32_t path = static_cast<uint32_t>(key);
    Node* node = root;
    for (int d = 0; d < level && node; ++d) {
        int cell = path & 15;
        if (slotOf(d + 1, layer) < 0 || !testBit(nodeBits(node, d), childBit(d, layer, cell)))
            return nullptr;
        node = childAt(node, d, cell);
        path >>= 4;
    }
    return node;
}

const unsigned char* ObjectStore::findRecord(int id, int layer, int& offset, int& length) {
    if (!root || layer < 0 || layer >= layerCount)
        return nullptr;
    int at = findSortedKey(idLists[layer], id);
    if (at < 0)
        return nullptr;
    int key = idLists[layer][at + 1];
    int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
    Node* node = findNode(key, layer);
    if (!node || slotOf(level, layer) < 0)
        return nullptr;
    const unsigned char* block = nodeBlocks(node)[slotOf(level, layer)];
    if (!block)
        return nullptr;
    int end = blockLength(block);
    for (int pos = 0; pos + 4 <= end;) {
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
    int id = record ? readIntBE(record) : key;
    int cellKey = record ? key : -1;
    StagedEntry** bucket = &buckets[static_cast<uint32_t>(id) % static_cast<uint32_t>(bucketCount)];
    for (StagedEntry* e = *bucket; e; e = e->next) {
        if (e->id != id || e->layer != layer)
            continue;
        // The entry keeps its place in the heap, so its sort key stays; commit takes the cell from its key.
        mbaseFree(e->record);
        e->record = record;
        e->length = length;
        e->key = cellKey;
        return;
    }
    void* place = arena.alloc(sizeof(StagedEntry), 8);
    StagedEntry* entry = new (place) StagedEntry(sortKey(layer, key), record, length, *bucket, id, layer, cellKey);
    *bucket = entry;
    staged.push(entry);
    if (staged.size() > 2 * bucketCount)
        growBuckets();
}

void ObjectStore::growBuckets() {
    int grown = 4 * bucketCount + 1;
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
        while (StagedEntry* e = staged.pop()) {
            mbaseFree(e->record);
            e->record = nullptr;
        }
        emptyBuckets();
        arena.freeAll();
        return;
    }
    // Ids new to their layer are gathered and merged into the lists at once; removed pairs are marked with key
    // -1 (no cell has that key) and dropped by the same pass.
    int staging = staged.size();
    StagedEntry** popped =
        static_cast<StagedEntry**>(mbaseMallocArray(static_cast<size_t>(staging) + 1, sizeof(StagedEntry*)));
    for (int i = 0; i < staging; ++i)
        popped[i] = staged.pop();
    int* oldKeys = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(staging) + 1, sizeof(int)));
    int* removed = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(layerCount) + 1, sizeof(int)));
    memset(removed, 0, (static_cast<size_t>(layerCount) + 1) * sizeof(int));
    StagedEntry** added = static_cast<StagedEntry**>(mbaseMallocArray(static_cast<size_t>(staging) + 1, sizeof(StagedEntry*)));
    int addedCount = lookUpStaged(popped, staging, oldKeys, removed, added);
    for (int layer = 0, a = 0; layer < layerCount; ++layer) {
        int first = a;
        while (a < addedCount && added[a]->layer == layer)
            ++a;
        if (a > first || removed[layer] > 0)
            mergeIdList(layer, added + first, a - first, removed[layer]);
    }
    mbaseFree(added);
    mbaseFree(removed);
    // The changes go into the applying order as they left the staging heap, each new record followed by the
    // removal of the copy its id had.
    for (int i = 0; i < staging; ++i) {
        StagedEntry* e = popped[i];
        if (e->record) {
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
    mbaseFree(oldKeys);
    mbaseFree(popped);
    emptyBuckets();

    // Groups of equal cell key, each applied once. The applying order is by key, so each group is one run of
    // it, in the heap's order inside.
    int n = applying.size();
    struct Group {
        uint32_t tree;
        int start;
    };
    StagedEntry** popOrder =
        static_cast<StagedEntry**>(mbaseMallocArray(static_cast<size_t>(n) + 1, sizeof(StagedEntry*)));
    Group* groups = static_cast<Group*>(mbaseMallocArray(static_cast<size_t>(n) + 1, sizeof(Group)));
    int groupCount = 0;
    for (int i = 0; i < n; ++i) {
        StagedEntry* e = applying.pop();
        if (StagedEntry* next = applying.peek())
            __builtin_prefetch(next);
        popOrder[i] = e;
        if (i == 0 || e->key != popOrder[i - 1]->key)
            groups[groupCount++] = Group{static_cast<uint32_t>(treeOrder(e->key)), i};
    }
    groups[groupCount] = Group{0, n};
    // Cells are applied in tree order (a parent, then its children by cell), so that nodes and blocks that a
    // query visits together are taken from the pool close to each other: the groups are sorted by it, keeping
    // the applying order among equal ones.
    int* sortedGroups = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(groupCount) + 1, sizeof(int)));
    for (int g = 0; g < groupCount; ++g)
        sortedGroups[g] = g;
    std::stable_sort(sortedGroups, sortedGroups + groupCount,
                     [groups](int a, int b) { return groups[a].tree < groups[b].tree; });
    StagedEntry** order = static_cast<StagedEntry**>(mbaseMallocArray(static_cast<size_t>(n) + 1, sizeof(StagedEntry*)));
    // A group runs to the start of the one behind it in the applying order (the last to the end mark).
    auto lengthOf = [groups](int g) { return groups[g + 1].start - groups[g].start; };
    for (int g = 0, at = 0; g < groupCount; ++g) {
        int length = lengthOf(sortedGroups[g]);
        memcpy(order + at, popOrder + groups[sortedGroups[g]].start,
               static_cast<size_t>(length) * sizeof(StagedEntry*));
        at += length;
    }
    mbaseFree(popOrder);
    // Each group's records left over are freed while its entries are still at hand.
    for (int g = 0, start = 0; g < groupCount; ++g) {
        int end = start + lengthOf(sortedGroups[g]);
        applyCell(order + start, end - start, n - end);
        for (int i = start; i < end; ++i) {
            if (order[i]->record) {
                mbaseFree(order[i]->record);
                order[i]->record = nullptr;
            }
        }
        start = end;
    }
    mbaseFree(sortedGroups);
    mbaseFree(groups);
    mbaseFree(order);
    arena.freeAll();
}

int ObjectStore::lookUpStaged(StagedEntry** popped, int count, int* oldKeys, int* removed, StagedEntry** added) {
    // The changes are taken by layer and id, so that each layer's list is walked once from its start instead of
    // searched once per change: a sort of 32-bit ids, 11 bits a pass from the lowest, each pass keeping the order
    // of the one before, then the layers by counting. An id sorts by its value (its sign bit flipped).
    struct Change {
        uint32_t order;
        int at;
    };
    Change* changes = static_cast<Change*>(mbaseMallocArray(static_cast<size_t>(count) + 1, sizeof(Change)));
    Change* sorted = static_cast<Change*>(mbaseMallocArray(static_cast<size_t>(count) + 1, sizeof(Change)));
    for (int i = 0; i < count; ++i)
        changes[i] = Change{static_cast<uint32_t>(popped[i]->id) ^ 0x80000000u, i};
    for (int shift = 0; shift < 32; shift += 11) {
        int starts[2049] = {};
        for (int i = 0; i < count; ++i)
            ++starts[((changes[i].order >> shift) & 2047) + 1];
        for (int digit = 1; digit <= 2048; ++digit)
            starts[digit] += starts[digit - 1];
        for (int i = 0; i < count; ++i)
            sorted[starts[(changes[i].order >> shift) & 2047]++] = changes[i];
        std::swap(changes, sorted);
    }
    int* layerStarts = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(layerCount) + 1, sizeof(int)));
    memset(layerStarts, 0, (static_cast<size_t>(layerCount) + 1) * sizeof(int));
    for (int i = 0; i < count; ++i)
        ++layerStarts[popped[changes[i].at]->layer + 1];
    for (int layer = 1; layer <= layerCount; ++layer)
        layerStarts[layer] += layerStarts[layer - 1];
    int* next = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(layerCount) + 1, sizeof(int)));
    memcpy(next, layerStarts, (static_cast<size_t>(layerCount) + 1) * sizeof(int));
    for (int i = 0; i < count; ++i)
        sorted[next[popped[changes[i].at]->layer]++] = changes[i];
    mbaseFree(next);
    int addedCount = 0;
    for (int layer = 0; layer < layerCount; ++layer) {
        int* list = idLists[layer];
        int pairs = list[0];
        // The first pair whose id is not below the change's: the ids come in ascending order, so the search
        // gallops on from the last one found.
        int at = 0;
        for (int c = layerStarts[layer]; c < layerStarts[layer + 1]; ++c) {
            StagedEntry* e = popped[sorted[c].at];
            int id = e->id;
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
                list[2 + 2 * at] = e->record ? e->key : -1;
                if (!e->record) {
                    --objectCounts[layer];
                    ++removed[layer];
                }
                continue;
            }
            // A deletion of an id the layer does not hold changes nothing.
            if (e->record)
                added[addedCount++] = e;
        }
    }
    mbaseFree(layerStarts);
    mbaseFree(changes);
    mbaseFree(sorted);
    return addedCount;
}

void ObjectStore::mergeIdList(int layer, StagedEntry** added, int addedCount, int removedCount) {
    int* list = idLists[layer];
    int pairs = list[0];
    int total = pairs - removedCount + addedCount;
    // Id lists are taken in int elements: the block's count is in words. Full lists double, as one at a time.
    int capacity = (blockLength(reinterpret_cast<unsigned char*>(list)) - 1) / 2;
    while (capacity < total)
        capacity *= 2;
    int* merged = newIdList(capacity);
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

void ObjectStore::applyCell(StagedEntry** group, int n, int following) {
    int key = group[0]->key;
    int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
    uint32_t path = static_cast<uint32_t>(key);
    Node** ref = &root;
    for (int d = 0; d < level; ++d) {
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
        for (int i = 0; i < n; ++i)
            if (slotOf(d + 1, group[i]->layer) >= 0)
                setBit(bitsOfNode, childBit(d, group[i]->layer, cell));
        ref = slot;
        path >>= 4;
    }
    Node* node = *ref;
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

void ObjectStore::rebuildBlock(Node* node, int level, int layer, StagedEntry** group, int n) {
    int slot = slotOf(level, layer);
    if (slot < 0)
        return;
    unsigned char*& blockRef = nodeBlocks(node)[slot];
    unsigned char* old = blockRef;
    int oldSize = old ? blockLength(old) : 0;
    int64_t added = 0, removed = 0;
    for (int i = 0; i < n; ++i) {
        StagedEntry* e = group[i];
        if (e->record) {
            added += 4 + e->length;
            continue;
        }
        for (int pos = 0; pos + 8 <= oldSize;) {
            int len = readIntBE(old + pos);
            if (readIntBE(old + pos + 4) == e->id) {
                writeIntBE(old, pos + 4, -1);
                removed += 4 + len;
                break;
            }
            pos += 4 + len;
        }
    }
    int64_t newSize = oldSize + added - removed;
    unsigned char* fresh = nullptr;
    if (newSize > 0) {
        fresh = static_cast<unsigned char*>(pool->alloc(1, static_cast<intptr_t>(newSize), nullptr));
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
            mbaseFree(e->record);
            e->record = nullptr;
        }
    }
    if (old)
        pool->free(old);
    else if (fresh)
        ++blockCounts[layer];
    blockRef = fresh;
    storedBytes[layer] += added - removed;
    totalBytes += added - removed;
}

bool ObjectStore::clearLayerCells(int layer, Node* node, int level) {
    int slot = slotOf(level, layer);
    if (slot >= 0 && nodeBlocks(node)[slot]) {
        pool->free(nodeBlocks(node)[slot]);
        nodeBlocks(node)[slot] = nullptr;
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
    pool->free(idLists[layer]);
    idLists[layer] = newIdList(ID_LIST_PAIRS);
}

void ObjectStore::clearAll() {
    if (!root)
        return;
    freeSubtree(root, 0);
    // A fresh root drops the empty child slots.
    freeNode(root, 0);
    root = newNode(0);
    for (int i = 0; i < layerCount; ++i) {
        storedBytes[i] = 0;
        blockCounts[i] = objectCounts[i] = levelCounts[i] = 0;
        pool->free(idLists[i]);
        idLists[i] = newIdList(ID_LIST_PAIRS);
    }
    totalBytes = 0;
}
