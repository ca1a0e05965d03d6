// The packed object records of every layer of a map, in a loose quadtree of cells over the map's pool, by area and id.
#pragma once

#include <cstdint>
#include <cstring>

#include "mapengine/EntryHeap.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/Object.h"

class MemoryManager;

// Space is the raster square of side 2^bits, divided into 4 x 4 cells per level. An object lives in the cell
// that holds its minimum corner at the deepest level (not below its layer's depth) where its box spans at most
// two cells in each direction. Cell keys hold 4 bits per level (x in the low 2 bits, y in the next 2, the first
// level lowest) and the level from bit 4 x maxDepth on.
//
// The tree's nodes reach down to the twig level (maxDepth - 2, at least 1); the cells of a layer at the twig level
// and the levels below it are packed, per twig-level cell that holds records of the layer, into one pool block (a
// twig) in the block slot of the layer of the twig-level node. A node is one pool block: a word whose low 16 bits
// mark the cells that have a child slot, a block pointer per layer present at its level, one child pointer per
// marked cell (in cell order; a slot may be null once its child is freed; twig-level nodes have none) and the
// child bit array (bit layerSlot[level + 1][layer] + cell x
// layersAt[level + 1] is set when that child's subtree holds records of the layer). The bit array lives in the
// upper half of the first word when it fits there (up to two layers at the next level), else behind the child
// pointers. A node grows by one slot when a cell gets its first child. A block is a run of entries: a big-endian
// int32 length and that many bytes of packed record, whose first int is the object id; a cell's block is the
// cell's record in the store files, byte for byte. A twig-level node keeps, behind its block pointers (and its
// unused bit array), a summary word per layer present at its level: bit c (0..15) set when the layer's twig holds
// entries below its cell c, bit 16 when it holds entries of the twig's own cell, so that a query passes by a twig
// whose met cells are empty without reading it, and from bit 17 on the twig's length in 64-byte lines (at most
// TWIG_LINES_MAX), so that a query loads a twig ahead without reading its header first. A twig starts with its count of cells, (from TWIG_INDEXED cells
// on) the first directory entry below each of its 16 cells, then per cell that holds records a directory entry
// (the cell's place in a depth-first walk of the twig; the end of its entries), then the cells' entries in
// directory order; a twig with crowded cells also keeps their boxes (see twigBoxTable). One block per twig instead
// of a node and a block per cell keeps the pool's headers and pointers to a few bytes per record where cells hold
// one record or two. Per layer a pool int array maps ids to keys: a count, then (id, key) pairs by ascending id,
// exactly as many as there are. Everything lives in the pool and may be moved by its compaction, which the store
// allows for by registering its root and id-list table as fixed references; all of it is touched only under the
// owner's lock.
//
// Changes are staged by put and applied by commit, which rebuilds each touched block and twig once.
class ObjectStore : public Object {
public:
    using Node = void;

    // The deepest level a store builds: 4 bits per level and the level number fit in 31 bits.
    static constexpr int MAX_DEPTH = 7;
    // Buckets of the staged entries by id at first; a large update grows them (see put).
    static constexpr int BUCKETS = 257;
    // The child mask word in front of a node's pointers (its upper half holds small bit arrays).
    static constexpr int NODE_HEADER = sizeof(void*);
    static constexpr int HEADER_BIT_BYTES = NODE_HEADER - sizeof(unsigned);

    // An empty, unconfigured store over pool (not owned).
    explicit ObjectStore(MemoryManager* pool);
    ~ObjectStore() override;

