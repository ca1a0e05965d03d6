// The object store of a map kept in store files: nodes, cells and the id index as records, loaded on demand.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "mapengine/ObjectStore.h"
#include "mapengine/StoreFileSet.h"
#include "mutil/ListenerSupport.h"

class Exception;

// The base's tree in the pool holds what is loaded (cells as blocks or in twigs, the nodes on their paths); a second tree of
// node records (PNode) mirrors the stored tree: record offsets, dirty flags and the child bits as stored. The id
// index is a sorted directory of pages of (id, cell key) pairs. An id held by two layers has one pair per layer;
// the pair of a layer is the one whose cell of that layer holds the id.
//
// Files: ".dat" root slots 0 root node record (in ".nod"), 1 page directory, 2 stored bytes, 3 tree header;
// ".nod" root slots 0 and 1 belong to the owner (setMapRoot). Every change reaches the files through saveTree
// and the four commit steps. The first error is kept, closes the files and is told to the listeners (code 1);
// every operation then does nothing. Saves tell the listeners before (code 2, the rewrite flag; the answers say
// whether the owner's records change) and after the tree's records are written (code 3). Each cell record read is
// shown to them before it is loaded (code 4: layer, bytes, length); a non-zero answer makes it a damaged file.
//
// No lock of its own: the owner calls everything under its store lock, except writeLog and clearLog; it holds
// getCommitLock() from saveTree up to clearLog of a commit, and for the whole of compact.
class PersistentObjectStore : public ObjectStore, public ListenerSupport {
public:
    static constexpr int PAGE_START = 256;
    static constexpr int PAGE_SPLIT = 1024;
    // Layer counts of a stored tree header above this are a damaged file.
    static constexpr int MAX_LAYERS = 32767;

    explicit PersistentObjectStore(MemoryManager* pool);
    // Saves and unloads (dropped with the journal unless a commit follows), then closes the files.
    ~PersistentObjectStore() override;

    bool instanceof(int classId) const override;

    // name + ".tlg", ".dat", ".nod", always read-write (mode 3); create: fresh files.
    bool openFiles(const String& name, int mode, bool create);
    void closeFiles();
    // Reads the tree header and loads the root, the page directory and the stored bytes.
    bool openTree();
    // Creates the tree in files that have none.
    bool configure(int bits, int levelBits, int maxDepth, int layerCount, const int* depths) override;
    const unsigned char* findRecord(int id, int layer, int& offset, int& length) override;
    void commit() override;
    void clearAll() override;
    void clearLayer(int layer) override;

    bool saveTree();
    bool prepareCommit();
    bool writeLog();
    bool applyCommit();
    bool clearLog();
    // saveTree and the four steps in one go, under the caller's store lock (and commit lock).
    bool commitAll();

    void queueIdLookup(int id, int layer);
    // pairs: count pairs of (layer, size threshold); a layer's cells are loaded where the cell side reaches the
    // threshold.
    void queueAreaLookup(int x, int y, int width, int height, const int* pairs, int count);
    bool loadQueued();
    bool deleteAll();
    bool deleteLayer(int layer);
    // Rewrites every record towards the start of the files, committing after every budget bytes loaded.
    bool compact(int budget);

    void setMapRoot(int index, int offset);
    int getMapRoot(int index);
    unsigned char* readDataRecordCopy(int offset, int* length);
    void removeDataRecord(int offset);
    int writeDataRecord(const unsigned char* bytes, int length);

    // Length of ".dat" plus ".nod"; their free bytes to freeBytes.
    int64_t size(int64_t* freeBytes);
    int64_t getStoredTotal() const { return storedTotal; }
    int64_t getStoredLayer(int layer) const {
        return layer >= 0 && layer < static_cast<int>(stored.size()) ? stored[layer] : 0;
    }
    Exception* getError() const { return error; }
    bool hasError() const { return error != nullptr; }
    // Keeps the first exception (taking it over), closes the files, tells the listeners.
    void fail(Exception* e);
    // After a log step failed without the store lock: closes the files and tells the listeners, under the lock.
    void settleError();
    Mutex& getCommitLock() { return files.getCommitLock(); }
    StoreFileSet& getFiles() { return files; }
    // Pages of the id index: first ids and pair counts (-1 for pages not loaded).
    int getPageCount() const { return static_cast<int>(pages.size()); }
    int getPageFirstId(int i) const { return pages[i].firstId; }
    int getPagePairs(int i) const { return pages[i].pairs ? pages[i].count : -1; }
    // Id and area lookups queued and not yet taken by loadQueued.
    int getQueuedLookups() const { return static_cast<int>(idLookups.size() + areaLookups.size()); }