    // Derives the level tables and builds the root and empty id lists. Depths (one per layer, copied) above
    // MAX_DEPTH or above bits / 2 (cells narrower than one unit), bits outside 0..30 or levelBits other than 2
    // leave the store without a tree (answers false).
    virtual bool configure(int bits, int levelBits, int maxDepth, int layerCount, const int* depths);
    // The block that holds the committed record of id in layer, with the record's offset (behind its length
    // word) and length; null when the id is not in the layer or its cell is gone.
    virtual const unsigned char* findRecord(int id, int layer, int& offset, int& length);
    // The staged record of id in layer and its length, or null (also for a staged deletion).
    virtual const unsigned char* findPending(int id, int layer, int& length);
    // The cell key of a box of layer.
    virtual int computeKey(int x, int y, int width, int height, int layer);
    // Records of a point layer are id, x and y, then attributes: each record's box is its anchor. Layers hold boxed
    // records (id, x, y, width, height, ...) until told otherwise; configure forgets it. Meant for a layer without
    // records yet: those it holds may reach as far as their cells allow from then on.
    void setPointLayer(int layer, bool point);
    virtual void clearAll();
    virtual void clearLayer(int layer);
    // Stages a new version of the object whose id is record's first int (the store takes record, an mbaseMalloc
    // block of length bytes) at key; with a null record, the deletion of the id given as key.
    virtual void put(int layer, unsigned char* record, int length, int key);
    // Room for a record of length bytes in the staging arena, for putStaging; it lasts until the next commit ends
    // (or the store goes), staged or not.
    unsigned char* newStagingRecord(int length);
    // As put, with a record from newStagingRecord: a large update takes its records from chunks that the arena
    // keeps from one commit to the next instead of one heap block each.
    void putStaging(int layer, unsigned char* record, int length, int key);
    // Makes room for entries more staged changes at once (the buckets and the heap), as an update that knows its
    // size does before staging; the commit gives it back.
    void reserve(int entries);
    virtual void commit();
    virtual Node* newNode(int level);
    virtual void freeNode(Node* node, int level);
    // Frees layer's blocks below node; true when node is left without blocks and children.
    virtual bool clearLayerCells(int layer, Node* node, int level);
    // Frees every block and node below node (and node's blocks), leaving node empty.
    virtual void freeSubtree(Node* node, int level);
    virtual void freeIdLists();

    bool isConfigured() const { return root != nullptr; }
    // Nodes of the tree, the root included.
    int getNodeCount() const { return nodeCount; }
    int getBits() const { return bits; }
    int getMaxDepth() const { return maxDepth; }
    int getLayerCount() const { return layerCount; }
    int getDepth(int layer) const { return depths[layer]; }
    int64_t getStoredBytes(int layer) const { return storedBytes[layer]; }
    int64_t getTotalBytes() const { return totalBytes; }
    int getObjectCount(int layer) const { return objectCounts[layer]; }
    int getBlockCount(int layer) const { return blockCounts[layer]; }
    // The layer's (id, key) list: its count at [0], then the pairs.
    const int* getIdList(int layer) const { return idLists[layer]; }
    // The order of staged entries: by key, then by layer.
    int64_t sortKey(int layer, int key) const { return layer + static_cast<int64_t>(layerCount) * key; }

    // The element count of a pool block: its length for blocks of bytes, its words for id lists.
    static int blockLength(const unsigned char* block);
    // The first level whose cells are packed in twigs (above maxDepth when every level is a node).
    int getTwigLevel() const { return twigLevel; }

    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

protected:
    friend class ObjectQuery;

    // The set bits of a 16-bit mask.
    static int bitCount(unsigned v) {
        v = v - ((v >> 1) & 0x5555);
        v = (v & 0x3333) + ((v >> 2) & 0x3333);
        v = (v + (v >> 4)) & 0x0F0F;
        return static_cast<int>((v + (v >> 8)) & 0x1F);
    }
    // The layout of a node of level.
    static unsigned& childMask(Node* node) { return *static_cast<unsigned*>(node); }
    static unsigned char** nodeBlocks(Node* node) {
        return reinterpret_cast<unsigned char**>(static_cast<char*>(node) + NODE_HEADER);
    }
    Node** nodeChildren(Node* node, int level) const {
        return reinterpret_cast<Node**>(nodeBlocks(node) + layersAt[level]);
    }
    // Whether the bit array of a node of level lives in its first word, and the bytes of it behind the pointers.
    bool bitsInHeader(int level) const { return bitBytes[level] <= HEADER_BIT_BYTES; }
    int trailingBitBytes(int level) const { return bitsInHeader(level) ? 0 : bitBytes[level]; }
    // The bytes behind a node's child pointers: its bit array unless that is in the first word, then a derived
    // store's bytes.
    unsigned char* nodeTail(Node* node, int level) const {
        return reinterpret_cast<unsigned char*>(nodeChildren(node, level) + bitCount(childMask(node)));
    }
    unsigned char* nodeBits(Node* node, int level) const {
        return bitsInHeader(level) ? static_cast<unsigned char*>(node) + sizeof(unsigned) : nodeTail(node, level);
    }
    // The child slot of cell (which must be marked in the child mask).
    Node** childSlot(Node* node, int level, int cell) const {
        return nodeChildren(node, level) + bitCount(childMask(node) & ((1u << cell) - 1));
    }
    // The child of cell, or null.
    Node* childAt(Node* node, int level, int cell) const {
        return (childMask(node) >> cell) & 1 ? *childSlot(node, level, cell) : nullptr;
    }
    // Gives the node in *ref a slot for cell (moving it to a larger block) and answers the slot.
    Node** addChildSlot(Node** ref, int level, int cell);
    size_t nodeSize(int level, int children) const {
        return NODE_HEADER + (layersAt[level] + children) * sizeof(void*) + trailingBitBytes(level) +
               summaryBytes(level) + nodeExtraBytes;
    }
    // The twig summaries of a twig-level node (see the class comment): one word per layer present at its level.
    int summaryBytes(int level) const {
        return level == twigLevel ? static_cast<int>(sizeof(uint32_t)) * layersAt[level] : 0;
    }
    unsigned char* twigSummaries(Node* node) const { return nodeTail(node, twigLevel) + trailingBitBytes(twigLevel); }
    static constexpr int TWIG_LINES_SHIFT = 17;
    static constexpr int64_t TWIG_LINES_MAX = 0x7FFF;
    void setTwigSummary(Node* node, int slot, uint32_t summary) const {
        memcpy(twigSummaries(node) + slot * sizeof(uint32_t), &summary, sizeof summary);
    }
    // The bytes a derived store keeps at the end of each node (see nodeExtraBytes).
    unsigned char* nodeExtra(Node* node, int level) const {
        return nodeTail(node, level) + trailingBitBytes(level) + summaryBytes(level);
    }
    // The bit of layer's records below cell of a node at level (level below maxDepth, layer present at level + 1).
    int childBit(int level, int layer, int cell) const {
        return layerSlot[(level + 1) * layerCount + layer] + cell * layersAt[level + 1];
    }
    static bool testBit(const unsigned char* bits, int bit) { return (bits[bit >> 3] >> (bit & 7)) & 1; }
    static void setBit(unsigned char* bits, int bit) { bits[bit >> 3] |= static_cast<unsigned char>(1 << (bit & 7)); }
    static void clearBit(unsigned char* bits, int bit) {
        bits[bit >> 3] &= static_cast<unsigned char>(~(1 << (bit & 7)));
    }
    int slotOf(int level, int layer) const { return layerSlot[level * layerCount + layer]; }
    // The shortest record that holds its box: a point's anchor, or an anchor and an extent.
    static constexpr int POINT_BYTES = 12;
    static constexpr int BOX_BYTES = 20;
    // Notes that layer gets the record of length bytes at key's level, and how far it reaches.
    void noteRecord(int layer, int key, const unsigned char* record, int length);
    // Notes each record of the run of entries of length bytes that key's cell of layer gets.
    void noteEntries(int layer, int key, const unsigned char* entries, int length);
    // How far the records of layer at level reach past their cells (see levelReach).
    int getLevelReach(int layer, int level) const { return levelReach[layer * (MAX_DEPTH + 1) + level]; }
    // Forgets the levels layer has used and how far their records reach, as when it is emptied.
    void forgetLevels(int layer);
    // A twig's directory entry: the cell's place in the twig (see twigPlace) and the end of its entries.
    struct TwigCell {
        uint32_t place;
        int32_t end;
    };
    // From this many directory entries on, a twig keeps in front of its directory the first entry of each of its
    // 16 cells' parts of the walk, so that a query goes straight to the cells it meets.
    static constexpr int TWIG_INDEXED = 16;
    // A cell of a twig holding this many entries or more gets a box array (see twigBoxTable) when their boxes allow.
    static constexpr int BOXED_ENTRIES = 10;
    // Set in a twig's cell count when it has a box table.
    static constexpr int32_t TWIG_BOXED = 1 << 16;
    static int twigCells(const unsigned char* twig) { return *reinterpret_cast<const int32_t*>(twig) & 0xFFFF; }
    static bool twigBoxed(const unsigned char* twig) { return *reinterpret_cast<const int32_t*>(twig) & TWIG_BOXED; }
    static bool twigIndexed(int cells) { return cells >= TWIG_INDEXED; }
    static const int32_t* twigIndex(const unsigned char* twig) {
        return reinterpret_cast<const int32_t*>(twig + sizeof(int32_t));
    }
    static int twigDirectoryOffset(int cells) {
        return static_cast<int>(sizeof(int32_t) * (twigIndexed(cells) ? 17 : 1));
    }
    static const TwigCell* twigDirectory(const unsigned char* twig) {
        return reinterpret_cast<const TwigCell*>(twig + twigDirectoryOffset(twigCells(twig)));
    }
    // A boxed twig keeps behind its directory a word per directory entry: where the entry's box array starts in the
    // twig, or 0. The arrays follow the last entries (from a multiple of 4 on): the count n of the cell's entries,
    // an origin (x, y) and a shift, then per entry its box as a word of four 7-bit fields, from the low byte up:
    // 127 - x0, 127 - y0, x1, y1 (the box's bounds less the origin, shifted right: the box's steps start at or before
    // it and end at or past it), then per entry where its length word is in the twig. A query tests a crowded cell's
    // boxes there and reads only the records whose boxes it meets, instead of each record to find the next.
    struct BoxArray {
        int32_t count;
        int32_t x;
        int32_t y;
        int32_t shift;
    };
    static const uint32_t* twigBoxTable(const unsigned char* twig) {
        return reinterpret_cast<const uint32_t*>(twig + twigDirectoryOffset(twigCells(twig)) +
                                                 twigCells(twig) * static_cast<int>(sizeof(TwigCell)));
    }
    // Where the entries of directory entry i start.
    static int twigCellStart(const unsigned char* twig, int i) {
        if (i > 0)
            return twigDirectory(twig)[i - 1].end;
        int cells = twigCells(twig);
        int table = twigBoxed(twig) ? cells * static_cast<int>(sizeof(uint32_t)) : 0;
        return twigDirectoryOffset(cells) + static_cast<int>(cells * sizeof(TwigCell)) + table;
    }
    // The place of key's cell (at or below the twig level) in its twig: 0 for the twig's cell, (c + 1) << 5 for its
    // cell c, with 16 + c2 in the low bits for cell c2 of that (a depth-first walk in ascending order).
    uint32_t twigPlace(int key) const;
    // The node of key for layer (for keys below the twig level: the twig-level node), or null when its path is
    // missing.
    Node* findNode(int key, int layer) const;
    // The block holding the entries of key's cell of layer and their range in it; null when the cell is empty or
    // not there.
    const unsigned char* findCell(int key, int layer, int& begin, int& end) const;
    // Puts length bytes of entries (copied; none empties the cell) as key's cell of layer, building its path.
    void setCell(int key, int layer, const unsigned char* entries, int length);
    bool anyBlock(Node* node, int level) const;
    int* newIdList(int pairs);