    PersistentObjectStore(const PersistentObjectStore&) = delete;
    PersistentObjectStore& operator=(const PersistentObjectStore&) = delete;

private:
    // The slot sizes beside the offsets (0 where not known) let a save free a record without reading it back.
    struct PNode {
        int level = 0;
        int offset = 0;
        int size = 0;
        int* cellOffsets = nullptr;
        int* cellSizes = nullptr;
        bool* cellDirty = nullptr;
        bool* cellLoaded = nullptr;
        int childOffsets[16] = {};
        PNode* children[16] = {};
        unsigned char* bits = nullptr;
        bool dirty = false;
    };
    struct Page {
        int firstId = 0;
        int count = 0;
        int capacity = 0;
        int* pairs = nullptr;
        int offset = 0;
        bool dirty = false;
        // The memory epoch at which every pair of the page was seen to name a node and cells in memory.
        uint64_t inMemoryAt = 0;
    };
    struct AreaLookup {
        int x0, y0, x1, y1;
        std::vector<int> pairs;
    };
    struct CellRef {
        int offset;
        PNode* node;
        int key;
        int layer;
    };

    bool check();
    // A log step's failure without the store lock: keeps the first exception (taking it over) for settleError.
    void failUnlocked(Exception* e);
    bool corrupt(int offset);
    PNode* newPNode(int level);
    void freePNode(PNode* node);
    void freeChildren(PNode* node);
    bool readNode(PNode* node, int offset);
    PNode* loadChild(PNode* parent, int cell, bool create);
    // The node record of key's level on its path (loading or creating nodes), or null.
    PNode* nodeOf(int key, bool create);
    bool loadCell(PNode* node, int key, int layer);
    void markCellDirty(int key, int layer);
    bool hasLayer(PNode* node, int layer) const;
    bool saveNode(PNode* node, int key);
    int pageOf(int id) const;
    bool loadPage(int index);
    // The key of id's entry in layer (loading its page and candidate cells), -1 when absent.
    int resolveKey(int id, int layer);
    // Whether resolveKey(id, layer) would read nothing: id's page and every node and cell its pairs name are in
    // memory (or absent from the files).
    bool lookupInMemory(int id, int layer) const;
    // The node of key's level (null when the files have none), or false when a node on its path is still on file.
    bool nodeInMemory(int key, int level, const PNode*& node) const;
    // Whether every pair of page names a node in memory (or absent from the files) whose cells are all loaded.
    bool pageInMemory(const Page& page) const;
    // Something was unloaded or a page changed: no page counts as in memory until seen again.
    void forgetInMemory() { ++memoryEpoch; }
    bool pageRemove(int id, int key);
    void pageSet(int id, int oldKey, int newKey);
    void pageInsert(int id, int key);
    void unloadPages();
    void markUnloaded(PNode* node, int layer);
    // Descends the tree for every area, loading node records level by level and then the cells, by offset.
    bool loadAreas(const std::vector<AreaLookup>& areas);
    bool loadAllNodes(PNode* node, int key, std::vector<CellRef>* cells, bool markDirty);
    void markLoadedCellsDirty(PNode* node);
    void freeMirror();
    int writeIntsRecord(const std::vector<int>& ints);
    bool loadStored();

    StoreFileSet files;
    // Read without the owner's lock by the log steps.
    std::atomic<Exception*> error{nullptr};
    // A log step failed: the files are closed and the listeners told by the next call under the store lock.
    std::atomic<bool> unsettled{false};
    PNode* proot = nullptr;
    std::unordered_set<int> loadedNodes;
    std::vector<Page> pages;
    std::vector<int64_t> stored;
    int64_t storedTotal = 0;
    bool rewrite = false;
    std::vector<std::pair<int, int>> idLookups;
    uint64_t memoryEpoch = 1;
    // The id lookups whose room the queue keeps between rounds.
    static constexpr size_t KEPT_LOOKUPS = 16384;
    std::vector<AreaLookup> areaLookups;
};