    MemoryManager* pool;
    Node* root = nullptr;
    // Pool array of layerCount pointers to the id lists.
    int** idLists = nullptr;

    int bits = 0;
    int levelBits = 2;
    int maxDepth = 0;
    int twigLevel = 1;
    int layerCount = 0;
    int* depths = nullptr;
    // (maxDepth + 1) x layerCount slots, -1 for layers absent at the level.
    int* layerSlot = nullptr;
    int* layersAt = nullptr;
    int* bitBytes = nullptr;
    // Pointer offsets of nodes: a descending run, whose tail names the pointers of any node.
    int32_t* nodeOffsets = nullptr;
    int maxNodePointers = 0;

    // Bytes at the end of every node that a derived store keeps for itself (they must hold no pool pointers);
    // new nodes have them zeroed and a node that grows keeps them.
    int nodeExtraBytes = 0;

    int64_t* storedBytes = nullptr;
    int* blockCounts = nullptr;
    int* objectCounts = nullptr;
    // Cleared with the other counters and not used by this class (the persistent store's).
    int* levelCounts = nullptr;
    // Per layer, bit level set once the layer has had records at that level since it was last emptied: a record
    // reaches at most one cell of its own level beyond its cell, so a query meets a subtree with the margin of
    // the levels its layer uses there instead of the subtree's own cell.
    uint32_t* levelsUsed = nullptr;
    // Per layer and level (MAX_DEPTH + 1 each), since the layer was last emptied: the farthest a record there has
    // reached past the end of its cell, right or down, at most the cell's side (a record too short to hold a box
    // counts the whole side). A query's margin is that instead of the side: short records in large cells, as the
    // deepest level's usually are, send it into fewer neighbouring cells.
    int32_t* levelReach = nullptr;
    // Per layer, whether its records are points (see setPointLayer).
    bool* pointLayers = nullptr;
    int64_t totalBytes = 0;
    int nodeCount = 0;

    StagedEntry** buckets = nullptr;
    int bucketCount = BUCKETS;
    EntryHeap staged;
    EntryHeap applying;
    ChunkAllocator arena;

private:
    // A group of staged entries of one cell key in commit: its place in a walk of the tree and where it starts in
    // the applying order.
    struct Group {
        uint32_t tree;
        int start;
        int key;
    };
    // A change looked up in the id lists: its id's order (sign bit flipped) and its index in the popped order.
    struct Change {
        uint32_t order;
        int at;
    };
    // What the look-up needs of a staged entry, read from it once: the entries lie scattered in the arena.
    struct ChangeFacts {
        int layer;
        int key;
        bool record;
    };
    // Commit's working arrays, kept from one commit to the next (and given back by clearAll) while they are small:
    // those of a commit larger than the usual kind (beyond keptRoom bytes together) go after it.
    enum ScratchSlot {
        SCRATCH_POPPED,
        SCRATCH_OLD_KEYS,
        SCRATCH_REMOVED,
        SCRATCH_ADDED,
        SCRATCH_POP_ORDER,
        SCRATCH_GROUPS,
        SCRATCH_SORTED_GROUPS,
        SCRATCH_ORDER,
        SCRATCH_CHANGES,
        SCRATCH_SORTED_CHANGES,
        SCRATCH_CHANGE_FACTS,
        SCRATCH_LAYERS,
        SCRATCH_REMOVED_IDS,
        SCRATCH_PIECES,
        // A block or twig that keeps its size is written here, then copied over the old one.
        SCRATCH_BYTES,
        SCRATCH_SLOTS
    };
    // The array of slot with room for count + 1 elements of size bytes (its contents are not kept when it grows).
    void* scratchBytes(ScratchSlot slot, size_t count, size_t size);
    template <typename T>
    T* scratchArray(ScratchSlot slot, int count) {
        return static_cast<T*>(scratchBytes(slot, static_cast<size_t>(count), sizeof(T)));
    }
    void releaseScratch();
    // Gives back what a finished update leaves beyond the size of a usual small one: the staging arena's chunks,
    // grown buckets and heaps and the working arrays. A store keeps its records, not its last update.
    void releaseUpdateRoom();
    // What an update may leave in each of the staging arena and the working arrays: a small share of the records
    // (1 / ROOM_SHARE of them, at least MIN_ROOM bytes), so that the usual small updates of a large map keep their
    // room while the records held stay the bulk of the store. And the heaps' capacity kept.
    size_t keptRoom() const {
        return totalBytes / ROOM_SHARE > static_cast<int64_t>(MIN_ROOM) ? static_cast<size_t>(totalBytes / ROOM_SHARE)
                                                                         : MIN_ROOM;
    }
    static constexpr int64_t ROOM_SHARE = 64;
    static constexpr size_t MIN_ROOM = 4096;
    static constexpr int HEAP_KEPT = 128;
    void* scratch[SCRATCH_SLOTS] = {};
    size_t scratchCapacity[SCRATCH_SLOTS] = {};
    size_t scratchHeld = 0;

    void releaseTables();
    void emptyBuckets();
    void stage(int layer, unsigned char* record, int length, int key, bool inArena);
    // Spreads the staged entries over more buckets, so that a chain stays short however large the update: at least
    // count of them.
    void growBuckets(int count);
    // The slot of the node at level depth on the path of group[0]'s key, built down to it: each node on the way gets
    // the slots of the cells that the following entries reach and the child bits of the group's layers.
    Node** buildPath(StagedEntry** group, int n, int following, int depth);
    // Applies one group of entries of one cell (key) from applying's order, with following entries behind it.
    void applyCell(StagedEntry** group, int n, int following);
    // The child cells of the node at level on key's path that the following entries (tree order) reach.
    unsigned childCellsAhead(StagedEntry** ahead, int count, int key, int level) const;
    // Gives the node in *ref slots for the given child cells (moving it to a larger block).
    void growNode(Node** ref, int level, unsigned cells);
    // Finds the staged changes (popped, count of them) in their layers' id lists: marks the pairs they change
    // (the new key, or -1 for a removal, counted in removed by layer), gives each change the key its id had
    // (oldKeys, by popped's order; -1 for an id that was not there) and answers the count of new ids, put in
    // added by layer and id.
    int lookUpStaged(StagedEntry** popped, int count, int* oldKeys, int* removed, StagedEntry** added);
    // Drops layer's removedCount pairs marked removed and merges in its new ids (added: sorted by id).
    void mergeIdList(int layer, StagedEntry** added, int addedCount, int removedCount);
    // The place of a cell key in a depth-first walk of the tree.
    uint64_t treeOrder(int key) const;
    void rebuildBlock(Node* node, int level, int layer, StagedEntry** group, int n);
    // Marks (id -1) the entries of length bytes that the removals among group's n entries take out; answers
    // their bytes, length words included, and their count in marked.
    int64_t markRemoved(unsigned char* entries, int length, StagedEntry** group, int n, int& marked);
    // Applies the entries of the cells of one twig-level cell (tree order) to its twigs.
    void applyTwig(StagedEntry** group, int n, int following);
    // The node of key, or its twig-level node for keys below the twig level, building the path (and setting
    // layer's child bits on it) when asked; null when the path is missing.
    Node* pathNode(int key, int layer, bool create);
    struct TwigPiece;
    // The summary of a twig of pieces (empty ones left out).
    static uint32_t summaryOf(const TwigPiece* pieces, int count);
    // The entries piece puts in its cell.
    static int entriesOf(const TwigPiece& piece);
    // The entries of directory entry i of twig as its box array tells, or -1 without one.
    static int arrayEntries(const unsigned char* twig, int i);
    // The bytes of a box array of count entries.
    static int boxArrayBytes(int count) { return static_cast<int>(sizeof(BoxArray)) + 8 * count; }
    // Writes to out the box array of the count entries of the cell from begin to end in twig (point: records without
    // extent); false when their boxes do not allow one (a record too short to hold a box, bounds beyond the int
    // range).
    static bool writeBoxArray(const unsigned char* twig, int begin, int end, int count, bool point, unsigned char* out);
    // Applies a layer's entries (by place) to its twig in *ref.
    void rebuildTwig(Node* node, int layer, StagedEntry** group, int n);
    // Writes layer's twig of pieces (ascending places) into its block slot of the twig-level node (none: no twig): over
    // the old one when it keeps its size, else into a new block, freeing the old one; and sets its summary.
    void writeTwig(Node* node, int layer, TwigPiece* pieces, int count);
};
